-- Bodies taken out of a world while contact handlers run: a separate
-- handler that detaches the body whose removal raised it (a second removal
-- of the same body), a node that removes itself in its own begin handler,
-- removals repeated and followed by removeAllBodies inside a handler, and a
-- world whose scene loses its last reference inside a contact handler or a
-- query callback. Every body leaves once and nothing touches a freed one.
local check = require "check"

local director = cc.Director:getInstance()
local dispatcher = director:getEventDispatcher()
local scene = cc.Scene:createWithPhysics()
local world = scene:getPhysicsWorld()
world:setGravity({x = 0, y = 0})

-- A node at (x, y) with a box body of the given side and tag, reported in
-- every contact.
local function boxNode(parent, x, y, side, tag, dynamic)
    local node = cc.Node:create()
    node:setPosition(x, y)
    local body = cc.PhysicsBody:createBox({width = side, height = side})
    body:setDynamic(dynamic)
    body:setTag(tag)
    body:setContactTestBitmask(-1)
    node:setPhysicsBody(body)
    parent:addChild(node)
    return node
end

local function tags(contact)
    local a, b = contact:getShapeA():getBody(), contact:getShapeB():getBody()
    return math.min(a:getTag(), b:getTag()), math.max(a:getTag(), b:getTag())
end

-- 1: a small box inside a large static one; its separate handler detaches
-- it from its node, and the script detaches it the frame after they touch.
local nodeB = boxNode(scene, 100, 160, 20, 2, true)
boxNode(scene, 100, 160, 60, 1, false)
-- 2: a small box that removes its own node when it first touches.
local nodeD = boxNode(scene, 300, 160, 20, 4, true)
boxNode(scene, 300, 160, 60, 3, false)
check.eq(#world:getAllBodies(), 4, "four bodies in the world")
local children = scene:getChildrenCount()

local begins, separates = {}, {}
local listener = cc.EventListenerPhysicsContact:create()
listener:registerScriptHandler(function(contact)
    local low, high = tags(contact)
    begins[high] = (begins[high] or 0) + 1
    if high == 4 and nodeD then
        local node = nodeD
        nodeD = nil
        node:removeFromParent()
    end
    return true
end, 53)
listener:registerScriptHandler(function(contact)
    local low, high = tags(contact)
    separates[high] = (separates[high] or 0) + 1
    if high == 2 then nodeB:setPhysicsBody(nil) end
end, 56)
dispatcher:addEventListenerWithFixedPriority(listener, 1)

-- A world of its own, stepped by the script: a box inside a static box.
local function sideWorld()
    local s = cc.Scene:createWithPhysics()
    s:retain()
    local w = s:getPhysicsWorld()
    w:setAutoStep(false)
    w:setGravity({x = 0, y = 0})
    local inner = boxNode(s, 200, 200, 20, 11, true)
    boxNode(s, 200, 200, 60, 10, false)
    return s, w, inner
end

local side, side2, side3
local steps = {
    [5] = function()
        check.eq(begins[2], 1, "the boxes of the first pair touch")
        check.eq(separates[2], nil, "and have not parted")
        nodeB:setPhysicsBody(nil)
        check.eq(separates[2], 1, "detaching the body parts the pair once")
        check.eq(nodeB:getPhysicsBody(), nil, "the node has no body")
        check.eq(#world:getAllBodies(), 2, "both small bodies have left the world")
        nodeB:setPhysicsBody(nil)
        check.eq(#world:getAllBodies(), 2, "a third detach changes nothing")
    end,
    [6] = function()
        check.eq(begins[4], 1, "the self-removing box touched once")
        check.eq(separates[4], 1, "and parted as its body left")
        check.eq(scene:getChildrenCount(), children - 1, "its node is gone")
        local found = 0
        world:queryPoint(function(w, shape) found = found + 1 return true end, {x = 100, y = 160})
        check.eq(found, 1, "only the large box is left at the first place")
    end,
    [8] = function()
        -- Repeated removals inside a handler, then removeAllBodies.
        local s, w, inner = sideWorld()
        local body = inner:getPhysicsBody()
        local l = cc.EventListenerPhysicsContact:create()
        local handled = 0
        l:registerScriptHandler(function(contact)
            local low, high = tags(contact)
            if high ~= 11 then return true end
            handled = handled + 1
            w:removeBody(body)
            w:removeBody(body)
            w:removeBody(11)
            w:removeAllBodies()
            inner:setPhysicsBody(nil)
            local n = cc.Node:create()
            n:setPhysicsBody(cc.PhysicsBody:createCircle(5))
            s:addChild(n)
            return true
        end, 53)
        dispatcher:addEventListenerWithFixedPriority(l, 1)
        w:step(1 / 60)
        check.eq(handled, 1, "the side world's pair touched")
        check.eq(#w:getAllBodies(), 1, "the bodies left and the new one came")
        w:step(1 / 60)
        w:step(1 / 60)
        local found = 0
        w:queryPoint(function() found = found + 1 return true end, {x = 200, y = 200})
        check.eq(found, 0, "the removed boxes are out of the side space")
        local circle = w:getAllBodies()[1]
        check.eq(circle:getWorld() ~= nil, true, "the circle is in the side world")
        dispatcher:removeEventListener(l)
        s:release()
    end,
    [9] = function()
        -- Side scenes made a frame ahead: the frame's pool has let them go
        -- by the next one, and the script's reference is the last.
        side = {sideWorld()}
        side2 = {sideWorld()}
        side3 = {sideWorld()}
        side3[2]:step(1 / 60) -- its pair touches
    end,
    [10] = function()
        -- The side scene's last reference goes inside a contact handler.
        local s, w = side[1], side[2]
        side = nil
        local l = cc.EventListenerPhysicsContact:create()
        local released = false
        l:registerScriptHandler(function(contact)
            if not released then
                released = true
                s:release()
            end
            return true
        end, 53)
        dispatcher:addEventListenerWithFixedPriority(l, 1)
        w:step(1 / 60)
        check.eq(released, true, "the handler released the side scene")
        check.eq(tolua.isnull(s), true, "the scene is dead once released")
        dispatcher:removeEventListener(l)
        side = w
    end,
    [11] = function()
        check.eq(tolua.isnull(side), true, "its world is gone when the step of its release is over")
        -- And inside a query callback.
        local s, w = side2[1], side2[2]
        side2 = nil
        local calls = 0
        w:queryPoint(function()
            calls = calls + 1
            if calls == 1 then s:release() end
            return true
        end, {x = 200, y = 200})
        check.eq(calls, 2, "the query reached both boxes")
        check.eq(tolua.isnull(s), true, "the scene is dead once released in the query")
        side2 = w
    end,
    [12] = function()
        check.eq(tolua.isnull(side2), true, "the world is gone when the step of the query is over")
        -- And inside the separate handler of a removal outside a step: the
        -- scene stays until the frame is over.
        local s, w, inner = side3[1], side3[2], side3[3]
        side3 = nil
        local l = cc.EventListenerPhysicsContact:create()
        local parted = 0
        l:registerScriptHandler(function(contact)
            local low, high = tags(contact)
            if high == 11 then
                parted = parted + 1
                s:release()
            end
        end, 56)
        dispatcher:addEventListenerWithFixedPriority(l, 1)
        w:removeBody(inner:getPhysicsBody())
        dispatcher:removeEventListener(l)
        check.eq(parted, 1, "the removal parted the side pair")
        check.eq(tolua.isnull(w), false, "the world lasts until the frame is over")
        check.eq(#w:getAllBodies(), 1, "with the large box alone")
        side3 = w
    end,
    [13] = function()
        check.eq(tolua.isnull(side3), true, "and is gone the frame after")
    end,
}

check.steps(steps, 14, function()
    check.eq(#world:getAllBodies(), 2, "the two large boxes stay")
end)
director:runWithScene(scene)
