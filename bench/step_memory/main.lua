-- One step that loads and drops the same thing STEP_ROUNDS times, from
-- main.lua's top level (STEP_WHERE=top) or from one timer callback
-- (STEP_WHERE=timer): the workload of the step-memory benchmark. STEP_KIND:
--   image   addImage then removeTextureForKey
--   frames  addSpriteFrames of a sheet, then removeSpriteFramesFromFile and
--           removeTextureForKey of its image
--   label   a TrueType label made and dropped (its font atlas with it)
--   canvas  a 64 x 64 render texture made and dropped
--   sound   preloadEffect then unloadEffect of a short WAV
--   node    a sprite made, retained and released (script-owned objects)
local kind = os.getenv('STEP_KIND') or 'image'
local rounds = tonumber(os.getenv('STEP_ROUNDS') or '2000')
local where = os.getenv('STEP_WHERE') or 'timer'
local director = cc.Director:getInstance()
local cache = director:getTextureCache()
local frames = cc.SpriteFrameCache:getInstance()
local audio = cc.SimpleAudioEngine:getInstance()

local steps = {
    image = function()
        cache:addImage('tiles.png')
        cache:removeTextureForKey('tiles.png')
    end,
    frames = function()
        frames:addSpriteFrames('sheet.plist')
        frames:removeSpriteFramesFromFile('sheet.plist')
        cache:removeTextureForKey('sheet.png')
    end,
    label = function()
        cc.Label:createWithTTF('Loading 100%', 'DejaVuSans.ttf', 24)
    end,
    canvas = function()
        cc.RenderTexture:create(64, 64)
    end,
    sound = function()
        audio:preloadEffect('click.wav')
        audio:unloadEffect('click.wav')
    end,
    node = function()
        local s = cc.Sprite:create('tiles.png')
        s:retain()
        s:release()
    end,
}
local step = assert(steps[kind], 'unknown STEP_KIND ' .. kind)

local function loop()
    for _ = 1, rounds do step() end
    release_print(string.format('step done: %s, %d rounds, from the %s', kind, rounds, where))
end

local scene = cc.Scene:create()
director:runWithScene(scene)
if where == 'top' then
    loop()
else
    local id
    id = director:getScheduler():scheduleScriptFunc(function()
        director:getScheduler():unscheduleScriptEntry(id)
        loop()
    end, 0, false)
end
