-- 10 000 sprites of one 26 x 37 image bouncing inside the window, moved
-- from a Lua update every frame: the workload of the frame-memory benchmark.
local director = cc.Director:getInstance()
local size = director:getWinSize()
local scene = cc.Scene:create()
local sprites, vx, vy = {}, {}, {}
math.randomseed(1)
for i = 1, 10000 do
    local s = cc.Sprite:create("bunny.png")
    s:setPosition(math.random() * size.width, math.random() * size.height)
    scene:addChild(s)
    sprites[i] = s
    vx[i] = math.random() * 10 - 5
    vy[i] = math.random() * 10 - 5
end
director:getScheduler():scheduleScriptFunc(function()
    for i = 1, #sprites do
        local s = sprites[i]
        local x, y = s:getPositionX() + vx[i], s:getPositionY() + vy[i]
        vy[i] = vy[i] - 0.75
        if x < 0 or x > size.width then vx[i] = -vx[i] end
        if y < 0 then vy[i] = -vy[i] * 0.85; y = 0 end
        s:setPosition(x, y)
    end
end, 0, false)
director:runWithScene(scene)
