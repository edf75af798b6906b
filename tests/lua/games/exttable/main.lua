-- A table view whose data source is Lua: 100 cells of random heights
-- (cases.lua, made by make_cases.py). At 50 content offsets, in both fill
-- orders, the cells shown and where they lie equal the Python model's
-- (bisect over numpy's cumulative sums). Then a grown count, a sprite
-- given as a cell and a replaced user object, each with its log line, and
-- a tap and a drag on the cells (input.txt). A captured frame of the
-- table is compared with the blocks laid out in pictures.py.
local check = require "check"
local data = require "cases"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()

local heights = {}
for i, h in ipairs(data.heights) do heights[i] = h end
local count = #heights
local made, asked = 0, {}
local spriteAt = nil -- an index whose cell handler answers with a sprite

local tv = cc.TableView:create({width = data.viewWidth, height = data.viewHeight})
tv:setPosition(20, 40)
scene:addChild(tv)
tv:setDelegate()
tv:registerScriptHandler(function(t, i) return heights[i + 1] or 0, data.viewWidth end, 6)
-- Each cell is a colour block the height of its cell, its colour from its
-- index (pictures.py draws the same).
local function colourOf(i)
    return {r = (i * 53) % 256, g = (i * 97) % 256, b = 255 - (i * 29) % 256, a = 255}
end
tv:registerScriptHandler(function(t, i)
    asked[#asked + 1] = i
    if i == spriteAt then return cc.Sprite:create() end
    local cell = t:dequeueCell()
    if not cell then
        cell = cc.TableViewCell:new()
        local block = cc.LayerColor:create(colourOf(0), 1, 1)
        block:setTag(1)
        cell:addChild(block)
        made = made + 1
    end
    local block = cell:getChildByTag(1)
    local c = colourOf(i)
    block:setColor({r = c.r, g = c.g, b = c.b})
    block:setContentSize({width = data.viewWidth, height = heights[i + 1]})
    return cell
end, 7)
tv:registerScriptHandler(function() return count end, 8)
local events = {}
for n, name in pairs({[2] = "tapped", [3] = "pressed", [4] = "unpressed"}) do
    tv:registerScriptHandler(function(t, cell)
        check.eq(t, tv, name .. " gets the table")
        events[#events + 1] = name .. ":" .. cell:getIdx()
    end, n)
end
tv:reloadData()
check.eq(tolua.type(tv), "cc.TableView", "the factory's table")

-- The shown cells: the container's children, by index.
local function shown()
    local byIndex, indices = {}, {}
    for _, child in ipairs(tv:getContainer():getChildren()) do
        check.eq(tolua.type(child), "cc.TableViewCell", "only cells in the container")
        byIndex[child:getIdx()] = child
        indices[#indices + 1] = child:getIdx()
    end
    table.sort(indices)
    return byIndex, indices
end

local function checkCase(c)
    local byIndex, indices = shown()
    local what = (c.topDown and "top-down" or "bottom-up") .. " at " .. c.offset
    check.eq(#indices, c.last - c.first + 1, what .. ": number of cells shown")
    check.eq(indices[1], c.first, what .. ": first cell")
    check.eq(indices[#indices], c.last, what .. ": last cell")
    for k, y in ipairs(c.ys) do
        local cell = byIndex[c.first + k - 1]
        check.eq(cell and cell:getPositionY(), y, what .. ": y of cell " .. (c.first + k - 1))
        check.eq(cell and cell:getPositionX(), 0, what .. ": x of cell " .. (c.first + k - 1))
    end
    for _, i in ipairs(indices) do
        check.eq(tv:cellAtIndex(i) ~= nil, true, what .. ": cellAtIndex " .. i)
    end
end

-- The fill orders in turn, each over all offsets: the cells that scroll
-- out are reused for the ones that scroll in.
for _, topDown in ipairs({false, true}) do
    tv:setVerticalFillOrder(topDown and 0 or 1)
    tv:reloadData()
    for _, c in ipairs(data.cases) do
        if c.topDown == topDown then
            tv:setContentOffset({x = 0, y = c.offset})
            checkCase(c)
        end
    end
end
local total = 0
for _, h in ipairs(heights) do total = total + h end
check.eq(tv:getContainer():getContentSize().height, data.total, "the content height is the sum of the heights")
check.eq(total, data.total, "the heights as Python summed them")
check.eq(made < 40, true, "cells are reused (" .. made .. " made)")

-- A grown count: twenty more cells of 25 after a reload.
for i = 1, 20 do heights[#heights + 1] = 25 end
count = #heights
tv:reloadData()
release_print("EXT LOG grown count: " .. count .. " cells, content height " .. tv:getContainer():getContentSize().height)
check.eq(tv:getContainer():getContentSize().height, data.total + 500, "the grown content height")
tv:setVerticalFillOrder(0)
tv:reloadData()
tv:setContentOffset({x = 0, y = 0})
local _, atEnd = shown()
check.eq(atEnd[#atEnd], count - 1, "the last of the grown cells is shown at the end")

-- A count grown without a reload: the table keeps to the cells it laid out.
count = #heights + 30
tv:setContentOffset({x = 0, y = 5})
tv:setContentOffset({x = 0, y = 0})
local _, unreloaded = shown()
release_print("EXT LOG count grown to " .. count .. " without a reload: the last cell shown is " .. unreloaded[#unreloaded])
check.eq(unreloaded[#unreloaded], #heights - 1, "no cell past the last reload's count")
-- A count beyond 2^24 is refused (the table logs it) and shows nothing.
count = 2 ^ 24 + 1
tv:reloadData()
local _, refused = shown()
release_print("EXT LOG count " .. count .. ": " .. #refused .. " cells shown")
check.eq(#refused, 0, "a refused count shows no cells")
count = #heights

-- A sprite given as a cell counts as no cell: nothing is added for it.
tv:setVerticalFillOrder(1)
tv:reloadData()
tv:setContentOffset({x = 0, y = 0})
local _, before = shown()
spriteAt = before[1]
tv:updateCellAtIndex(spriteAt)
local byIndex, after = shown()
release_print("EXT LOG sprite as cell " .. spriteAt .. ": " .. #after .. " cells shown, was " .. #before)
check.eq(byIndex[spriteAt], nil, "no cell where the handler gave a sprite")
check.eq(#after, #before - 1, "the other cells stay")
spriteAt = nil
tv:reloadData()

-- The table keeps its Lua delegate and data source when the script
-- replaces its user object (nothing of them lives there).
tv:setUserObject(cc.Node:create())
-- The frame after the touches' set-up below (bottom-up, offset 0, all 120
-- cells): pictures.py lays the blocks out by the same bisect model.
check.captureAt(6, "table")
local replaced = false
local entry
local frame = 0
entry = director:getScheduler():scheduleScriptFunc(function()
    frame = frame + 1
    if frame == 2 and not replaced then
        -- The replaced object and anything only it held are gone by now.
        replaced = true
        asked = {}
        tv:reloadData()
        tv:setContentOffset({x = 0, y = -100})
        release_print("EXT LOG setUserObject: after the pool cleared, the data source was asked for " .. #asked .. " cells")
        check.eq(#asked > 0, true, "the data source answers after setUserObject")
        -- For the touches: bottom-up, index 0 at the bottom of the content.
        tv:setVerticalFillOrder(1)
        tv:reloadData()
        tv:setContentOffset({x = 0, y = 0})
        events = {}
    elseif frame == 20 then
        -- input.txt: a tap at view y 60 (20 points into the table), then a
        -- drag over the same cell past the move threshold.
        local y, i = 20, 0
        while y >= heights[i + 1] do y = y - heights[i + 1]; i = i + 1 end
        check.eq(table.concat(events, " "),
            "pressed:" .. i .. " unpressed:" .. i .. " tapped:" .. i .. " pressed:" .. i .. " unpressed:" .. i,
            "a tap, then a drag, on cell " .. i)
        director:getScheduler():unscheduleScriptEntry(entry)
        check.finish()
    end
end, 0, false)

director:runWithScene(scene)
