-- The bunnymark in LOVE 11, the comparison for bench/bunnymark: the same
-- bunnies (bench/bunnymark/bunnies.lua's start states and motion, mirrored
-- because y grows downwards here), a table per bunny, each drawn at its
-- top-left corner with love.graphics.draw every frame, as LOVE games draw.
-- BUNNY_COUNT, BUNNY_WARMUP and BUNNY_FRAMES as for the corvid game; at
-- update number BUNNY_FRAMES it prints "bunnymark fps F" and quits.
-- The image is bunny.png beside this file (the script puts it there).
-- BUNNY_JIT=off turns LuaJIT's compiler off: the same class of interpreter
-- as the engine's Lua 5.1.
if os.getenv("BUNNY_JIT") == "off" and jit then
    jit.off()
end
local count = tonumber(os.getenv("BUNNY_COUNT")) or 10000
local warmup = tonumber(os.getenv("BUNNY_WARMUP")) or 20
local total = tonumber(os.getenv("BUNNY_FRAMES")) or 200
local width, height, gravity = 960, 640, 0.75
local bunnies, image = {}, nil
local updates, start = 0, 0

function love.load()
    image = love.graphics.newImage("bunny.png")
    local seed = 7
    local function random()
        seed = seed * 16807 % 2147483647
        return seed / 2147483647
    end
    for i = 1, count do
        local x = random() * width
        local y = random() * height / 2
        local vx = random() * 10
        local vy = random() * 10 - 5
        bunnies[i] = {x = x, y = y, vx = vx, vy = vy}
    end
end

function love.update()
    updates = updates + 1
    if updates == warmup then
        start = love.timer.getTime()
    elseif updates == total then
        io.write(string.format("bunnymark fps %.2f\n", (total - warmup) / (love.timer.getTime() - start)))
        io.flush()
        love.event.quit()
    end
    for i = 1, #bunnies do
        local b = bunnies[i]
        b.x = b.x + b.vx
        b.y = b.y + b.vy
        b.vy = b.vy + gravity
        if b.x > width then
            b.vx = -b.vx
            b.x = width
        elseif b.x < 0 then
            b.vx = -b.vx
            b.x = 0
        end
        if b.y > height then
            b.vy = -b.vy * 0.85 - 2
            b.y = height
        elseif b.y < 0 then
            b.vy = 0
            b.y = 0
        end
    end
end

function love.draw()
    for i = 1, #bunnies do
        local b = bunnies[i]
        love.graphics.draw(image, b.x, b.y)
    end
end

-- LOVE's own main loop sleeps a millisecond after every frame; without
-- BUNNY_LOVE_SLEEP=1 this loop, which does not, runs the frames, so that
-- every program spends its frame working and waiting only for the driver
-- (glXSwapBuffers on a software driver returns once the frame is drawn).
if os.getenv("BUNNY_LOVE_SLEEP") ~= "1" then
    function love.run()
        love.load()
        love.timer.step()
        return function()
            love.event.pump()
            for name, a in love.event.poll() do
                if name == "quit" then
                    return a or 0
                end
            end
            love.update(love.timer.step())
            love.graphics.origin()
            love.graphics.clear(0, 0, 0, 1)
            love.draw()
            love.graphics.present()
        end
    end
end
