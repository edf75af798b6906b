-- Particle systems run by the director from Lua: a system built from a
-- table emits at its rate while the scene runs, stops after its duration
-- and, set to remove itself, leaves the scene once its last particle died;
-- a system inside a batch node and a ready-made effect step with the frames.
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()

-- 50 a second for 0.1 s, each living 0.2 s, then gone from the scene.
local burst = cc.ParticleSystemQuad:create({
    maxParticles = 10, emitterType = 0, duration = 0.1, particleLifespan = 0.2,
    startParticleSize = 4, startColorRed = 1, startColorAlpha = 1, finishColorRed = 1, finishColorAlpha = 1,
    speed = 30, angle = 90, sourcePositionx = 100, sourcePositiony = 100,
})
check.eq(tolua.type(burst), "cc.ParticleSystemQuad", "a system from a table")
check.eq(burst:getEmissionRate(), 50, "the rate is the count over the life")
burst:setAutoRemoveOnFinish(true)
burst:setTexture(cc.ParticleFire:create():getTexture())
scene:addChild(burst)

-- Ten a second, living long, inside a batch node.
local fire = cc.ParticleFire:create()
local batch = cc.ParticleBatchNode:createWithTexture(fire:getTexture(), 20)
local steady = cc.ParticleSystemQuad:createWithTotalParticles(8)
steady:setDuration(-1)
steady:setLife(100)
steady:setEmissionRate(10)
steady:setStartSize(6)
steady:setEndSize(-1)
steady:setStartColor({r = 0, g = 1, b = 0, a = 1})
steady:setEndColor({r = 0, g = 1, b = 0, a = 1})
steady:setPosition(240, 160)
batch:addChild(steady)
scene:addChild(batch)
check.eq(steady:getBatchNode(), batch, "the batch of the system")

fire:setPosition(360, 60)
scene:addChild(fire)

local seen = 0
local children = scene:getChildrenCount()
local steps = {
    [5] = function()
        check.truthy(burst:getParticleCount() > 0, "the burst emits while the scene runs")
        check.truthy(fire:getParticleCount() > 0, "the fire emits")
    end,
    [12] = function()
        check.eq(burst:isActive(), false, "the burst stopped after its duration")
        check.eq(steady:isActive(), true, "the endless system goes on")
    end,
    [30] = function()
        check.eq(tolua.isnull(burst), true, "the burst removed itself once its particles died")
        check.eq(scene:getChildrenCount(), children - 1, "the scene keeps the others")
        -- 0.016 s a frame, one particle each 0.1 s.
        seen = steady:getParticleCount()
        check.truthy(seen >= 3 and seen <= 5, "the steady system emitted at its rate (" .. seen .. ")")
    end,
    [40] = function()
        check.truthy(steady:getParticleCount() > seen, "and goes on emitting")
        check.eq(steady:getParticleCount() <= 8, true, "never past its total")
        check.finish()
    end,
}
local frame = 0
local entry
entry = director:getScheduler():scheduleScriptFunc(function()
    frame = frame + 1
    if steps[frame] then steps[frame]() end
    if frame >= 40 then director:getScheduler():unscheduleScriptEntry(entry) end
end, 0, false)
director:runWithScene(scene)
