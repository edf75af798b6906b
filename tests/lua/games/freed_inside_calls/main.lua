-- Objects freed inside the calls that use them: an event's target removed by
-- its own handler (touch, custom, keyboard, acceleration) and the event read
-- afterwards; a parent freed inside its own removeChild (held only by a
-- Follow running on the child it removes); render textures, and the nodes
-- drawn into them outside the visit, dropped while their commands are
-- queued; and an extra release of a node already dead, inside a handler run
-- while the frame is drawn and inside a timer. A dead object is null to
-- scripts at once, every call on it raises, and nothing is freed twice.
local check = require "check"

local director = cc.Director:getInstance()
local dispatcher = director:getEventDispatcher()
local scene = cc.Scene:create()
local IMAGE = "tests/fixtures/spine/hero.png"

-- A node in the scene, held by nothing else once the frame's pool is drained.
local function child(node)
    scene:addChild(node)
    return node
end

-- 1. Event targets freed by their own handlers.
local seen = {}
local function readAfterRemoval(name, node, event)
    node:removeFromParent()
    seen[name] = true
    check.eq(tolua.isnull(node), true, name .. ": the removed target is dead at once")
    check.eq(event:getCurrentTarget(), nil, name .. ": the event no longer hands out its target")
    check.raises(function() node:getPosition() end, "", name .. ": a call on the dead target")
end

local touched = child(cc.Sprite:create(IMAGE))
touched:setPosition(60, 60)
local touch = cc.EventListenerTouchOneByOne:create()
touch:registerScriptHandler(function(t, event)
    readAfterRemoval("touch", touched, event)
    check.eq(t:getLocation().x > 0, true, "touch: the touch is still readable")
    return true
end, 40) -- touch began
dispatcher:addEventListenerWithSceneGraphPriority(touch, touched)

local customNode = child(cc.Node:create())
local custom = cc.EventListenerCustom:create("freed.custom", function(event)
    readAfterRemoval("custom", customNode, event)
    check.eq(event:getEventName(), "freed.custom", "custom: the event's name is still readable")
end)
dispatcher:addEventListenerWithSceneGraphPriority(custom, customNode)

local keyNode = child(cc.Node:create())
local keys = cc.EventListenerKeyboard:create()
keys:registerScriptHandler(function(code, event) readAfterRemoval("keyboard", keyNode, event) end,
    38)
dispatcher:addEventListenerWithSceneGraphPriority(keys, keyNode)

local accelNode = child(cc.Node:create())
local accel = cc.EventListenerAcceleration:create(function(event, x)
    readAfterRemoval("acceleration", accelNode, event)
    check.eq(math.abs(x - 0.1) < 1e-6, true, "acceleration: the sample is still readable")
end)
dispatcher:addEventListenerWithSceneGraphPriority(accel, accelNode)

-- 2. Parents of classes that override removeChild, held only by a Follow
-- running on the child they remove.
local followed = {}
local function follow(name, parent, c)
    parent:addChild(c)
    c:runAction(cc.Follow:create(parent))
    followed[#followed + 1] = {name = name, parent = parent, child = c}
end
follow("ccui.Layout", ccui.Layout:create(), ccui.Layout:create())
follow("ccui.ScrollView", ccui.ScrollView:create(), ccui.Layout:create())
follow("ccui.ListView", ccui.ListView:create(), ccui.Layout:create())
follow("ccui.PageView", ccui.PageView:create(), ccui.Layout:create())
local particles = cc.ParticleBatchNode:create(IMAGE)
local system = cc.ParticleSystemQuad:createWithTotalParticles(4)
system:setTexture(particles:getTexture())
follow("cc.ParticleBatchNode", particles, system)
follow("cc.Node", cc.Node:create(), cc.Node:create())

-- 3. Render textures, and nodes drawn into them from a timer, dropped in
-- the same timer.
local function renderTexture()
    return child(cc.RenderTexture:create(64, 64))
end
local function drawnNodes()
    local draw = cc.DrawNode:create()
    draw:drawDot({x = 10, y = 10}, 5, {r = 1, g = 0, b = 0, a = 1})
    local bar = cc.ProgressTimer:create(cc.Sprite:create(IMAGE))
    bar:setPercentage(50)
    local batch = cc.SpriteBatchNode:create(IMAGE)
    batch:addChild(cc.Sprite:createWithTexture(batch:getTexture()))
    return {
        DrawNode = draw,
        LayerColor = cc.LayerColor:create({r = 0, g = 0, b = 255, a = 255}, 32, 32),
        Label = cc.Label:createWithTTF("Ag", "tests/fixtures/fonts/DejaVuSans.ttf", 18),
        ProgressTimer = bar,
        TMXTiledMap = cc.TMXTiledMap:create("tests/fixtures/tmx/desert.tmx"),
        SpriteBatchNode = batch,
        SkeletonAnimation = sp.SkeletonAnimation:create("tests/fixtures/spine/hero.json",
            "tests/fixtures/spine/hero.atlas"),
    }
end
local inScene, loose = drawnNodes(), drawnNodes()
for name, node in pairs(inScene) do
    check.truthy(node, name .. " is made")
    child(node)
end
for _, node in pairs(loose) do node:retain() end
local canvas = renderTexture()
local targets

-- 4. Extra releases of a node already dead: inside a draw handler (run while
-- the frame is rendered) and inside a timer.
local drawVictim = child(cc.Node:create())
local timerVictim = child(cc.Node:create())
local glNode = child(cc.GLNode:create())
local drawn = false
glNode:registerScriptDrawHandler(function()
    if drawn then return end
    drawn = true
    drawVictim:removeFromParent()
    check.raises(function() drawVictim:release() end, "", "an extra release while the frame is drawn")
    check.raises(function() drawVictim:retain() end, "", "a retain of the dead node")
    check.eq(tolua.isnull(drawVictim), true, "the node removed in a draw handler is dead at once")
end)

local steps = {
    [2] = function()
        for _, f in ipairs(followed) do
            f.child:removeFromParent(true)
            check.eq(tolua.isnull(f.child), true, f.name .. ": the removed child is gone")
        end
        dispatcher:dispatchEvent(cc.EventCustom:new("freed.custom"))
        timerVictim:removeFromParent()
        check.raises(function() timerVictim:release() end, "", "an extra release in a timer")
    end,
    [3] = function()
        -- The child's Follow went with the child, and the parent with it.
        for _, f in ipairs(followed) do
            check.eq(tolua.isnull(f.parent), true, f.name .. ": the parent held by the Follow is gone")
        end
    end,
    [10] = function() targets = {renderTexture(), renderTexture(), renderTexture()} end,
    [12] = function()
        local rt = targets[1]
        rt:begin()
        inScene.DrawNode:visit()
        rt:endToLua()
        rt:removeFromParent()
        check.eq(tolua.isnull(rt), true, "a render texture drawn into and removed is dead")
        targets[2]:clear(1, 0, 0, 1)
        targets[2]:removeFromParent()
        targets[3]:beginWithClear(0, 1, 0, 1)
        targets[3]:endToLua()
        targets[3]:removeFromParent()
        check.eq(tolua.isnull(targets[3]), true, "a render texture cleared and removed is dead")
    end,
    [14] = function()
        for name, node in pairs(inScene) do
            canvas:begin()
            node:visit()
            canvas:endToLua()
            node:removeFromParent()
            check.eq(tolua.isnull(node), true, name .. ": drawn into a render texture, then removed")
        end
        for name, node in pairs(loose) do
            canvas:begin()
            node:visit()
            canvas:endToLua()
            node:release()
            check.eq(tolua.isnull(node), true, name .. ": a kept loose node drawn, then released")
        end
    end,
}

director:runWithScene(scene)
check.steps(steps, 26, function()
    for _, name in ipairs({"touch", "custom", "keyboard", "acceleration"}) do
        check.eq(seen[name], true, name .. ": the handler ran")
    end
    check.eq(drawn, true, "the draw handler ran")
    check.eq(canvas:getSprite() ~= nil, true, "the render texture kept in the scene is alive")
end)
