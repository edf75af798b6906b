-- The play scene: sky, ground, a row of coins and the hero. Touching the
-- screen sets where the hero flies; a coin the hero reaches counts one
-- point (a square in the score bar) and comes back elsewhere.
local M = {}

local SPEED = 300 -- points per second
local COINS = 5

function M.create()
    local director = cc.Director:getInstance()
    local size = director:getWinSize()
    local scene = cc.Scene:create()

    local sky = cc.LayerGradient:create({r = 200, g = 230, b = 255, a = 255}, {r = 90, g = 170, b = 255, a = 255})
    sky:setContentSize(size.width, size.height)
    scene:addChild(sky)

    local ground = cc.LayerColor:create({r = 70, g = 160, b = 60, a = 255}, size.width, size.height * 0.15)
    scene:addChild(ground)

    local score = cc.Layer:create()
    scene:addChild(score, 2)

    local coins, baseY = {}, {}
    local spot = 0
    local function place(i)
        local coin = coins[i]
        -- A fixed walk over the screen, so that runs repeat exactly.
        spot = spot + 1
        local x = size.width * (0.15 + 0.7 * ((spot * 0.37) % 1))
        local y = size.height * (0.3 + 0.5 * ((spot * 0.61) % 1))
        coin:setPosition(x, y)
        baseY[i] = y
    end
    for i = 1, COINS do
        local coin = cc.Sprite:create("res/images/coin.png")
        coin:setScale(1.5)
        coins[i] = coin
        place(i)
        scene:addChild(coin)
    end

    local hero = cc.Sprite:create("res/images/hero.png")
    hero:setScale(2)
    hero:setPosition(size.width * 0.25, size.height * 0.5)
    scene:addChild(hero, 1)
    local target = {x = size.width * 0.25, y = size.height * 0.5}

    local points = 0
    local function addPoint()
        points = points + 1
        local mark = cc.LayerColor:create({r = 255, g = 215, b = 0, a = 255}, 10, 10)
        mark:setPosition(10 + (points - 1) * 14, size.height - 20)
        score:addChild(mark)
    end

    local input = cc.Layer:create()
    scene:addChild(input, 3)
    input:registerScriptTouchHandler(function(event, x, y)
        if event ~= "cancelled" then
            target.x, target.y = x, y
        end
        return true
    end)
    input:setTouchEnabled(true)

    local time = 0
    input:scheduleUpdateWithPriorityLua(function(dt)
        time = time + dt
        local x, y = hero:getPosition()
        local dx, dy = target.x - x, target.y - y
        local distance = math.sqrt(dx * dx + dy * dy)
        local step = SPEED * dt
        if distance <= step then
            hero:setPosition(target.x, target.y)
        else
            hero:setPosition(x + dx / distance * step, y + dy / distance * step)
            hero:setFlippedX(dx < 0)
        end
        x, y = hero:getPosition()
        for i, coin in ipairs(coins) do
            local cx, cy = coin:getPosition()
            coin:setPositionY(baseY[i] + math.sin(time * 3 + i) * 4)
            if (cx - x) ^ 2 + (cy - y) ^ 2 < 28 * 28 then
                addPoint()
                place(i)
            end
        end
    end, 0)
    return scene
end

return M
