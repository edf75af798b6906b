-- Files and settings from Lua: the writable folder, text and property-list
-- round trips, directories, search paths, and settings that survive their
-- object being destroyed and made again.
local check = require "check"

local files = cc.FileUtils:getInstance()
check.eq(rawequal(files, cc.FileUtils:getInstance()), true, "one file-access userdata")
local root = files:getWritablePath()
check.eq(root ~= "" and files:isDirectoryExist(root), true, "the writable folder exists")
check.eq(files:isAbsolutePath(root), true, "and is absolute")

-- A folder with a property list and a text file.
local dir = root .. "save/"
check.eq(files:createDirectory(dir), true, "createDirectory")
local plist = dir .. "state.plist"
check.eq(files:writeToFile({level = 3, name = "forest", items = {"key", "map"}, flags = {music = false}}, plist), true, "writeToFile")
check.eq(files:isFileExist(plist), true, "the file exists")
check.eq(files:getFileSize(plist) > 0, true, "and has bytes")
local state = files:getValueMapFromFile(plist)
check.eq(state.level, 3, "a number comes back")
check.eq(state.name, "forest", "a string comes back")
check.eq(state.items[1] .. "," .. state.items[2], "key,map", "an array comes back")
check.eq(state.flags.music, false, "a nested map comes back")
check.eq(next(files:getValueMapFromFile(dir .. "missing.plist")), nil, "a missing file reads as an empty table")

-- The same file found through a search path.
files:addSearchPath(dir, true)
check.eq(files:getSearchPaths()[1], dir, "addSearchPath in front")
check.eq(files:fullPathForFilename("state.plist"), plist, "found through the search path")
local text = files:getStringFromFile("state.plist")
check.eq(type(text) == "string" and text:find("forest", 1, true) ~= nil, true, "getStringFromFile through the search path")
check.eq(files:getValueMapFromData(text, #text).name, "forest", "getValueMapFromData")
check.eq(files:getValueMapFromData(text, #text + 100000).name, "forest", "a size beyond the text reads only the text")
check.eq(files:getStringFromFile("nothing-here.txt"), nil, "a missing text file is nil")

check.eq(files:renameFile(dir, "state.plist", "old.plist"), true, "renameFile")
check.eq(files:isFileExist(dir .. "old.plist") and not files:isFileExist(plist), true, "renamed")
check.eq(files:removeFile(dir .. "old.plist"), true, "removeFile")
check.eq(files:removeDirectory(dir), true, "removeDirectory")
check.eq(files:isDirectoryExist(dir), false, "the folder is gone")

-- Settings: defaults, values of every kind, and a fresh instance reading
-- the stored file.
local settings = cc.UserDefault:getInstance()
check.eq(settings:getIntegerForKey("best"), 0, "an unknown integer is 0")
check.eq(settings:getIntegerForKey("best", 7), 7, "or the default given")
settings:setIntegerForKey("best", 1200)
settings:setBoolForKey("sound", true)
settings:setStringForKey("player", "ada")
settings:setFloatForKey("volume", 0.5)
settings:setDoubleForKey("time", 12.25)
settings:flush()
cc.UserDefault:destroyInstance()
check.raises(function() settings:getIntegerForKey("best") end,
    "invalid 'self' in function 'lua_cc_UserDefault_getIntegerForKey' (the object is dead", "the destroyed settings object")
settings = cc.UserDefault:getInstance()
check.eq(settings:getIntegerForKey("best"), 1200, "integer read back")
check.eq(settings:getBoolForKey("sound"), true, "boolean read back")
check.eq(settings:getStringForKey("player", "nobody"), "ada", "string read back")
check.eq(settings:getFloatForKey("volume"), 0.5, "float read back")
check.eq(settings:getDoubleForKey("time"), 12.25, "double read back")
check.raises(function() settings:getIntegerForKey("best", {}) end,
    "cc.UserDefault:getIntegerForKey has wrong number of arguments: 2, was expecting 1", "a table as default")

check.finish()
director = cc.Director:getInstance()
director:runWithScene(cc.Scene:create())
