-- Corvid's demo game: a title scene, then a play scene where a bird
-- follows your finger and collects coins.
function __G__TRACKBACK__(msg)
    release_print("LUA ERROR: " .. tostring(msg) .. "\n" .. debug.traceback())
    return msg
end

local title = require "title"

local director = cc.Director:getInstance()
director:runWithScene(title.create())
