-- Placeholder entry script until the demo game exists: reports script
-- errors; the shell shows an empty scene.
function __G__TRACKBACK__(msg)
    release_print("LUA ERROR: " .. tostring(msg) .. "\n" .. debug.traceback())
    return msg
end

release_print("corvid: main.lua running")
