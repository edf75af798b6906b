-- The play scene: sky, ground, a row of coins bobbing and the hero.
-- Touching the screen sets where the hero flies; a coin the hero reaches
-- counts one point on the score label, grows and fades, then comes back
-- elsewhere.
local M = {}

M.SPEED = 300      -- the hero's speed, points per second
M.COINS = 5
M.COIN_SCALE = 1.5
M.BOB = 6          -- how far a coin rises, points
M.BOB_TIME = 0.5   -- seconds up, and as long down again
M.TAKE_TIME = 0.3  -- seconds a taken coin grows and fades
M.TAKEN_SCALE = 3
M.REACH = 28       -- the hero takes a coin this near

-- The score label's text.
function M.scoreText(points) return "Coins: " .. points end

function M.create()
    local director = cc.Director:getInstance()
    local size = director:getWinSize()
    local scene = cc.Scene:create()

    local sky = cc.LayerGradient:create({r = 200, g = 230, b = 255, a = 255}, {r = 90, g = 170, b = 255, a = 255})
    sky:setContentSize(size.width, size.height)
    scene:addChild(sky)

    local ground = cc.LayerColor:create({r = 70, g = 160, b = 60, a = 255}, size.width, size.height * 0.15)
    scene:addChild(ground)

    local points = 0
    local score = cc.Label:createWithSystemFont(M.scoreText(0), "DejaVu Sans", 20)
    score:setName("score")
    score:setAnchorPoint(0, 1)
    score:setPosition(10, size.height - 6)
    score:setTextColor({r = 255, g = 255, b = 255, a = 255})
    scene:addChild(score, 2)

    -- Coins bob up and down, eased, for as long as they are not taken.
    local function bob(coin)
        local up = cc.EaseSineInOut:create(cc.MoveBy:create(M.BOB_TIME, {x = 0, y = M.BOB}))
        local down = cc.EaseSineInOut:create(cc.MoveBy:create(M.BOB_TIME, {x = 0, y = -M.BOB}))
        coin:runAction(cc.RepeatForever:create(cc.Sequence:create(up, down)))
    end

    local coins, taken = {}, {}
    local spot = 0
    local function place(i)
        -- A fixed walk over the screen, so that runs repeat exactly.
        spot = spot + 1
        local x = size.width * (0.15 + 0.7 * ((spot * 0.37) % 1))
        local y = size.height * (0.3 + 0.5 * ((spot * 0.61) % 1))
        coins[i]:setPosition(x, y)
    end
    for i = 1, M.COINS do
        local coin = cc.Sprite:create("res/images/coin.png")
        coin:setName("coin" .. i)
        coin:setScale(M.COIN_SCALE)
        coins[i] = coin
        place(i)
        bob(coin)
        scene:addChild(coin)
    end

    -- A taken coin counts at once, grows and fades, then comes back
    -- elsewhere, whole again and bobbing.
    local function take(i)
        local coin = coins[i]
        taken[i] = true
        points = points + 1
        score:setString(M.scoreText(points))
        coin:stopAllActions()
        coin:runAction(cc.Sequence:create(
            cc.Spawn:create(cc.ScaleTo:create(M.TAKE_TIME, M.TAKEN_SCALE), cc.FadeOut:create(M.TAKE_TIME)),
            cc.CallFunc:create(function()
                place(i)
                coin:setScale(M.COIN_SCALE)
                coin:setOpacity(255)
                taken[i] = false
                bob(coin)
            end)))
    end

    local hero = cc.Sprite:create("res/images/hero.png")
    hero:setName("hero")
    hero:setScale(2)
    hero:setPosition(size.width * 0.25, size.height * 0.5)
    scene:addChild(hero, 1)
    local target = {x = size.width * 0.25, y = size.height * 0.5}

    local input = cc.Layer:create()
    scene:addChild(input, 3)
    input:registerScriptTouchHandler(function(event, x, y)
        if event ~= "cancelled" then
            target.x, target.y = x, y
        end
        return true
    end)
    input:setTouchEnabled(true)

    input:scheduleUpdateWithPriorityLua(function(dt)
        local x, y = hero:getPosition()
        local dx, dy = target.x - x, target.y - y
        local distance = math.sqrt(dx * dx + dy * dy)
        local step = M.SPEED * dt
        if distance <= step then
            hero:setPosition(target.x, target.y)
        else
            hero:setPosition(x + dx / distance * step, y + dy / distance * step)
            hero:setFlippedX(dx < 0)
        end
        x, y = hero:getPosition()
        for i, coin in ipairs(coins) do
            local cx, cy = coin:getPosition()
            if not taken[i] and (cx - x) ^ 2 + (cy - y) ^ 2 < M.REACH * M.REACH then
                take(i)
            end
        end
    end, 0)
    return scene
end

return M
