-- A faster tile layer's cell sprites removed by every path that removes
-- children, then freed by the collector: the layer's cell calls on those
-- cells find an empty cell instead of a freed sprite.
local check = require "check"

local director = cc.Director:getInstance()
local TMX = "tests/fixtures/tmx/"
local scene = cc.Scene:create()
director:runWithScene(scene)

local removals = {
    {"removeAllChildren", function(layer, sprite) layer:removeAllChildren() end},
    {"removeAllChildren without cleanup", function(layer, sprite) layer:removeAllChildren(false) end},
    {"removeChildByName", function(layer, sprite) sprite:setName("cell"); layer:removeChildByName("cell") end},
    {"removeChildByTag", function(layer, sprite) layer:removeChildByTag(sprite:getTag()) end},
    {"removeFromParent", function(layer, sprite) sprite:removeFromParent() end},
    {"removeChild after setTag", function(layer, sprite) sprite:setTag(5000); layer:removeChild(sprite) end},
}

local frame, layers = 0, {}
scene:scheduleUpdateWithPriorityLua(function()
    frame = frame + 1
    if frame == 1 then
        for i, r in ipairs(removals) do
            local map = ccexp.TMXTiledMap:create(TMX .. "desert.tmx")
            scene:addChild(map)
            local layer = map:getLayer("Ground")
            local sprite = layer:getTileAt({x = 2, y = 3})
            check.truthy(sprite, r[1] .. ": a cell sprite")
            r[2](layer, sprite)
            layers[i] = layer
        end
        collectgarbage()
    elseif frame == 3 then
        -- The sprites were released at the end of the last frame.
        for i, r in ipairs(removals) do
            local layer = layers[i]
            check.eq(layer:getTileGIDAt({x = 2, y = 3}), 0, r[1] .. ": the cell is empty")
            check.eq(layer:getTileAt({x = 2, y = 3}), nil, r[1] .. ": no sprite")
            layer:setTileGID(9, {x = 2, y = 3})
            check.eq(layer:getTileGIDAt({x = 2, y = 3}), 9, r[1] .. ": the cell takes a new id")
            local again = layer:getTileAt({x = 2, y = 3})
            check.truthy(again and again:getParent() == layer, r[1] .. ": a new sprite on the layer")
        end
    elseif frame == 6 then
        check.finish()
    end
end, 0)
