-- The network module in the shipped program: LuaSocket required from the
-- packed game (a loopback pair within the game), and cc.XMLHttpRequest
-- served by a small HTTP server the game runs with LuaSocket, one step a
-- frame. The request's handler runs on the main thread, between frames.
local check = require "check"

local socket = require "socket"
check.eq(type(socket.gettime()), "number", "socket core loaded")

-- A loopback pair: the listener answers the client's line.
local listener = assert(socket.bind("127.0.0.1", 0))
local _, port = listener:getsockname()
local client = assert(socket.connect("127.0.0.1", port))
local peer = assert(listener:accept())
client:settimeout(2)
peer:settimeout(2)
client:send("ping\n")
check.eq(peer:receive("*l"), "ping", "the listener hears the client")
peer:send("pong\n")
check.eq(client:receive("*l"), "pong", "the client hears the answer")
client:close()
peer:close()

-- The game's HTTP server: accepts without waiting, answers one request a
-- frame.
listener:settimeout(0)
local served = 0
local function serveStep()
    local conn = listener:accept()
    if not conn then return end
    conn:settimeout(2)
    local first = conn:receive("*l")
    repeat local line = conn:receive("*l") until not line or line == ""
    served = served + 1
    local body = "hello " .. tostring(first and first:match("^GET (%S+)"))
    conn:send("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Served: " .. served ..
              "\r\nContent-Length: " .. #body .. "\r\nConnection: close\r\n\r\n" .. body)
    conn:close()
end

local handled, finished = 0, false
local xhr = cc.XMLHttpRequest:new()
xhr:open("GET", "http://127.0.0.1:" .. port .. "/greeting")
xhr:setRequestHeader("X-Game", "corvid")
xhr:registerScriptHandler(function(arg)
    handled = handled + 1
    check.eq(arg, "", "the handler gets the empty string")
    check.eq(xhr.readyState, 4, "done")
    check.eq(xhr.status, 200, "status")
    check.eq(xhr.statusText, "200 OK\r", "status text with its carriage return")
    check.eq(xhr.responseText, "hello /greeting", "body")
    check.eq(xhr:getResponseHeader("X-Served"), " 1\r", "header as received")
end)
xhr:send()
check.eq(xhr.readyState, 1, "opened and pending")

local director = cc.Director:getInstance()
local entry
entry = director:getScheduler():scheduleScriptFunc(function()
    serveStep()
    if handled == 0 then
        socket.sleep(0.005) -- let the transfer's thread run
        return
    end
    if finished then return end
    finished = true
    director:getScheduler():unscheduleScriptEntry(entry)
    check.eq(handled, 1, "one handler call")
    check.eq(served, 1, "one request served")
    listener:close()
    check.finish()
end, 0, false)

local scene = cc.Scene:create()
director:runWithScene(scene)
