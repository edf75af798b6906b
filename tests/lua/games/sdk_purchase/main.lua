-- The application's purchase and ad functions as a game sees them, with
-- the store stand-in's defaults (an empty catalogue) and no SDK server: the
-- five globals, a purchase before the product list (reported twice), the
-- product list that never comes, restores with nothing to restore, and
-- ShowAds with no video ready. Nothing may reach AdvertResultLua.
local check = require "check"

local calls = {}
function payresult(ok, id) calls[#calls + 1] = "pay " .. tostring(ok) .. " " .. tostring(id) end
function repayresult(ok, id) calls[#calls + 1] = "repay " .. tostring(ok) .. " " .. tostring(id) end
local rewards = 0
function AdvertResultLua(ok) rewards = rewards + 1 end

for _, name in ipairs({"onPay", "getPayList", "Restored", "ShowAds", "getVerson"}) do
    check.eq(type(_G[name]), "function", name .. " is a global function")
end
check.eq(getVerson(), "", "no version setting")

-- A text is required.
check.raises(function() onPay() end, "invalid arguments in function 'onPay'", "onPay without an identifier")
check.raises(function() onPay({}) end, "invalid arguments in function 'onPay'", "onPay with a table")

-- Before any product list: reported twice, and the list is asked for.
onPay("com.mivo.velmorandisko.250zs")
check.eq(table.concat(calls, ";"), "pay false fail;pay false fail", "purchase before the list")
calls = {}

getPayList()
Restored()
ShowAds(1)
ShowAds(2)
ShowAds()
ShowAds("x")

local director = cc.Director:getInstance()
local frames = 0
local entry
entry = director:getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if frames == 10 then
        -- The store knew none of the products: still no list, so a purchase
        -- fails twice again.
        onPay("com.mivo.velmorandisko.cldlb")
        check.eq(table.concat(calls, ";"), "pay false fail;pay false fail", "purchase with no product list")
    elseif frames == 20 then
        director:getScheduler():unscheduleScriptEntry(entry)
        check.eq(rewards, 0, "no reward without a video")
        check.finish()
    end
end, 0, false)
