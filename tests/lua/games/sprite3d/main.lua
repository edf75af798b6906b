-- A skinned strip in a running scene plays its clip "take1" from Lua; a
-- node hung on its "tip" bone follows the bone, the sprite's box follows
-- the sprite, and the box is gone once the sprite is.
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
local model = "tests/fixtures/3d/strip_v05.c3b"

local strip = cc.Sprite3D:create(model)
check.eq(tolua.type(strip), "cc.Sprite3D", "the model loads as a 3-D sprite")
strip:setPosition(240, 160)
strip:setScale(40)
scene:addChild(strip)

local take1 = cc.Animation3D:create(model, "take1")
check.eq(tolua.type(take1), "cc.Animation3D", "the clip loads")
strip:runAction(cc.RepeatForever:create(cc.Animate3D:create(take1)))

local hook = strip:getAttachNode("tip")
check.eq(tolua.type(hook), "cc.AttachNode", "the tip has an attach node")
check.eq(strip:getSkeleton():getBoneByName("tip"), "tip", "an existing bone answers with its name")
check.eq(strip:getSkeleton():getBoneByName("none"), nil, "a missing bone answers nil")

local box = strip:getAABB()
check.eq(box:isEmpty(), false, "the sprite has a box")

local frame, tips = 0, {}
local entry
entry = director:getScheduler():scheduleScriptFunc(function()
    frame = frame + 1
    if frame == 10 or frame == 40 then
        tips[#tips + 1] = hook:convertToWorldSpace({x = 0, y = 0})
    elseif frame == 45 then
        -- The bone moved the hook between the two samples.
        local a, b = tips[1], tips[2]
        check.truthy(math.abs(a.x - b.x) + math.abs(a.y - b.y) > 1e-3, "the attach node follows its bone")
        -- The box moves with the sprite: the same userdata, recomputed.
        local before = box:getCenter().x
        strip:setPositionX(340)
        check.truthy(rawequal(strip:getAABB(), box), "one box per sprite")
        check.truthy(math.abs(box:getCenter().x - before - 100) < 1e-2, "the box follows the sprite")
        strip:removeFromParent()
        strip = nil
    elseif frame == 50 then
        director:getScheduler():unscheduleScriptEntry(entry)
        check.eq(tolua.isnull(box), true, "the box is gone with its sprite")
        check.eq(pcall(function() return box:getCenter() end), false, "a dead box cannot be used")
        check.finish()
    end
end, 0, false)

director:runWithScene(scene)
