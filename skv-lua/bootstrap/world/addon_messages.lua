-- Addon messages: with no server they loop back to the player's own addons.
do
  local prefixes = {}
  C_ChatInfo = rawget(_G, "C_ChatInfo") or {}

  function C_ChatInfo.RegisterAddonMessagePrefix(prefix)
    prefixes[tostring(prefix)] = true
    return true
  end
  function C_ChatInfo.IsAddonMessagePrefixRegistered(prefix)
    return prefixes[tostring(prefix)] == true
  end
  function C_ChatInfo.GetRegisteredAddonMessagePrefixes()
    local list = {}
    for prefix in pairs(prefixes) do list[#list + 1] = prefix end
    table.sort(list)
    return list
  end

  local function playerFullName()
    local state = __SKV_WORLD_STATE
    local realm = string.gsub(tostring(state.realmName or ""), "[%s%-]", "")
    return tostring(state.playerName or "") .. "-" .. realm
  end

  function C_ChatInfo.SendAddonMessage(prefix, text, chatType, target)
    chatType = chatType or "RAID"
    local sender = playerFullName()
    local targetText = chatType == "WHISPER" and tostring(target or "") or ""
    __host_addon_message("Sent", tostring(prefix), tostring(text or ""), tostring(chatType), sender, targetText, nil)
    if prefixes[tostring(prefix)] then
      __SKV_FireEvent("CHAT_MSG_ADDON", prefix, text, chatType, sender)
    end
    return true
  end
  C_ChatInfo.SendAddonMessageLogged = C_ChatInfo.SendAddonMessage

  function __SKV_ReceiveAddonMessage(prefix, text, chatType, sender, target)
    prefix, text = tostring(prefix), tostring(text or "")
    local senderText, targetText = tostring(sender or ""), tostring(target or "")
    if not prefixes[prefix] then
      __host_addon_message("Dropped", prefix, text, tostring(chatType or ""), senderText, targetText,
        "prefix not registered")
      return false
    end
    __host_addon_message("Received", prefix, text, tostring(chatType or ""), senderText, targetText, nil)
    __SKV_FireEvent("CHAT_MSG_ADDON", prefix, text, chatType, sender, target or "")
    return true
  end
end
