-- A faster tile map in a scene that moves, and a batch tile map added to
-- it frames later: both keep drawing every frame (the faster layer's index
-- upload while the scene moved once went into the batch map's vertex array,
-- and the batch map's next draw crashed the GL driver). The game passes
-- when it reaches its last check alive.
local check = require "check"

local director = cc.Director:getInstance()
director:setProjection(0)
local TMX = "tests/fixtures/tmx/"

local scene = cc.Scene:create()
director:runWithScene(scene)

local frame, fast, batch = 0, nil, nil

scene:scheduleUpdateWithPriorityLua(function()
    frame = frame + 1
    if frame == 1 then
        fast = ccexp.TMXTiledMap:create(TMX .. "desert.tmx")
        check.truthy(fast, "the faster map loads")
        scene:addChild(fast)
        scene:runAction(cc.MoveBy:create(0.4, {x = 5, y = -5}))
    elseif frame == 5 then
        batch = cc.TMXTiledMap:create(TMX .. "desert.tmx")
        check.truthy(batch, "the batch map loads")
        batch:setPosition(200, 0)
        scene:addChild(batch)
    elseif frame == 20 then
        check.eq(scene:getPositionX() > 0, true, "the scene moved")
        check.eq(batch:getParent(), scene, "the batch map is in the scene")
    elseif frame == 25 then
        check.finish()
    end
end, 0)
