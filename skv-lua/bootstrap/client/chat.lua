-- Client UI services: chat windows and chat type colours over the World's
-- chat store, the login-time chat events, the echo of sent chat, and the
-- answers of a client without a chat server.
do
  local ui = __SKV_CLIENT_UI
  local callHost, warn, byteOf = ui.callHost, ui.warn, ui.byteOf

  -- Read once per Lua state; the store outlives the state.
  local settings = callHost("__host_chat_settings") or { colors = {}, windows = {}, loaded = false }
  local windows, colors = {}, {}
  for _, window in ipairs(settings.windows or {}) do windows[window.id] = window end
  for _, color in ipairs(settings.colors or {}) do colors[string.upper(color.chat_type)] = color end
  local typeIndices, nextTypeIndex = {}, 1
  local lineID = 0

  local function windowOf(id)
    id = tonumber(id)
    if id == nil or id < 1 or id ~= math.floor(id) then return nil end
    local window = windows[id]
    if window then return window end
    local first = id == 1 and not settings.loaded
    window = { id = id, name = "", font_size = 0, color = { 0, 0, 0, 0 }, locked = first, uninteractable = false,
      docked = first and 1 or 0, shown = first, messages = {}, channels = {}, zone_channels = 0 }
    windows[id] = window
    return window
  end

  local function store(window) callHost("__host_chat_window_store", window) end
  local function setter(fn)
    return function(id, ...)
      local window = windowOf(id)
      if not window then return end
      fn(window, ...)
      store(window)
    end
  end
  local function floorOr0(v)
    v = tonumber(v)
    return v and math.floor(v) or 0
  end

  function GetChatWindowInfo(id)
    local w = windowOf(id)
    if not w then return nil end
    local docked = w.docked
    if docked == 0 then docked = nil end
    return w.name, w.font_size, w.color[1] / 255, w.color[2] / 255, w.color[3] / 255, w.color[4] / 255, w.shown,
      w.locked, docked, w.uninteractable
  end
  function GetChatWindowMessages(id)
    local w = windowOf(id)
    if not w then return end
    return unpack(w.messages)
  end
  function GetChatWindowChannels(id)
    local w = windowOf(id)
    if not w then return end
    local out = {}
    for _, name in ipairs(w.channels) do
      out[#out + 1] = name
      out[#out + 1] = 0
    end
    return unpack(out)
  end
  function GetChatWindowSavedPosition(id)
    local w = windowOf(id)
    local p = w and w.saved_position
    if not p then return nil end
    return p[1], p[2], p[3]
  end
  function GetChatWindowSavedDimensions(id)
    local w = windowOf(id)
    local d = w and w.saved_dimensions
    if not d then return nil end
    return d[1], d[2]
  end

  SetChatWindowName = setter(function(w, name) w.name = name == nil and "" or tostring(name) end)
  SetChatWindowSize = setter(function(w, size) w.font_size = floorOr0(size) end)
  SetChatWindowColor = setter(function(w, r, g, b) w.color = { byteOf(r), byteOf(g), byteOf(b), w.color[4] } end)
  SetChatWindowAlpha = setter(function(w, a) w.color = { w.color[1], w.color[2], w.color[3], byteOf(a) } end)
  SetChatWindowLocked = setter(function(w, flag) w.locked = flag and true or false end)
  SetChatWindowUninteractable = setter(function(w, flag) w.uninteractable = flag and true or false end)
  SetChatWindowShown = setter(function(w, flag) w.shown = flag and true or false end)
  SetChatWindowDocked = setter(function(w, index) w.docked = floorOr0(index) end)
  SetChatWindowSavedPosition = setter(function(w, point, x, y)
    w.saved_position = { point == nil and "TOPLEFT" or tostring(point), tonumber(x) or 0, tonumber(y) or 0 }
  end)
  SetChatWindowSavedDimensions = setter(function(w, width, height)
    w.saved_dimensions = { tonumber(width) or 0, tonumber(height) or 0 }
  end)

  local function addName(field)
    return setter(function(w, name)
      name = tostring(name)
      if name == "" then return end
      local lower = string.lower(name)
      for _, existing in ipairs(w[field]) do
        if string.lower(existing) == lower then return end
      end
      w[field][#w[field] + 1] = name
    end)
  end
  local function removeName(field)
    return setter(function(w, name)
      local lower = string.lower(tostring(name))
      local kept = {}
      for _, existing in ipairs(w[field]) do
        if string.lower(existing) ~= lower then kept[#kept + 1] = existing end
      end
      w[field] = kept
    end)
  end
  AddChatWindowMessages = addName("messages")
  AddChatWindowChannel = addName("channels")
  RemoveChatWindowMessages = removeName("messages")
  RemoveChatWindowChannel = removeName("channels")

  function ResetChatWindows(...)
    warn("ResetChatWindows", "nothing (the client's default chat windows aren't known to SKV)", ...)
  end

  local function colorOf(chatType)
    local key = string.upper(chatType == nil and "" or tostring(chatType))
    local color = colors[key] or { chat_type = key, rgb = { 255, 255, 255 }, color_name_by_class = false }
    colors[key] = color
    return key, color
  end
  function ChangeChatColor(chatType, r, g, b)
    local key, color = colorOf(chatType)
    color.rgb = { byteOf(r), byteOf(g), byteOf(b) }
    callHost("__host_chat_color_store", color)
    __SKV_FireEvent("UPDATE_CHAT_COLOR", key, color.rgb[1] / 255, color.rgb[2] / 255, color.rgb[3] / 255)
  end
  function SetChatColorNameByClass(chatType, flag)
    local key, color = colorOf(chatType)
    color.color_name_by_class = flag and true or false
    callHost("__host_chat_color_store", color)
    __SKV_FireEvent("UPDATE_CHAT_COLOR_NAME_BY_CLASS", key, color.color_name_by_class)
  end

  function GetChatTypeIndex(chatType)
    local key = string.upper(chatType == nil and "" or tostring(chatType))
    local index = typeIndices[key]
    if not index then
      index = nextTypeIndex
      typeIndices[key] = index
      nextTypeIndex = nextTypeIndex + 1
    end
    return index
  end

  function __SKV_FireChatSettingsEvents()
    local names = {}
    for name in pairs(colors) do names[#names + 1] = name end
    table.sort(names)
    for _, name in ipairs(names) do
      local color = colors[name]
      __SKV_FireEvent("UPDATE_CHAT_COLOR", name, color.rgb[1] / 255, color.rgb[2] / 255, color.rgb[3] / 255)
      __SKV_FireEvent("UPDATE_CHAT_COLOR_NAME_BY_CLASS", name, color.color_name_by_class)
    end
    __SKV_FireEvent("UPDATE_CHAT_WINDOWS")
    __SKV_FireEvent("UPDATE_FLOATING_CHAT_WINDOWS")
  end

  function __SKV_SetLookingForGroupUIAvailable()
    local fn = rawget(_G, "SetLookingForGroupUIAvailable")
    if type(fn) == "function" then __SKV_SafeDispatchFor("Blizzard_LFGUtil", fn, true) end
  end

  local function senderGUID(sender)
    local lower = string.lower(sender)
    local name, realm = string.match(lower, "^([^%-]*)%-?(.*)$")
    realm = string.gsub(realm, "[%s%-]", "")
    local function matches(candidateName, candidateRealm)
      if type(candidateName) ~= "string" or string.lower(candidateName) ~= name then return false end
      return realm == "" or string.lower(tostring(candidateRealm or "")) == realm
    end
    if matches(UnitName("player"), GetNormalizedRealmName()) then return UnitGUID("player") end
    local world = rawget(_G, "__SKV_WORLD_STATE") or {}
    for _, fake in ipairs(type(world.fakePlayers) == "table" and world.fakePlayers or {}) do
      if matches(fake.name, fake.fullRealm) then return fake.guid or "" end
    end
    return ""
  end

  function __SKV_FireChatEvent(event, text, sender, guid)
    lineID = lineID + 1
    local line = lineID
    text = text == nil and "" or tostring(text)
    sender = sender == nil and "" or tostring(sender)
    if guid == nil then guid = sender ~= "" and senderGUID(sender) or "" end
    local displayType = Enum.DiscordDisplayNameType
    local discordInfo = { userID = 0, globalName = "", type = type(displayType) == "table" and displayType.Default or nil,
      lastOnlineGUID = "", lastOnlineName = "", hasAttachment = false, hasPoll = false, hasEmbed = false,
      hasSticker = false, hasEmoji = false, hasError = false, hasForwardedMessage = false, forwardedMessage = "",
      fromDiscord = false }
    __SKV_FireEvent(event, text, sender, "", "", "", "", 0, 0, "", 0, line, guid, 0, false, false, false, false,
      discordInfo)
  end

  local ECHO_EVENTS = { SAY = "CHAT_MSG_SAY", YELL = "CHAT_MSG_YELL", PARTY = "CHAT_MSG_PARTY", RAID = "CHAT_MSG_RAID",
    RAID_WARNING = "CHAT_MSG_RAID_WARNING", INSTANCE_CHAT = "CHAT_MSG_INSTANCE_CHAT", GUILD = "CHAT_MSG_GUILD",
    OFFICER = "CHAT_MSG_OFFICER", WHISPER = "CHAT_MSG_WHISPER_INFORM", EMOTE = "CHAT_MSG_EMOTE" }
  function SendChatMessage(message, chatType)
    chatType = string.upper(chatType == nil and "SAY" or tostring(chatType))
    local playerName = UnitName("player")
    local sender = tostring(playerName) .. "-" .. tostring(GetNormalizedRealmName())
    if not rawget(_G, "__SKV_BLIZZARD_UI") then
      callHost("__host_wow_print", "[" .. chatType .. "] [" .. tostring(playerName) .. "]: " .. tostring(message))
    end
    local event = ECHO_EVENTS[chatType]
    if event then __SKV_FireChatEvent(event, message, sender, UnitGUID("player")) end
  end

  function Ambiguate(fullName, context)
    fullName = tostring(fullName)
    local name, realm = string.match(fullName, "^([^%-]+)%-(.+)$")
    if not name then return fullName end
    if context == "short" or realm == GetNormalizedRealmName() then return name end
    return fullName
  end

  local chatInfo = rawget(_G, "C_ChatInfo") or {}
  C_ChatInfo = chatInfo
  chatInfo.SendChatMessage = SendChatMessage

  function chatInfo.ReplaceIconAndGroupExpressions(text, noIconReplacement)
    text = tostring(text)
    if noIconReplacement then return text end
    return (string.gsub(text, "{[Rr][Tt]([1-8])}", "|TInterface\\TargetingFrame\\UI-RaidTargetingIcon_%1:0|t"))
  end

  function chatInfo.GetChannelShortcutForChannelID(channelID)
    local shortcut = callHost("__host_chat_channel_shortcut", channelID)
    if shortcut ~= nil then return shortcut end
    warn("C_ChatInfo.GetChannelShortcutForChannelID", "\"\" (a channel the install doesn't have)", channelID)
    return ""
  end

  function chatInfo.IsTimerunningPlayer(guid)
    return guid ~= nil and guid == UnitGUID("player") and callHost("PlayerIsTimerunning") == true
  end

  local LEARNED = "(the languages the character learned; the companion addon records them)"
  function GetDefaultLanguage()
    local world = rawget(_G, "__SKV_WORLD_STATE") or {}
    local id, name = callHost("__host_race_base_language", world.playerRace or "", world.playerFaction or "")
    if id == nil then
      warn("GetDefaultLanguage", "nil (the install has no base language for the player's race and faction)")
      return nil
    end
    return name, id
  end

  function chatInfo.CanPlayerSpeakLanguage(languageID)
    local world = rawget(_G, "__SKV_WORLD_STATE") or {}
    local calls = world.characterCalls
    if type(calls) == "table" and calls.GetNumLanguages ~= nil then
      for i = 1, tonumber((GetNumLanguages())) or 0 do
        if select(2, GetLanguageByIndex(i)) == languageID then return true end
      end
      return false
    end
    local _, defaultID = GetDefaultLanguage()
    if defaultID ~= nil and defaultID == languageID then return true end
    warn("C_ChatInfo.CanPlayerSpeakLanguage", "false " .. LEARNED, languageID)
    return false
  end

  ui.defineRows({
    { "GetChannelList", n = 0 },
    { "GetChannelName", 0, nil, 0, false, n = 4 },
    { "GetNumDisplayChannels", 0 },
    { "GetChannelDisplayInfo", nil, n = 1 },
    { "C_ChatInfo.GetGeneralChannelLocalID", nil, n = 1 },
    { "C_ChatInfo.PerformEmote", false },
    { "C_ChatInfo.CancelEmote", n = 0 },
    { "C_ChatInfo.AreOutgoingAddonChatMessagesRestricted", false },
    { "C_ChatInfo.IsChatLineCensored", false },
    { "C_RecentAllies.IsRecentAllyByGUID", false },
    { "C_SocialRestrictions.CanReceiveChat", true },
    { "C_SocialRestrictions.IsSilenced", false },
    { "C_SocialRestrictions.IsSquelched", false },
    { "C_SocialRestrictions.IsMuted", false },
    { "C_SocialRestrictions.IsFriendsDisabled", false },
    { "GetAlternativeDefaultLanguage", nil, n = 1, warn = "nil (the character's; the companion addon records it)" },
    { "GetNumLanguages", 0, warn = "0 " .. LEARNED },
    { "GetLanguageByIndex", nil, n = 1, warn = "nil " .. LEARNED },
  })
end

-- RunScript(text): compiles the text and runs it; a compile error or an
-- error of the script goes to the error handler, never to the caller.
--
-- A slash command typed into the chat: the SlashCmdList handler with an alias
-- SLASH_<key><n> equal to the command in any letter case runs under the
-- current error handler. Answers the handler's key, or nil when none matches.
-- Blizzard's chat code moves the handlers it has read into a table behind
-- SlashCmdList's metatable, where they are looked for too.
-- The client runs /run and /script itself, so they work whatever Blizzard's
-- chat code defined (with its UI off, or with its strings missing, it defines
-- no alias for them); a handler with that alias still runs first. So do
-- /dump and /tinspect: with Blizzard's UI they load its debug tools on
-- demand as the client does; without it /dump shows the values as the
-- console's "=" does, and /tinspect says why it has nothing to show. For
-- these the answer is the key and true.
do
  -- The client's own commands keep the client's compiler and RunScript when
  -- an addon replaces the globals.
  local compile = loadstring
  local function runScript(text)
    __SKV_SafeDispatchFor(nil, function()
      local chunk, err = compile(text)
      if not chunk then error(err, 0) end
      chunk()
    end)
  end
  function RunScript(text)
    if type(text) ~= "string" then error("Usage: RunScript(\"script\")", 3) end
    runScript(text)
  end
  RunScript = __SKV_BASE.engineFunction(RunScript)
  -- The account's consent to the scripts that /run, /dump and /tinspect
  -- run, which Blizzard's chat code asks before each: a developer's client
  -- gave it long ago (the client keeps it with the account), so the warning
  -- that asks for it shows only after it was taken back.
  local dangerousScriptsAllowed = true
  function AreDangerousScriptsAllowed() return dangerousScriptsAllowed end
  function SetAllowDangerousScripts(allowed) dangerousScriptsAllowed = allowed and true or false end

  -- Every value an expression list gives, comma-separated; none is nil.
  local function shownValues(...)
    local n = select("#", ...)
    if n == 0 then return "nil" end
    local shown = {}
    for i = 1, n do shown[i] = __SKV_FormatValue((select(i, ...))) end
    return table.concat(shown, ", ")
  end
  -- Blizzard's debug tools, loaded on demand; the named function of them,
  -- or nil without Blizzard's UI or when they don't define it.
  local function debugTool(name)
    if not rawget(_G, "__SKV_BLIZZARD_UI") then return nil end
    local addOns = rawget(_G, "C_AddOns")
    if type(addOns) == "table" and type(addOns.LoadAddOn) == "function" then
      pcall(addOns.LoadAddOn, "Blizzard_DebugTools")
    end
    local fn = rawget(_G, name)
    return type(fn) == "function" and fn or nil
  end
  local function dump(text)
    local tool = debugTool("DevTools_DumpCommand")
    if tool then return __SKV_SafeDispatchFor(nil, tool, text) end
    __SKV_SafeDispatchFor(nil, function()
      local chunk, err = compile("return " .. text)
      if not chunk then error(err, 0) end
      print("/dump " .. text .. " => " .. shownValues(chunk()))
    end)
  end
  local function inspectTable(text)
    local tool = debugTool("DisplayTableInspectorWindow")
    if not tool then
      __host_wow_print("[System]: /tinspect shows Blizzard's table inspector, which is part of Blizzard's UI; "
        .. "with it off, '=' shows a value in the console.")
      return
    end
    __SKV_SafeDispatchFor(nil, function()
      local focused
      if text ~= "" then
        local chunk = compile("return " .. text)
        focused = chunk and chunk()
      end
      tool(type(focused) == "table" and focused or UIParent)
    end)
  end

  local clientCommands = { ["/run"] = "SCRIPT", ["/script"] = "SCRIPT", ["/dump"] = "DUMP",
    ["/tinspect"] = "TABLEINSPECT", ["/tableinspect"] = "TABLEINSPECT" }
  local clientRuns = { SCRIPT = runScript, DUMP = dump, TABLEINSPECT = inspectTable }

  local function handlerFor(list, command)
    for k, fn in pairs(list) do
      local i = 1
      while true do
        local alias = rawget(_G, "SLASH_" .. tostring(k) .. tostring(i))
        if alias == nil then break end
        if string.lower(alias) == command then return k, fn end
        i = i + 1
      end
    end
  end

  function __SKV_DispatchSlashCommand(command, arguments)
    local k, fn = handlerFor(SlashCmdList, command)
    if k == nil then
      local meta = getmetatable(SlashCmdList)
      local moved = type(meta) == "table" and rawget(meta, "__index")
      if type(moved) == "table" then k, fn = handlerFor(moved, command) end
    end
    if k ~= nil then
      xpcall(function() fn(arguments) end, geterrorhandler())
      return tostring(k)
    end
    local key = clientCommands[command]
    if key == nil then return nil end
    clientRuns[key](arguments)
    return key, true
  end
end
