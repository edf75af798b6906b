-- A game as a player sees it. The title: a TrueType label and a menu of a
-- char-map label item, an image item and a toggle of two image items,
-- tapped by the touches of input.txt. The image item's handler runs a
-- TransitionFade to the play scene: eased sprites, a char-map label, a
-- progress timer, a clipping node and a draw node. Frames are captured at
-- set frames (check.captureAt) and matched by pictures.py with ImageMagick
-- compositions of the same pictures, numpy's blend for the fade, and
-- FreeType's numbers for the TrueType label's ink; here the handlers, the
-- eased positions and the transition's course are checked.
local check = require "check"

local director = cc.Director:getInstance()
-- A flat game: the 2-D projection maps points to pixels exactly, so that
-- textures are sampled at their texels' centres.
director:setProjection(0)
local DT = 0.016
local PICTURES = "tests/lua/games/title/pictures/"
local FADE_TIME = 1.0
local FADE_COLOUR = {r = 200, g = 40, b = 40}

local frame = 0
director:getScheduler():scheduleScriptFunc(function() frame = frame + 1 end, 0, false)

-- The play scene. Three balls move from x = 40 to 200 in 0.8 s, each eased
-- its own way; the actions start with the scene, when the fade begins.
local EASES = {
    {make = function(a) return cc.EaseSineInOut:create(a) end, f = function(t) return -0.5 * (math.cos(math.pi * t) - 1) end},
    {make = function(a) return cc.EaseOut:create(a, 2) end, f = function(t) return t ^ 0.5 end},
    {make = function(a) return cc.EaseBackOut:create(a) end,
     f = function(t) t = t - 1; return t * t * ((1.70158 + 1) * t + 1.70158) + 1 end},
}
local MOVE_TIME, FROM_X, TO_X = 0.8, 40, 200

local function playScene()
    local scene = cc.Scene:create()
    scene:addChild(cc.LayerColor:create({r = 20, g = 60, b = 20, a = 255}))
    local balls = {}
    for i, ease in ipairs(EASES) do
        local ball = cc.Sprite:create(PICTURES .. "ball.png")
        ball:setAnchorPoint(0, 0)
        ball:setPosition(FROM_X, 280 - 30 * i)
        ball:runAction(ease.make(cc.MoveTo:create(MOVE_TIME, {x = TO_X, y = 280 - 30 * i})))
        scene:addChild(ball)
        balls[i] = ball
    end

    local score = cc.LabelAtlas:_create("0123456789", PICTURES .. "digits.png", 12, 16, string.byte("0"))
    score:setPosition(20, 20)
    scene:addChild(score)

    -- A bar filling from the left to 75 % in half a second.
    local bar = cc.ProgressTimer:create(cc.Sprite:create(PICTURES .. "bar.png"))
    bar:setType(1) -- bar
    bar:setMidpoint({x = 0, y = 0.5})
    bar:setBarChangeRate({x = 1, y = 0})
    bar:setAnchorPoint(0, 0)
    bar:setPosition(300, 40)
    bar:runAction(cc.ProgressFromTo:create(0.5, 0, 75))
    scene:addChild(bar)

    -- The pattern seen through a 40 x 40 square.
    local stencil = cc.DrawNode:create()
    stencil:drawSolidRect({x = 0, y = 0}, {x = 40, y = 40}, {r = 1, g = 1, b = 1, a = 1})
    local clip = cc.ClippingNode:create(stencil)
    local pattern = cc.Sprite:create(PICTURES .. "pattern.png")
    pattern:setAnchorPoint(0, 0)
    clip:addChild(pattern)
    clip:setPosition(300, 150)
    scene:addChild(clip)

    local draw = cc.DrawNode:create()
    draw:drawSolidRect({x = 380, y = 200}, {x = 440, y = 260}, {r = 1, g = 0.5, b = 0, a = 1})
    scene:addChild(draw)
    return scene, balls, bar
end

-- The title.
local title = cc.Scene:create()
title:addChild(cc.LayerColor:create({r = 30, g = 30, b = 60, a = 255}))
local name = cc.Label:createWithTTF("Tag", "tests/fixtures/fonts/DejaVuSans.ttf", 24)
name:setAnchorPoint(0, 0)
name:setPosition(40, 250)
title:addChild(name)

local taps = {}
local yearLabel = cc.LabelAtlas:_create("2024", PICTURES .. "digits.png", 12, 16, string.byte("0"))
local year = cc.MenuItemLabel:create(yearLabel)
year:setPosition(240, 50)
year:registerScriptTapHandler(function(tag, sender)
    taps[#taps + 1] = "label"
    check.eq(sender, year, "the label item's handler gets the item")
end)

local play = cc.MenuItemImage:create(PICTURES .. "play.png", PICTURES .. "play_pressed.png")
play:setPosition(240, 160)

local sound = cc.MenuItemToggle:create(cc.MenuItemImage:create(PICTURES .. "off.png", PICTURES .. "off.png"))
sound:addSubItem(cc.MenuItemImage:create(PICTURES .. "on.png", PICTURES .. "on.png"))
sound:setPosition(240, 100)
sound:registerScriptTapHandler(function()
    taps[#taps + 1] = "toggle " .. sound:getSelectedIndex()
end)

local menu = cc.Menu:create(year, play, sound)
menu:setPosition(0, 0)
title:addChild(menu)

local fadeStart, balls, bar
play:registerScriptTapHandler(function()
    taps[#taps + 1] = "play"
    local scene
    scene, balls, bar = playScene()
    director:replaceScene(cc.TransitionFade:create(FADE_TIME, scene, FADE_COLOUR))
    fadeStart = frame
end)

-- input.txt taps the label item, the toggle, then holds the image item
-- down; a touch of its frame N lands between the director's frames N - 2
-- and N - 1, so the image item is down from frame 29 to 35.
check.captureAt(8, "title")
check.captureAt(34, "pressed")
-- The tap lands after frame 35 is drawn; the transition draws from 36.
check.captureAt(36, "tapped", function()
    check.eq(fadeStart, 35, "the image item tapped at frame 35")
end)
-- The middle of the fade's first half: the title under the colour, about half.
check.captureAt(52, "fade")
check.captureAt(140, "play", function()
    check.eq(table.concat(taps, ","), "label,toggle 1,play", "the menu's handlers, in the order tapped")
    check.finish()
end)

-- The running scene's course: the title, the transition, then the play
-- scene; the balls where their eases put them.
local seen = {}
director:getScheduler():scheduleScriptFunc(function()
    local running = director:getRunningScene()
    local kind = tolua.type(running)
    if seen[#seen] ~= kind then seen[#seen + 1] = kind end
    if balls and frame > fadeStart then
        local t = math.min((frame - fadeStart - 1) * DT / MOVE_TIME, 1)
        for i, ball in ipairs(balls) do
            local x = ball:getPositionX()
            local want = FROM_X + (TO_X - FROM_X) * EASES[i].f(t)
            if math.abs(x - want) > 0.01 then
                check.eq(x, want, "frame " .. frame .. ": ball " .. i .. "'s eased x")
            end
        end
    end
    if frame == 139 then
        check.eq(table.concat(seen, ","), "cc.Scene,cc.TransitionFade,cc.Scene", "the running scenes")
        check.eq(bar:getPercentage(), 75, "the progress timer's end")
    end
end, 0, false)

director:runWithScene(title)
