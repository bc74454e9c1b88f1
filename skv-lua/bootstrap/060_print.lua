-- Section 6: print, the minimal chat frame and the console mirror of chat frames.
do
  function print(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
    __host_wow_print(table.concat(parts, " "))
  end

  if not __SKV_BLIZZARD_UI then
    local chatFrame = {}
    function chatFrame.AddMessage(self, msg)
      __host_wow_print(tostring(msg))
    end
    DEFAULT_CHAT_FRAME = chatFrame
    ChatFrame1 = chatFrame
  end

  local mirrored = setmetatable({}, { __mode = "k" })
  local paused = false
  function __SKV_MirrorChatFrame(frame)
    if type(frame) ~= "table" or mirrored[frame] or type(frame.AddMessage) ~= "function" then return end
    mirrored[frame] = true
    local addMessage = frame.AddMessage
    frame.AddMessage = function(self, text, ...)
      addMessage(self, text, ...)
      if not paused and text ~= nil then __host_wow_print(tostring(text)) end
    end
  end

  -- The application's own notices show in the game chat without coming back
  -- to the console through the mirror.
  function __SKV_ChatNotice(text, r, g, b)
    if not __SKV_BLIZZARD_UI then return false end
    local frame = rawget(_G, "DEFAULT_CHAT_FRAME")
    if type(frame) ~= "table" or type(frame.AddMessage) ~= "function" then return false end
    paused = true
    pcall(frame.AddMessage, frame, text, r, g, b)
    paused = false
    return true
  end
end
