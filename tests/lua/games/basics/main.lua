-- The bridge seen from a game: modules from the enciphered archive, the
-- preloaded C modules, the chunk writer, the binder's texts, object identity
-- and what a destroyed object looks like.
local check = require "check"

-- Modules by dotted name from the archive.
check.eq(require("lib.util").answer, 42, "require of lib.util")

-- Preloaded C modules.
local cjson = require "cjson"
check.eq(cjson.encode({1, 2}), "[1,2]", "cjson.encode")
check.eq(cjson.decode('{"a":5}').a, 5, "cjson.decode")
local zlib = require "zlib"
local packed = zlib.deflate()(string.rep("corvid ", 50), "finish")
check.eq(zlib.inflate()(packed), string.rep("corvid ", 50), "zlib round trip")
check.eq(type(require("lfs").attributes), "function", "lfs")

-- string.dump writes 4-byte size fields; loadstring reads them back.
local dumped = string.dump(function(a, b) return a * b + 1 end)
check.eq(string.byte(dumped, 9), 4, "dumped chunk announces 4-byte size_t")
check.eq(loadstring(dumped)(6, 7), 43, "dumped chunk runs")
local f, err = loadstring(string.sub(dumped, 1, 20))
check.eq(f, nil, "truncated chunk does not load")
check.truthy(string.find(err, "unexpected end in precompiled chunk", 1, true), "truncated chunk message")

-- Inherited functions are found through a subclass's class table too.
check.eq(type(cc.Sprite.setPosition), "function", "cc.Sprite.setPosition through the class table")
check.eq(cc.Sprite.setPosition, cc.Node.setPosition, "the inherited function is the base's")

-- The binder: forms in order, exact error texts.
local node = cc.Node:create()
local child = cc.Node:create()
node:addChild(child, 0, "7")
check.eq(child:getTag(), 7, "a numeric string takes the tag form")
local named = cc.Node:create()
node:addChild(named, 0, nil)
check.eq(named:getName(), "", "nil takes the name form")
check.raises(function() node:addChild(cc.Node:create(), 0, true) end,
    "cc.Node:addChild has wrong number of arguments: 3, was expecting 3 \n", "addChild with a boolean tag")
check.raises(function() node:addChild() end, "cc.Node:addChild has wrong number of arguments: 0, was expecting 3", "addChild without arguments")
check.raises(function() cc.Node.create() end, "cc.Node:create must be called with a colon, not a dot", "static create with a point")
check.raises(function() node:setScaleX("abc") end, "invalid arguments in function 'lua_cc_Node_setScaleX'", "setScaleX with text")
node:setScaleX("2")
check.eq(node:getScaleX(), 2, "setScaleX with a numeric string")
check.eq(node:setScaleX(3), nil, "a method without result returns nothing")
check.eq(cc.Node:create():getParent(), nil, "absent object is nil")
check.raises(function() cc.Node.getPositionX(cc.Director:getInstance()) end,
    "invalid arguments in function 'lua_cc_Node_getPositionX'", "a receiver of another type")
check.raises(function() cc.Node.getPositionX(nil) end, "invalid arguments in function 'lua_cc_Node_getPositionX'", "a nil receiver")

-- Identity: one userdata per object, as its most-derived registered type.
local sprite = cc.Sprite:create()
node:addChild(sprite, 1, 99)
local again = node:getChildByTag(99)
check.eq(rawequal(again, sprite), true, "the same object is the same userdata")
check.eq(tolua.type(again), "cc.Sprite", "a child found as cc.Node arrives as cc.Sprite")
check.eq(tolua.type(cc.Node), "table", "tolua.type of a class table")
check.eq(tolua.type(), "[no object]", "tolua.type of nothing")
sprite.score = 5
check.eq(node:getChildByTag(99).score, 5, "fields live in the peer")
check.eq(tolua.takeownership(sprite), false, "engine objects cannot be taken over")

-- Records cross as tables.
node:setPosition({x = 1})
local px, py = node:getPosition()
check.eq(px, 1, "{x = 1} as a point")
check.eq(py, 0, "missing y is 0")
node:setPosition(5, 6)
px, py = node:getPosition()
check.eq(px + py, 11, "setPosition(x, y)")

-- A class method replaced from Lua stays reachable natively.
local native = tolua.getcfunction(cc.Node, "getTag")
check.eq(native, nil, "nothing replaced yet")
cc.Node.getTag = function(self) return -1 end
check.eq(child:getTag(), -1, "the replacement is found")
check.eq(tolua.getcfunction(cc.Node, "getTag")(child), 7, "the native function is kept")
cc.Node.getTag = tolua.getcfunction(cc.Node, "getTag")

-- An object nobody retains dies with the frame's pool; its userdata is
-- then detached.
local orphan = cc.Node:create()
orphan.mark = "here"
local frames = 0
local entry
entry = cc.Director:getInstance():getScheduler():scheduleScriptFunc(function(dt)
    frames = frames + 1
    if frames < 3 then return end
    cc.Director:getInstance():getScheduler():unscheduleScriptEntry(entry)
    check.eq(tolua.isnull(orphan), true, "a destroyed object is null")
    check.eq(orphan.mark, nil, "its peer is gone")
    check.raises(function() orphan:getPositionX() end,
        "invalid 'self' in function 'lua_cc_Node_getPositionX' (the object is dead: its last reference was released)", "a destroyed receiver")
    check.eq(tolua.isnull(node), true, "the unretained parent is gone too")
    check.finish()
end, 0, false)

cc.Director:getInstance():runWithScene(cc.Scene:create())
