-- Boxes dropped on an edge in a physics scene that steps itself: contact
-- handlers in their order, a begin veto that lets one box fall through, a
-- joint added and removed, world queries and a ray cast, and a captured
-- frame of the boxes at rest (pictures.py); a landing box plays a sound
-- through each audio API, and a 3-D model turns in the corner.
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:createWithPhysics()
local world = scene:getPhysicsWorld()
world:setGravity({x = 0, y = -400})
check.eq(world:isAutoStep(), true, "a physics scene steps its world itself")
check.eq(rawequal(world:getScene(), scene), true, "the world knows its scene")
check.eq(cc.PhysicsWorld.DEBUGDRAW_ALL, 7, "debug-draw constants")
check.truthy(PHYSICS_INFINITY > 1e308, "PHYSICS_INFINITY is a global")

local GROUND_Y = 40
local ground = cc.Node:create()
ground:setPhysicsBody(cc.PhysicsBody:createEdgeSegment({x = 0, y = GROUND_Y}, {x = 480, y = GROUND_Y}))
ground:getPhysicsBody():setContactTestBitmask(-1)
scene:addChild(ground)

-- Five red boxes of 20 x 20; the one tagged 5 is let through the ground.
local boxes = {}
for i = 1, 5 do
    local node = cc.Node:create()
    local draw = cc.DrawNode:create()
    draw:drawSolidRect({x = -10, y = -10}, {x = 10, y = 10}, {r = 1, g = 0, b = 0, a = 1})
    node:addChild(draw)
    node:setPosition(40 + 90 * (i - 1), 150 + 20 * i)
    local body = cc.PhysicsBody:createBox({width = 20, height = 20})
    body:setRotationEnable(false)
    body:setTag(i)
    body:setContactTestBitmask(-1)
    node:setPhysicsBody(body)
    scene:addChild(node)
    boxes[i] = body
end
check.eq(#world:getAllBodies(), 6, "six bodies in the world")

-- Contact phases per box, in the order they first arrive.
local phases, last = {}, {}
local function note(contact, phase)
    local a, b = contact:getShapeA():getBody(), contact:getShapeB():getBody()
    local tag = math.max(a:getTag(), b:getTag())
    local list = phases[tag] or {seen = {}}
    phases[tag] = list
    if not list.seen[phase] then
        list.seen[phase] = true
        list[#list + 1] = phase
    end
    last[tag] = phase
    return tag
end
-- The first landing sounds through both audio APIs.
local VOICE = "tests/fixtures/audio/voice16.wav"
local sounds = {}
local function land()
    if sounds.effect then return end
    sounds.effect = cc.SimpleAudioEngine:getInstance():playEffect(VOICE)
    sounds.clip = ccexp.AudioEngine:play2d(VOICE)
    sounds.state = ccexp.AudioEngine:getState(sounds.clip)
end
local listener = cc.EventListenerPhysicsContact:create()
listener:registerScriptHandler(function(contact)
    local tag = note(contact, "begin")
    if tag ~= 5 then land() end
    return tag ~= 5
end, 53)
listener:registerScriptHandler(function(contact, solve)
    note(contact, "preSolve")
    return true
end, 54)
listener:registerScriptHandler(function(contact, solve) note(contact, "postSolve") end, 55)
listener:registerScriptHandler(function(contact) note(contact, "separate") end, 56)
scene:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)

-- A distance joint between boxes 1 and 2 for the first frames.
local joint = cc.PhysicsJointDistance:construct(boxes[1], boxes[2], {x = 0, y = 0}, {x = 0, y = 0})
check.eq(tolua.type(joint), "cc.PhysicsJointDistance", "the joint arrives as its kind")
world:addJoint(joint)

-- A 3-D model in the top-right corner, turning.
local MODEL = "tests/fixtures/3d/strip_v05.c3b"
local model = cc.Sprite3D:create(MODEL)
check.eq(tolua.type(model), "cc.Sprite3D", "the model loads")
model:setPosition(455, 295)
model:setScale(8)
scene:addChild(model)
model:runAction(cc.RepeatForever:create(cc.RotateBy:create(1, {x = 0, y = 90, z = 0})))

local steps = {
    [10] = function()
        check.eq(rawequal(joint:getWorld(), world), true, "the joint is in the world")
        check.eq(#boxes[1]:getJoints(), 1, "box 1 lists the joint")
        world:removeJoint(joint)
        check.eq(tolua.isnull(joint), true, "a removed joint reads as destroyed")
        check.eq(#boxes[1]:getJoints(), 0, "and leaves its bodies")
        check.raises(function() joint:getDistance() end, "", "a destroyed joint")
    end,
    [90] = function()
        for i = 1, 4 do
            local p = phases[i] or {}
            check.eq(table.concat({p[1], p[2], p[3]}, " "), "begin preSolve postSolve", "box " .. i .. " phases")
            check.truthy(last[i] == "preSolve" or last[i] == "postSolve", "box " .. i .. " is touching")
            check.truthy(math.abs(boxes[i]:getPosition().y - (GROUND_Y + 10)) < 1, "box " .. i .. " rests on the edge")
        end
        check.eq(table.concat(phases[5] or {}, " "), "begin separate", "the vetoed box began and parted, no solving")
        check.truthy(sounds.effect and sounds.effect ~= 0, "the landing played an effect")
        check.truthy(sounds.clip and sounds.clip >= 0, "and a clip through the audio engine")
        check.truthy(sounds.state == 0 or sounds.state == 1, "which was starting or playing")
        check.truthy(model:getRotation3D().y > 0, "the model turns")
        check.truthy(boxes[5]:getPosition().y < 0, "the vetoed box fell through")
        -- Queries and a ray cast over the resting boxes.
        local found = {}
        world:queryRect(function(w, shape)
            local tag = shape:getBody():getTag()
            if tag > 0 then found[#found + 1] = tag end
            return true
        end, {x = 0, y = GROUND_Y + 1, width = 480, height = 30})
        table.sort(found)
        check.eq(table.concat(found, ","), "1,2,3,4", "queryRect finds the resting boxes (and the edge)")
        local atPoint
        world:queryPoint(function(w, shape) atPoint = shape:getBody():getTag() return true end,
                         {x = boxes[3]:getPosition().x, y = GROUND_Y + 10})
        check.eq(atPoint, 3, "queryPoint finds box 3")
        local hits = 0
        world:rayCast(function(w, info)
            hits = hits + 1
            check.eq(info.normal.x, -1, "the ray meets a left side")
            return true
        end, {x = 0, y = GROUND_Y + 10}, {x = 480, y = GROUND_Y + 10})
        check.eq(hits, 4, "the ray crosses the four boxes")
        -- Removing box 4 separates it from the ground.
        world:removeBody(4)
        check.eq(last[4], "separate", "a removed box separates")
    end,
}
check.captureAt(89, "boxes")
check.steps(steps, 100)
director:runWithScene(scene)
