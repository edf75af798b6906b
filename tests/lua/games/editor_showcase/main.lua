-- Editor files and skeletons in one scene, a quarter of the view each
-- (GL points, y up, on a background of BG):
--   bottom left   the builder document of games/builder_scene, read
--                 through cc.CCBProxy into a node at half scale; its menu
--                 item and control button tapped, its "slide" timeline run
--   top left      a UI file (tests/fixtures/showcase/form.json) read by
--                 ccs.GUIReader; its button tapped
--   top right     the armature "hero" playing "walk", its movement and
--                 frame events in Lua
--   bottom right  the skeleton hero.json playing "walk", its events in Lua,
--                 put back to its setup pose for the picture
-- Taps come from input.txt; a frame is compared with pictures made on
-- their own by pictures.py.
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
local BG = {r = 20, g = 20, b = 40, a = 255}
scene:addChild(cc.LayerColor:create(BG))

---------------------------------------------------------------------------
-- The builder document at half scale.
local holder = cc.Node:create()
holder:setScale(0.5)
scene:addChild(holder)
local proxy = cc.CCBProxy:create()
local reader = proxy:createCCBReader()
local root = proxy:readCCBFromFile("tests/fixtures/builder/lua/scene.ccbi", reader, true)
check.eq(tolua.type(root), "cc.Layer", "the builder document's root")
proxy:addChild(root)
holder:addChild(proxy)

local outlets = {}
local names, nodes = reader:getOwnerOutletNames(), reader:getOwnerOutletNodes()
for i, name in ipairs(names) do
    outlets[name] = tolua.cast(nodes[i], proxy:getNodeTypeName(nodes[i]))
end
check.eq(outlets.box and tolua.type(outlets.box), "cc.Sprite", "the document's box outlet")

local taps = {}
local handlers = {
    onPlay = function(tag, sender)
        check.eq(sender, outlets.playItem, "the builder tap comes from the menu item")
        taps[#taps + 1] = "play"
    end,
    onPress = function(sender, mask)
        check.eq(sender, outlets.pressButton, "the builder event comes from the control button")
        taps[#taps + 1] = "press:" .. mask
    end,
}
local cbNames, cbNodes, cbEvents = reader:getOwnerCallbackNames(), reader:getOwnerCallbackNodes(),
                                   reader:getOwnerCallbackControlEvents()
for i, name in ipairs(cbNames) do
    proxy:setCallback(cbNodes[i], handlers[name], cbEvents[i])
end
local manager = reader:getActionManager()
local slid = 0
manager:setCallFuncForLuaCallbackNamed(cc.CallFunc:create(function() slid = slid + 1 end), "2:onSlid")

---------------------------------------------------------------------------
-- The UI file.
local form = ccs.GUIReader:getInstance():widgetFromJsonFile("tests/fixtures/showcase/form.json")
check.eq(tolua.type(form), "ccui.Layout", "the UI file's root")
scene:addChild(form)
local go = ccui.Helper:seekWidgetByName(form, "go")
check.eq(tolua.type(go), "ccui.Button", "the UI file's button")
-- The button's touch listener (a click listener cannot be given from Lua).
local touches = {}
go:addTouchEventListener(function(sender, event)
    check.eq(sender, go, "the touch listener's sender")
    touches[#touches + 1] = event
end)

---------------------------------------------------------------------------
-- Events are logged with the frame they came in, counted by the scheduler
-- below, and an order number shared by the armature's two callbacks.
local frame, order = 0, 0
local function logged(log, text)
    order = order + 1
    log[#log + 1] = {text = text, frame = frame, order = order}
end

-- The events of a log up to frame LAST against WANT, a list of {text, t}:
-- in that order, each in the frame of its time t (in frames of 0.016 s,
-- counted from the first update; one frame either way, for where the
-- counter stands against the node's update).
local function timed(log, want, last, what)
    local got, wanted = {}, {}
    for _, e in ipairs(log) do
        if e.frame <= last then got[#got + 1] = e end
    end
    for _, w in ipairs(want) do
        if math.ceil(w[2] - 1e-6) <= last then wanted[#wanted + 1] = w end
    end
    local texts, wantTexts = {}, {}
    for i, e in ipairs(got) do texts[i] = e.text end
    for i, w in ipairs(wanted) do wantTexts[i] = w[1] end
    check.eq(table.concat(texts, " | "), table.concat(wantTexts, " | "), what)
    for i, w in ipairs(wanted) do
        local e = got[i]
        local at = math.ceil(w[2] - 1e-6)
        check.truthy(e and math.abs(e.frame - at) <= 1,
            what .. ": " .. w[1] .. " at frame " .. (e and e.frame or "none") .. ", expected " .. at)
    end
end

---------------------------------------------------------------------------
-- The armature.
local ARMATURE_DIR = "tests/fixtures/studio/armature/"
ccs.ArmatureDataManager:getInstance():addArmatureFileInfo(ARMATURE_DIR .. "hero.ExportJson")
local armature = ccs.Armature:create("hero")
check.eq(tolua.type(armature), "ccs.Armature", "the armature")
armature:setPosition(360, 235)
scene:addChild(armature)
local moves, keys = {}, {}
local animation = armature:getAnimation()
animation:setMovementEventCallFunc(function(arm, kind, id)
    check.eq(rawequal(arm, armature), true, "the movement event's armature")
    logged(moves, kind .. " " .. id)
end)
animation:setFrameEventCallFunc(function(bone, name, origin, current)
    check.eq(tolua.type(bone), "ccs.Bone", "the frame event's bone")
    check.truthy(rawequal(armature:getBone(bone:getName()), bone), "the frame event's bone is the armature's")
    logged(keys, bone:getName() .. " " .. name .. " " .. origin)
end)
animation:play("walk")

---------------------------------------------------------------------------
-- The skeleton.
local SPINE_DIR = "tests/fixtures/spine/"
local hero = sp.SkeletonAnimation:create(SPINE_DIR .. "hero.json", SPINE_DIR .. "hero.atlas")
check.eq(tolua.type(hero), "sp.SkeletonAnimation", "the skeleton")
hero:setPosition(300, 40)
hero:setScale(2)
scene:addChild(hero)
local spine, spineOn = {}, true
local function onSpine(e)
    if not spineOn then return end
    local line = e.type .. " " .. e.trackIndex .. " " .. e.animation
    if e.eventData then line = line .. " " .. e.eventData.name .. " " .. e.eventData.stringValue end
    logged(spine, line)
end
for kind = 0, 3 do hero:registerSpineEventHandler(onSpine, kind) end
hero:setAnimation(0, "walk", true)

---------------------------------------------------------------------------
local LAST = 64 -- the last frame whose events are compared
local steps = {
    [20] = function()
        check.eq(table.concat(taps, " "), "play press:1 press:32", "the taps on the builder item and button")
        check.eq(table.concat(touches, " "), "0 2", "the tap on the UI file's button: began, ended")
        manager:runAnimationsForSequenceNamed("slide")
        check.eq(manager:getRunningSequenceName(), "slide", "the builder timeline runs")
    end,
    [70] = function()
        check.eq(outlets.box:getPositionX(), 240, "the builder box at the timeline's end")
        check.eq(slid, 1, "the builder callback keyframe's Lua action ran once")

        -- The armature's clock runs 60 data frames a second, 0.96 a frame.
        -- "walk" blends in over 6 frames (0: start), then loops every 20
        -- (2: loop complete). The body's "step" sits on its keyframes 0 and
        -- 10 of each pass; the hand's "hit" on its keyframe 10, its bone
        -- delayed by one whole pass.
        local F = 0.96
        local wantMoves, wantBody, wantHand = {{"0 walk", 6 / F}}, {}, {}
        for pass = 0, 3 do
            local t = 6 + 20 * pass
            if pass > 0 then wantMoves[#wantMoves + 1] = {"2 walk", t / F} end
            wantBody[#wantBody + 1] = {"body step 0", t / F}
            wantBody[#wantBody + 1] = {"body step 10", (t + 10) / F}
            if pass > 0 then wantHand[#wantHand + 1] = {"hand hit 10", (t + 10) / F} end
        end
        timed(moves, wantMoves, LAST, "the armature's movement events")
        local body, hand = {}, {}
        for _, e in ipairs(keys) do
            table.insert(e.text:find("^body") and body or hand, e)
        end
        timed(body, wantBody, LAST, "the body's frame events")
        timed(hand, wantHand, LAST, "the hand's frame events")
        -- The update that starts the movement also passes the body's
        -- keyframe 0: its frame event comes first.
        check.truthy(body[1] and moves[1] and body[1].frame == moves[1].frame and body[1].order < moves[1].order,
            "the frame event before the movement event of one update")

        -- The skeleton's "walk": a second long, "step" at 0.25 s ("left")
        -- and 0.75 s ("right"), then a completed loop.
        local S = 0.016
        timed(spine, {{"start 0 walk", 0}, {"event 0 walk step left", 0.25 / S},
                      {"event 0 walk step right", 0.75 / S}, {"complete 0 walk", 1 / S}}, LAST,
              "the skeleton's events")
        -- The picture shows the skeleton in its setup pose.
        spineOn = false
        hero:clearTracks()
        hero:setToSetupPose()
    end,
}
local entry
entry = director:getScheduler():scheduleScriptFunc(function()
    frame = frame + 1
    if steps[frame] then steps[frame]() end
    if frame == 80 then
        director:getScheduler():unscheduleScriptEntry(entry)
        check.finish()
    end
end, 0, false)
check.captureAt(76, "showcase")

director:runWithScene(scene)
