-- The bunnymark's bunnies as a game keeps them: a table per bunny with its
-- sprite (b.s), position (x, y) and velocity (vx, vy). Points, y upwards,
-- in a 960 x 640 view; each sprite is anchored at its top-left corner.
-- bench_lua_bunnymark runs this file as it stands, and the bunnymark game
-- (main.lua beside it) requires it. bench/love/main.lua is the same
-- workload mirrored (y grows downwards there).
local M = {width = 960, height = 640, gravity = 0.75}

-- Start states from a fixed Park-Miller sequence (exact in doubles), the
-- one the LOVE version draws: x across the view, y in its upper half,
-- vx in [0, 10), vy in [-5, 5). The sprites are the caller's to add.
function M.spawn(count)
    local seed = 7
    local function random()
        seed = seed * 16807 % 2147483647
        return seed / 2147483647
    end
    local bunnies = {}
    for i = 1, count do
        local x = random() * M.width
        local y = random() * M.height / 2
        local vx = random() * 10
        local vy = random() * 10 - 5
        bunnies[i] = {x = x, y = M.height - y, vx = vx, vy = -vy}
    end
    return bunnies
end

-- One frame: move, let gravity pull, bounce off the walls (reflect), the
-- floor (lose 15 %, kick of 2) and the ceiling (stop), and set the sprite's
-- position with a method call, as game code does.
function M.update(bunnies)
    local gravity, maxX, maxY = M.gravity, M.width, M.height
    for i = 1, #bunnies do
        local b = bunnies[i]
        b.x = b.x + b.vx
        b.y = b.y + b.vy
        b.vy = b.vy - gravity
        if b.x > maxX then
            b.vx = -b.vx
            b.x = maxX
        elseif b.x < 0 then
            b.vx = -b.vx
            b.x = 0
        end
        if b.y < 0 then
            b.vy = -b.vy * 0.85 + 2
            b.y = 0
        elseif b.y > maxY then
            b.vy = 0
            b.y = maxY
        end
        b.s:setPosition(b.x, b.y)
    end
end

return M
