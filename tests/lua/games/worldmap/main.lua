-- A scrolling world: a tile map under a parallax node with a banner that
-- moves at half the map's speed, a particle fountain, a bitmap-font label
-- and a GL node whose Lua handler draws with its own shader and with the
-- engine's primitives. The map scrolls 2 points a frame for 40 frames and
-- stops; frame 60 is captured and matched by pictures.py with ImageMagick
-- compositions of the tile set's tiles, the banner and the font's glyph
-- page. Here the positions, the tiles read back and the handler's calls
-- are checked.
local check = require "check"

local director = cc.Director:getInstance()
-- A flat game: points map to pixels exactly, textures are sampled at their
-- texels' centres.
director:setProjection(0)

local TMX = "tests/fixtures/tmx/"
local STEPS, STEP = 40, 2
local BANNER_OFFSET = {x = 300, y = 230}

local scene = cc.Scene:create()

-- The map and the banner under one parallax node: the map follows it fully,
-- the banner at half its speed.
local para = cc.ParallaxNode:create()
local map = cc.TMXTiledMap:create(TMX .. "orthogonal-outside.tmx")
check.truthy(map, "the map loads")
para:addChild(map, 0, {x = 1, y = 1}, {x = 0, y = 0})
local banner = cc.Sprite:create("tests/lua/games/worldmap/pictures/banner.png")
banner:setAnchorPoint(0, 0)
para:addChild(banner, 1, {x = 0.5, y = 0}, BANNER_OFFSET)
scene:addChild(para)

-- Tiles as the file holds them (the first row of the Ground and Fringe
-- layers; a horizontally flipped tile of the Fringe layer).
local ground, fringe = map:getLayer("Ground"), map:getLayer("Fringe")
check.eq(map:getMapSize().width, 45, "map width in tiles")
check.eq(map:getMapSize().height, 31, "map height in tiles")
check.eq(ground:getTileGIDAt({x = 0, y = 0}), 223, "Ground (0, 0)")
check.eq(ground:getTileGIDAt({x = 3, y = 0}), 1, "Ground (3, 0)")
check.eq(fringe:getTileGIDAt({x = 1, y = 0}), 93, "Fringe (1, 0)")
check.eq(fringe:getTileGIDAt({x = 0, y = 0}), 0, "Fringe (0, 0) is empty")
check.eq(map:getProperty("enemyTint"), "#ffa33636", "a map property")

-- A fountain of particles (random; pictures.py leaves its corner out).
local fountain = cc.ParticleSystemQuad:create("tests/fixtures/particles/sim_gravity.plist")
check.truthy(fountain, "the particle file loads")
fountain:setPosition(420, 60)
scene:addChild(fountain, 2)

-- A bitmap-font label, its bottom-left corner at (20, 280).
local label = cc.Label:createWithBMFont("tests/fixtures/bmfont/dejavu16.fnt", "MOAT")
label:setAnchorPoint(0, 0)
label:setPosition(20, 280)
scene:addChild(label, 3)

-- The GL node: a green square drawn by the handler's own shader in clip
-- coordinates (pixels 40..80 x 40..80 of the 480 x 320 frame), and a red
-- one by the engine's primitives in the node's space (100..140 x 40..80).
local GL_VERTEX_SHADER, GL_FRAGMENT_SHADER = 0x8B31, 0x8B30
local GL_ARRAY_BUFFER, GL_STATIC_DRAW, GL_FLOAT, GL_TRIANGLE_STRIP = 0x8892, 0x88E4, 0x1406, 5
local GL_COMPILE_STATUS, GL_LINK_STATUS = 0x8B81, 0x8B82
local program, buffer, handlerCalls, lastMatrix = nil, nil, 0, nil

local function compile(kind, source)
    local shader = gl._createShader(kind)
    gl._shaderSource(shader, source)
    gl._compileShader(shader)
    check.eq(gl._getShaderParameter(shader, GL_COMPILE_STATUS), 1, "shader compiles")
    return shader
end

local function makeProgram()
    program = gl._createProgram()
    gl._attachShader(program, compile(GL_VERTEX_SHADER, "attribute vec2 a_pos; void main() { gl_Position = vec4(a_pos, 0.0, 1.0); }"))
    gl._attachShader(program, compile(GL_FRAGMENT_SHADER, "precision mediump float; void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }"))
    gl._bindAttribLocation(program, 0, "a_pos")
    gl._linkProgram(program)
    check.eq(gl._getProgramParameter(program, GL_LINK_STATUS), 1, "program links")
    local function x(px) return px / 240 - 1 end
    local function y(py) return py / 160 - 1 end
    buffer = gl._createBuffer()
    gl._bindBuffer(GL_ARRAY_BUFFER, buffer)
    gl.bufferData(GL_ARRAY_BUFFER, 8, {x(40), y(40), x(80), y(40), x(40), y(80), x(80), y(80)}, GL_STATIC_DRAW)
end

local glNode = cc.GLNode:create()
glNode:registerScriptDrawHandler(function(matrix, flags)
    handlerCalls = handlerCalls + 1
    lastMatrix = matrix
    if not program then makeProgram() end
    gl._useProgram(program)
    gl._bindBuffer(GL_ARRAY_BUFFER, buffer)
    gl.glEnableVertexAttribs(1)
    gl.vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 0)
    gl.drawArrays(GL_TRIANGLE_STRIP, 0, 4)
    gl._bindBuffer(GL_ARRAY_BUFFER, 0)
    cc.DrawPrimitives.drawSolidRect({x = 100, y = 40}, {x = 140, y = 80}, {r = 1, g = 0, b = 0, a = 1})
end)
scene:addChild(glNode, 1)

-- The scroll: one step a frame, STEPS steps.
local steps = 0
director:getScheduler():scheduleScriptFunc(function()
    if steps < STEPS then
        steps = steps + 1
        para:setPosition(-STEP * steps, 0)
    end
end, 0, false)

check.captureAt(60, "world", function()
    check.eq(steps, STEPS, "the scroll has stopped")
    -- A parallax child stands at offset - (1 - ratio) * the node's position
    -- within the node: on screen, the node's position times the ratio.
    local x = para:getPositionX()
    check.eq(x, -STEP * STEPS, "the parallax node's position")
    check.eq(x + map:getPositionX(), -STEP * STEPS, "the map follows the parallax node fully")
    check.eq(x + banner:getPositionX(), BANNER_OFFSET.x - STEP * STEPS / 2, "the banner at half speed")
    check.eq(banner:getPositionY(), BANNER_OFFSET.y, "the banner keeps its height")
    check.truthy(handlerCalls > 0, "the GL node's handler ran")
    check.eq(#lastMatrix, 16, "the handler's matrix has 16 entries")
    check.eq(lastMatrix[1] == 1 and lastMatrix[6] == 1 and lastMatrix[13] == 0 and lastMatrix[14] == 0, true,
             "the GL node at the origin hands its identity model-view")
    check.truthy(fountain:getParticleCount() > 0, "the fountain has particles")
    check.finish()
end)

director:runWithScene(scene)
