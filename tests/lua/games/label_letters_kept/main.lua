-- Letter sprites a script keeps past their label: a TrueType label's letter
-- and two bitmap-font letters (one from each of the font's two pages) are
-- retained, their labels leave the scene and are freed, and the letters are
-- changed through every setter that used to reach the label's freed quad
-- list, then shown in the scene on their own with their glyph's texture and
-- rectangle.
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()

local ttf = cc.Label:createWithTTF("Kept", "tests/fixtures/fonts/DejaVuSans.ttf", 24)
ttf:setPosition(120, 200)
scene:addChild(ttf)
-- In dejavu16, "t" and "u" are on page 1 and "M" on page 0.
local bm = cc.Label:createWithBMFont("tests/fixtures/bmfont/dejavu16.fnt", "Mut")
bm:setPosition(120, 100)
scene:addChild(bm)

local kept = {}
local function keep(label, index, name)
    local letter = label:getLetter(index)
    check.eq(tolua.type(letter), "cc.Sprite", name .. " is a sprite")
    check.truthy(letter:getBatchNode() ~= nil, name .. " drives a quad of its label")
    letter:retain()
    local r = letter:getTextureRect()
    kept[#kept + 1] = {letter = letter, name = name, texture = letter:getTexture(), rect = {r.x, r.y, r.width, r.height}}
end

local steps = {
    [2] = function()
        keep(ttf, 2, "the TrueType letter")
        keep(bm, 0, "the page-0 letter")
        keep(bm, 2, "the page-1 letter")
        check.truthy(kept[2].texture ~= kept[3].texture, "the bitmap letters come from two pages")
    end,
    [3] = function()
        ttf:removeFromParent()
        bm:removeFromParent()
        ttf, bm = nil, nil
        collectgarbage()
    end,
    [4] = function()
        for i, k in ipairs(kept) do
            local s = k.letter
            s:setOpacity(190)
            check.eq(s:getParent(), nil, k.name .. " has no parent")
            check.eq(s:getBatchNode(), nil, k.name .. " has left the batch")
            check.eq(s:getTextureAtlas(), nil, k.name .. " has no quad list")
            s:setColor({r = 255, g = 200, b = 40})
            s:setPosition(60 + 80 * i, 160)
            s:setScale(2)
            s:setRotation(10)
            s:setFlippedX(true)
            s:setFlippedX(false)
            s:setVisible(true)
            s:setLocalZOrder(3)
            s:setOpacityModifyRGB(false)
            check.eq(s:getOpacity(), 190, k.name .. " takes an opacity")
            check.eq(rawequal(s:getTexture(), k.texture), true, k.name .. " keeps its glyph's page")
            local r = s:getTextureRect()
            check.eq(table.concat({r.x, r.y, r.width, r.height}, " "), table.concat(k.rect, " "),
                     k.name .. " keeps its glyph's rectangle")
            scene:addChild(s)
            s:release()
        end
    end,
    [8] = function()
        for _, k in ipairs(kept) do
            check.eq(rawequal(k.letter:getParent(), scene), true, k.name .. " stays in the scene")
            k.letter:setColor({r = 10, g = 20, b = 30})
            k.letter:removeFromParent()
        end
    end,
}

check.steps(steps, 10)
director:runWithScene(scene)
