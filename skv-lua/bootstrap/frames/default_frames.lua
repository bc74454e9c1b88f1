-- Section 12, last: the frames every addon expects, and the queries through
-- which the host reads the frame model without walking all of it. Made after
-- every method family is defined, since a type's method table is merged on
-- its first use.
do
  local width, height, scale = __host_display()
  -- The two roots are the engine's own, made by no file an addon author
  -- could open; the game's UI, when it loads, declares them again and
  -- names its file in their place (frames/xml.lua).
  UIParent = CreateFrame("Frame", "UIParent")
  UIParent._source = "Engine"
  UIParent._width, UIParent._height, UIParent._scale = width or 0, height or 0, scale or 1
  changedFrames[UIParent] = true
  -- The world is drawn behind every frame of the interface, in the
  -- stratum no other frame is given: a frame that fills the screen and
  -- draws nothing would otherwise stand in front of every BACKGROUND and
  -- LOW frame, for the mouse and the inspector's pick alike.
  WorldFrame = CreateFrame("Frame", "WorldFrame")
  WorldFrame._strata = "WORLD"
  WorldFrame._source = "Engine"
  WorldFrame:SetAllPoints(UIParent)

  if not __SKV_BLIZZARD_UI then
    PlayerFrame = CreateFrame("Button", "PlayerFrame", UIParent)
    PlayerFrame._protected = true
    PlayerFrame:SetSize(210, 92)
    PlayerFrame:SetPoint("TOPLEFT", UIParent, "TOPLEFT", 16, -16)
    TargetFrame = CreateFrame("Button", "TargetFrame", UIParent)
    TargetFrame._protected = true
    TargetFrame:SetSize(224, 92)
    TargetFrame:SetPoint("LEFT", PlayerFrame, "RIGHT", 16, 0)
    MinimapCluster = CreateFrame("Minimap", "MinimapCluster", UIParent)
    MinimapCluster:SetSize(140, 140)
    MinimapCluster:SetPoint("TOPRIGHT", UIParent, "TOPRIGHT", -16, -16)
    MinimapCluster:SetFrameStrata("LOW")
    -- The strip over the map that the cluster's XML names and its parts
    -- (the calendar button, the difficulty flag) anchor to.
    MinimapCluster.BorderTop = CreateFrame("Frame", nil, MinimapCluster)
    MinimapCluster.BorderTop:SetSize(175, 16)
    MinimapCluster.BorderTop:SetPoint("TOP", MinimapCluster, "TOP", 15, -4)
    -- The tracking menu's button left of the strip, hidden until the map
    -- shows it, as its XML has it: UI addons restyle it.
    local tracking = CreateFrame("Frame", nil, MinimapCluster)
    tracking:SetSize(17, 17)
    tracking:SetPoint("RIGHT", MinimapCluster.BorderTop, "LEFT", -2, 0)
    tracking:Hide()
    tracking.Background = tracking:CreateTexture(nil, "BACKGROUND")
    tracking.Background:SetAllPoints(tracking)
    tracking.Button = CreateFrame("Button", nil, tracking)
    tracking.Button:SetSize(13, 14)
    tracking.Button:SetPoint("CENTER", tracking, "CENTER", 0, 0)
    MinimapCluster.Tracking = tracking
    -- Minimap-button libraries anchor their buttons to the map itself.
    Minimap = CreateFrame("Minimap", "Minimap", MinimapCluster)
    Minimap:SetAllPoints(MinimapCluster)
    -- The default chat window, a message frame of the game's name that keeps
    -- its history as any does. Its lines also go to the console, from which
    -- the game screen draws them in its place, so it lays out none itself.
    ChatFrame1 = CreateFrame("ScrollingMessageFrame", "ChatFrame1", UIParent)
    ChatFrame1:SetSize(440, 165)
    ChatFrame1:SetPoint("BOTTOMLEFT", UIParent, "BOTTOMLEFT", 16, 16)
    ChatFrame1:SetFrameStrata("LOW")
    ChatFrame1._linesOnConsole = true
    -- The type's own AddMessage: the frame is made before the message
    -- frame types, which give it their methods later, so it is looked up at
    -- the first call that finds the type's own (not its documented stub)
    -- and kept, since addons print through this frame in loops.
    -- The console gets its lines through the mirror every default chat
    -- frame has, so that an addon that sets it as DEFAULT_CHAT_FRAME again
    -- doesn't echo them twice.
    local typeAddMessage
    function ChatFrame1.AddMessage(self, msg, ...)
      local add = typeAddMessage
      if add == nil then
        local methods = __SKV_TypeMetatable("ScrollingMessageFrame").__index
        add = rawget(methods, "AddMessage")
        typeAddMessage = add
        if add == nil then add = methods.AddMessage end
      end
      add(self, msg, ...)
    end
    __SKV_MirrorChatFrame(ChatFrame1)
    DEFAULT_CHAT_FRAME = ChatFrame1
  end

  __SKV_FRAME_MODEL.createDefaultTooltips()
  for _, name in ipairs({ "UIParent", "WorldFrame", "PlayerFrame", "TargetFrame", "MinimapCluster", "ChatFrame1",
    "GameTooltip", "ItemRefTooltip" }) do
    local object = rawget(_G, name)
    if type(object) == "table" then table.insert(__SKV_FRAME_MODEL.defaultObjects, object) end
  end

  function SetUIVisibility(visible)
    local parent = rawget(_G, "UIParent")
    if type(parent) ~= "table" then return end
    if visible then parent:Show() else parent:Hide() end
  end

  -- The host asks for the set at every drawn frame and reads it at once:
  -- one list is refilled in place, so no garbage of thousands of entries
  -- is left behind each time. With `kept` the host takes the list of the
  -- last walk as it is: it knows that no frame moved in or out of it.
  local syncSet = {}
  function __SKV_VisibleSyncSet(kept)
    if not kept then __host_visible_set(__SKV_ROOT_FRAMES, syncSet) end
    return syncSet
  end

  function __SKV_FrameDetailSyncSet(id)
    local frame = __SKV_FRAMES_BY_ID[id]
    if type(frame) ~= "table" then return nil end
    local set, seen, head = { frame }, { [frame] = true }, 1
    local function add(object)
      if type(object) == "table" and not seen[object] then
        seen[object] = true
        set[#set + 1] = object
      end
    end
    while head <= #set do
      local object = set[head]
      head = head + 1
      add(rawget(object, "_parentFrame"))
      local points = rawget(object, "_points")
      if type(points) == "table" then
        for _, anchor in ipairs(points) do
          if type(anchor) == "table" and type(anchor[2]) == "string" then
            add(__SKV_FRAME_MODEL.frameByIdOrName(anchor[2]))
          end
        end
      end
    end
    local children = {}
    for _, child in ipairs(rawget(frame, "_children") or {}) do
      local childId = rawget(child, "_dagId")
      if type(childId) == "string" and childId ~= "" then
        children[#children + 1] = { childId, rawget(child, "_type"), rawget(child, "_shown") ~= false }
      end
    end
    return set, children
  end

  function __SKV_FrameIdsMatching(lowerText)
    local text = tostring(lowerText or "")
    local found = {}
    for _, object in ipairs(__SKV_FRAMES) do
      local id = rawget(object, "_dagId")
      if type(id) == "string" and string.find(string.lower(id), text, 1, true) then
        found[#found + 1] = { id, rawget(object, "_addon") }
      end
    end
    return found
  end

  -- The frame inspector's edit of one frame: size, scale, strata, level,
  -- visibility, and the offset of its first anchor (a centred anchor when
  -- it has none).
  function __SKV_ApplyInspectorEdit(id, width, height, scale, strata, level, shown, x, y)
    for _, f in ipairs(__SKV_FRAMES) do
      if f._dagId == id then
        f._width = width; f._height = height; f._scale = scale; f._strata = strata; f._level = level; f._shown = shown
        __SKV_FRAME_SHOWN_MOVES.count = __SKV_FRAME_SHOWN_MOVES.count + 1
        changedFrames[f] = true
        if #f._points == 0 then
          f:SetPoint("CENTER", f._parent or "UIParent", "CENTER", x, y)
        else
          f._points[1][4] = x; f._points[1][5] = y
        end
      end
    end
  end

  -- The objects a load made (those created after the first createdBefore)
  -- and the older ones that name its addon, in creation order.
  function __SKV_FramesOfLoad(addon, createdBefore)
    createdBefore = tonumber(createdBefore) or 0
    local list = {}
    local frames = __SKV_FRAMES
    local model = __SKV_FRAME_MODEL
    if type(addon) ~= "string" or not model.developerAddon[addon] then
      for i = 1, #frames do
        local object = frames[i]
        if i > createdBefore or rawget(object, "_addon") == addon then list[#list + 1] = object end
      end
      return list
    end
    local own = model.objectsOfAddon[addon]
    if own ~= nil then
      for i = 1, #own do
        local object = own[i]
        if rawget(object, "_creationIndex") >= createdBefore then break end
        list[#list + 1] = object
      end
    end
    for i = math.max(createdBefore, 0) + 1, #frames do list[#list + 1] = frames[i] end
    return list
  end
end
