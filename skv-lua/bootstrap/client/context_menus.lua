-- Client UI services: context menus of the Menu system, built as plain
-- frames. One frame per menu level, reused; rows are buttons made once per
-- index. A submenu opens after the pointer rests on its row, or at once on
-- a press.
do
  MenuResponse = rawget(_G, "MenuResponse") or { Open = 1, Refresh = 2, Close = 3, CloseAll = 4 }
  MenuInputContext = rawget(_G, "MenuInputContext") or { None = 1, MouseButton = 2, MouseWheel = 3 }

  local HOVER_DELAY = 0.33
  local function call(object, method, ...)
    local fn = type(object) == "table" and object[method]
    if type(fn) == "function" then return fn(object, ...) end
  end

  -- Descriptions and elements.
  local Description = {}
  local descriptionMeta = { __index = Description }
  local function newDescription(kind, text)
    return setmetatable({ kind = kind, text = text, enabled = true, elements = {} }, descriptionMeta)
  end
  local function add(self, element)
    self.elements[#self.elements + 1] = element
    return element
  end
  function Description:CreateButton(text, callback, data)
    local element = newDescription("button", text)
    element.responder, element.data = callback, data
    return add(self, element)
  end
  function Description:CreateTitle(text) return add(self, newDescription("title", text)) end
  function Description:CreateDivider() return add(self, newDescription("divider")) end
  function Description:CreateSpacer() return add(self, newDescription("spacer")) end
  local function selectable(kind)
    return function(self, text, isSelected, setSelected, data)
      local element = newDescription(kind, text)
      element.selected, element.responder, element.data = isSelected, setSelected, data
      if kind == "checkbox" then element.response = MenuResponse.Refresh end
      return add(self, element)
    end
  end
  Description.CreateCheckbox = selectable("checkbox")
  Description.CreateRadio = selectable("radio")
  function Description:HasElements() return #self.elements > 0 end
  function Description:EnumerateElementDescriptions()
    local i = 0
    return function()
      i = i + 1
      return self.elements[i]
    end
  end
  function Description:SetMinimumWidth(width) self.minimumWidth = width end
  function Description:SetTag() end
  function Description:SetScrollMode() end
  function Description:SetEnabled(value) self.enabled = value end
  function Description:IsEnabled()
    local value = self.enabled
    if type(value) == "function" then value = value(self) end
    return value ~= false
  end
  function Description:SetData(data) self.data = data end
  function Description:GetData() return self.data end
  function Description:SetResponse(response) self.response = response end
  function Description:SetResponder(fn) self.responder = fn end
  function Description:SetIsSelected(value) self.selected = value end
  function Description:IsSelected()
    local value = self.selected
    if type(value) == "function" then value = value(self.data) end
    return value and true or false
  end
  function Description:SetShouldRespondIfSubmenu(flag) self.respondIfSubmenu = flag end
  function Description:DeactivateSubmenu() self.submenuDeactivated = true end
  for _, name in ipairs({ "SetTooltip", "AddInitializer", "SetOnEnter", "SetOnLeave", "SetTitleAndTextTooltip" }) do
    Description[name] = function() end
  end
  local function opensSubmenu(element) return #element.elements > 0 and not element.submenuDeactivated end

  -- Open menus by level, and the hover state.
  local open = {}
  local frames = {}
  local generation = 0
  local hover = { row = nil, leavePending = false, retainLevel = 0, timer = nil }
  local openAt, closeFrom, layoutMenu

  local function cancelTimer()
    if hover.timer then hover.timer:Cancel() end
    hover.timer = nil
  end
  closeFrom = function(level)
    for l = #open, level, -1 do
      local menu = open[l]
      open[l] = nil
      if menu then menu.frame:Hide() end
    end
    if #open == 0 then
      cancelTimer()
      hover.row, hover.leavePending, hover.retainLevel = nil, false, 0
    end
  end
  local function closeAll() closeFrom(1) end

  local function overAnyMenu()
    for _, menu in ipairs(open) do
      if call(menu.frame, "IsMouseOver") then return true end
    end
    return false
  end
  local function handleLeave()
    if not hover.leavePending then return end
    hover.leavePending = false
    if not overAnyMenu() then closeFrom(hover.retainLevel + 1) end
  end
  local function checkSubmenu(row)
    local element, level = row.element, row.level
    local deeper = open[level + 1]
    if deeper and deeper.description ~= element then closeFrom(level + 1) end
    if element:IsEnabled() and opensSubmenu(element) and open[level + 1] == nil then
      openAt(level + 1, element, row, "TOPLEFT", "TOPRIGHT")
    end
  end
  local function handleEntered()
    local row = hover.row
    hover.row = nil
    if row and open[row.level] and row:IsShown() and call(row, "IsMouseOver") then checkSubmenu(row) end
  end
  local function restartTimer()
    cancelTimer()
    hover.timer = C_Timer.NewTimer(HOVER_DELAY, function()
      hover.timer = nil
      handleLeave()
      handleEntered()
    end)
  end
  local function startLeave()
    if #open == 0 then return end
    hover.leavePending = true
    restartTimer()
  end

  local function pick(row)
    local element, level = row.element, row.level
    local menu = open[level]
    if not element or not menu or not element:IsEnabled() then return end
    local responder = element.responder
    if element.kind ~= "button" and element.kind ~= "checkbox" and element.kind ~= "radio" then return end
    if type(responder) ~= "function" then return end
    local before = generation
    local input = { context = MenuInputContext.MouseButton, buttonName = "LeftButton" }
    local response = element.response
    local result = responder(element.data, input, menu.frame)
    if result then response = result end
    if generation ~= before then return end
    if type(response) ~= "number" then response = nil end
    if response == nil or response == MenuResponse.CloseAll then
      if opensSubmenu(element) and not element.respondIfSubmenu then return end
      closeAll()
      return
    end
    if response == MenuResponse.Close then closeFrom(level) end
    for _, still in ipairs(open) do layoutMenu(still.frame, still.description) end
  end

  local function rowOf(frame, index)
    frame.rows = frame.rows or {}
    local row = frame.rows[index]
    if row then return row end
    row = CreateFrame("Button", nil, frame)
    row.label = row:CreateFontString(nil, "ARTWORK")
    call(row.label, "SetFontObject", rawget(_G, "GameFontHighlightSmall"))
    call(row.label, "SetJustifyH", "LEFT")
    row.check = row:CreateTexture(nil, "ARTWORK")
    call(row.check, "SetTexture", "Interface\\Buttons\\UI-CheckBox-Check")
    row.check:SetSize(14, 14)
    row.check:SetPoint("LEFT", row, "LEFT", 2, 0)
    row.arrow = row:CreateFontString(nil, "ARTWORK")
    call(row.arrow, "SetFontObject", rawget(_G, "GameFontHighlightSmall"))
    call(row.arrow, "SetText", ">")
    row.arrow:SetPoint("RIGHT", row, "RIGHT", -4, 0)
    row.divider = row:CreateTexture(nil, "ARTWORK")
    call(row.divider, "SetColorTexture", 1, 1, 1, 0.15)
    row.divider:SetHeight(1)
    row.divider:SetPoint("LEFT", row, "LEFT", 4, 0)
    row.divider:SetPoint("RIGHT", row, "RIGHT", -4, 0)
    row.highlight = row:CreateTexture(nil, "HIGHLIGHT")
    call(row.highlight, "SetColorTexture", 1, 1, 1, 0.15)
    row.highlight:SetAllPoints(row)
    row:SetScript("OnEnter", function(self)
      hover.row, hover.retainLevel = self, self.level
      restartTimer()
    end)
    row:SetScript("OnLeave", function() startLeave() end)
    row:SetScript("OnMouseDown", function(self)
      handleLeave()
      hover.row, hover.leavePending = nil, false
      cancelTimer()
      checkSubmenu(self)
    end)
    row:SetScript("OnClick", function(self) pick(self) end)
    frame.rows[index] = row
    return row
  end

  layoutMenu = function(frame, description)
    local y = -8
    local width = description.minimumWidth or 0
    for i, element in ipairs(description.elements) do
      local row = rowOf(frame, i)
      row.element, row.level = element, frame.level
      local thin = element.kind == "divider" or element.kind == "spacer"
      local height = thin and 9 or 18
      row:ClearAllPoints()
      row:SetPoint("TOPLEFT", frame, "TOPLEFT", 6, y)
      row:SetPoint("TOPRIGHT", frame, "TOPRIGHT", -6, y)
      row:SetHeight(height)
      local selectableKind = element.kind == "checkbox" or element.kind == "radio"
      row.label:ClearAllPoints()
      row.label:SetPoint("LEFT", row, "LEFT", selectableKind and 20 or 6, 0)
      call(row.label, "SetText", element.text or "")
      if element.kind == "divider" then row.divider:Show() else row.divider:Hide() end
      local submenu = opensSubmenu(element)
      if submenu then row.arrow:Show() else row.arrow:Hide() end
      if selectableKind and element:IsSelected() then row.check:Show() else row.check:Hide() end
      local enabled = element:IsEnabled()
      if element.kind == "title" then call(row.label, "SetTextColor", 1, 0.82, 0)
      elseif not enabled then call(row.label, "SetTextColor", 0.5, 0.5, 0.5)
      else call(row.label, "SetTextColor", 1, 1, 1) end
      call(row, "EnableMouse", not thin)
      local lit = enabled and (element.kind == "button" or selectableKind or submenu)
      call(row.highlight, "SetAlpha", lit and 1 or 0)
      local labelWidth = tonumber((call(row.label, "GetStringWidth"))) or 0
      local needed = labelWidth + (selectableKind and 34 or 20) + (submenu and 14 or 0)
      if needed > width then width = needed end
      row:Show()
      y = y - height
    end
    for i = #description.elements + 1, #(frame.rows or {}) do frame.rows[i]:Hide() end
    frame:SetSize(math.max(width, 80) + 12, -y + 8)
  end

  local function frameOf(level)
    local frame = frames[level]
    if frame then return frame end
    local name = level == 1 and "SKVContextMenu" or ("SKVContextMenu" .. level)
    frame = CreateFrame("Frame", name, UIParent, "BackdropTemplate")
    frame.level = level
    frame:SetFrameStrata("FULLSCREEN_DIALOG")
    frame:SetFrameLevel(9500 + level)
    call(frame, "SetBackdrop", rawget(_G, "BACKDROP_TOOLTIP_16_16_5555"))
    call(frame, "SetBackdropColor", 0.09, 0.09, 0.19, 0.95)
    call(frame, "EnableMouse", true)
    frame:SetScript("OnEnter", function(self) hover.retainLevel = self.level end)
    frame:SetScript("OnLeave", function() startLeave() end)
    if level == 1 then
      UISpecialFrames[#UISpecialFrames + 1] = name
      frame:SetScript("OnHide", function() if #open > 0 then closeAll() end end)
    end
    frame:Hide()
    frames[level] = frame
    return frame
  end

  openAt = function(level, description, anchor, point, relativePoint, x, y)
    if not description:HasElements() then return nil end
    local frame = frameOf(level)
    open[level] = { frame = frame, description = description }
    layoutMenu(frame, description)
    frame:ClearAllPoints()
    frame:SetPoint(point, anchor, relativePoint, x or 0, y or 0)
    frame:Show()
    return frame
  end

  MenuUtil = rawget(_G, "MenuUtil") or {}
  function MenuUtil.CreateContextMenu(owner, generator, ...)
    local description = newDescription("root")
    generator(owner, description, ...)
    generation = generation + 1
    closeAll()
    local root = openAt(1, description, UIParent, "TOPLEFT", "BOTTOMLEFT", tonumber(rawget(_G, "__SKV_CURSOR_X")) or 0,
      tonumber(rawget(_G, "__SKV_CURSOR_Y")) or 0)
    if root then
      if type(owner) == "table" and type(owner.IsVisible) == "function" then
        root:SetScript("OnUpdate", function()
          if not owner:IsVisible() then closeAll() end
        end)
      else
        root:SetScript("OnUpdate", nil)
      end
    end
    return root
  end

  function __SKV_CloseContextMenuUnless(frame)
    if #open == 0 then return end
    local depth = 0
    while type(frame) == "table" and depth < 64 do
      for _, menu in ipairs(open) do
        if menu.frame == frame then return end
      end
      frame = rawget(frame, "_parentFrame")
      depth = depth + 1
    end
    closeAll()
  end
end
