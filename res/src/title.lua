-- The title scene: a night gradient, the logo and the hero bobbing. A tap
-- starts the game; so does waiting (TITLE_FRAMES frames), so that a run
-- without input still reaches play.
local M = {}

local TITLE_FRAMES = 90

function M.create()
    local director = cc.Director:getInstance()
    local size = director:getWinSize()
    local scene = cc.Scene:create()

    local layer = cc.LayerGradient:create({r = 20, g = 20, b = 60, a = 255}, {r = 80, g = 30, b = 120, a = 255})
    layer:setContentSize(size.width, size.height)
    scene:addChild(layer)

    local logo = cc.Sprite:create("res/images/logo.png")
    logo:setPosition(size.width / 2, size.height * 0.65)
    logo:setScale(3)
    layer:addChild(logo)

    local hero = cc.Sprite:create("res/images/hero.png")
    hero:setPosition(size.width / 2, size.height * 0.3)
    hero:setScale(2)
    layer:addChild(hero)

    local started = false
    local function start()
        if started then return end
        started = true
        local play = require "play"
        director:replaceScene(play.create())
    end

    local frames, time = 0, 0
    layer:scheduleUpdateWithPriorityLua(function(dt)
        frames = frames + 1
        time = time + dt
        hero:setPositionY(size.height * 0.3 + math.sin(time * 4) * 10)
        if frames >= TITLE_FRAMES then start() end
    end, 0)

    layer:registerScriptTouchHandler(function(event)
        if event == "ended" then start() end
        return true
    end)
    layer:setTouchEnabled(true)
    return scene
end

return M
