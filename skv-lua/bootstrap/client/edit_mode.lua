-- Client UI services: C_EditMode over the World's Edit Mode store. Nothing
-- is cached here: every call reads the whole state afresh and every change
-- writes the whole state back.
do
  local ui = __SKV_CLIENT_UI
  local callHost = ui.callHost

  local POINTS = { [0] = "TOPLEFT", "TOP", "TOPRIGHT", "LEFT", "CENTER", "RIGHT", "BOTTOMLEFT", "BOTTOM", "BOTTOMRIGHT" }
  local POINT_NUMBERS = {}
  for number, name in pairs(POINTS) do POINT_NUMBERS[name] = number end

  local function layoutTypes()
    local enum = Enum.EditModeLayoutType
    if type(enum) == "table" and type(enum.Account) == "number" and type(enum.Character) == "number" then
      return enum.Account, enum.Character
    end
    return "Account", "Character"
  end

  local function anchorToApi(anchor)
    if type(anchor) ~= "table" then return nil end
    return { point = POINTS[anchor.point] or anchor.point, relativeTo = anchor.relative_to,
      relativePoint = POINTS[anchor.relative_point] or anchor.relative_point, offsetX = anchor.offset_x,
      offsetY = anchor.offset_y }
  end
  local function settingsCopy(list, fromApi)
    local out = {}
    for i, s in ipairs(type(list) == "table" and list or {}) do
      if fromApi then
        out[i] = { setting = tonumber(s.setting) or 0, value = tonumber(s.value) or 0 }
      else
        out[i] = { setting = s.setting, value = s.value }
      end
    end
    return out
  end
  local function layoutToApi(layout, kind)
    local systems = {}
    for i, s in ipairs(layout.systems or {}) do
      systems[i] = { system = s.system, systemIndex = s.system_index, isInDefaultPosition = s.is_in_default_position,
        anchorInfo = anchorToApi(s.anchor), anchorInfo2 = anchorToApi(s.anchor2), settings = settingsCopy(s.settings) }
    end
    local style = layout.interface_style
    if type(style) == "number" and style < 0 then style = nil end
    return { layoutName = layout.name, layoutType = kind, interfaceStyle = style, systems = systems }
  end

  local function pointFromApi(value)
    if type(value) == "string" then return POINT_NUMBERS[string.upper(value)] or 0 end
    return tonumber(value) or 0
  end
  local function anchorFromApi(anchor)
    if type(anchor) ~= "table" then return nil end
    local relativeTo = anchor.relativeTo
    if type(relativeTo) == "table" and type(relativeTo.GetName) == "function" then
      relativeTo = relativeTo:GetName()
    elseif relativeTo == nil then
      relativeTo = "UIParent"
    end
    return { point = pointFromApi(anchor.point), relative_to = tostring(relativeTo),
      relative_point = pointFromApi(anchor.relativePoint),
      offset_x = tonumber(anchor.offsetX) or 0, offset_y = tonumber(anchor.offsetY) or 0 }
  end
  local function layoutFromApi(info)
    local systems = {}
    for i, s in ipairs(type(info.systems) == "table" and info.systems or {}) do
      local anchor = anchorFromApi(s.anchorInfo) or anchorFromApi({})
      systems[i] = { system = s.system, system_index = s.systemIndex, is_in_default_position = s.isInDefaultPosition == true,
        anchor = anchor, anchor2 = anchorFromApi(s.anchorInfo2), settings = settingsCopy(s.settings, true) }
    end
    local name = info.layoutName
    return { name = name == nil and "" or tostring(name), interface_style = tonumber(info.interfaceStyle),
      systems = systems }
  end

  local function readState() return __host_edit_mode() end
  local function writeState(state) __host_edit_mode_store(state) end

  local function activeSlot(state) return (tonumber(state.spec) or 0) + 1 end
  local function activeOf(state)
    local index = state.active_layouts[activeSlot(state)]
    if type(index) ~= "number" or index <= 0 then return 1 end
    return index
  end
  local function setActive(state, index)
    local slot = activeSlot(state)
    for i = #state.active_layouts + 1, slot - 1 do state.active_layouts[i] = -1 end
    state.active_layouts[slot] = index
  end

  local editMode = rawget(_G, "C_EditMode") or {}
  C_EditMode = editMode

  function editMode.GetLayouts()
    local state = readState()
    local account, character = layoutTypes()
    local layouts = {}
    for _, layout in ipairs(state.account_layouts) do layouts[#layouts + 1] = layoutToApi(layout, account) end
    for _, layout in ipairs(state.character_layouts) do layouts[#layouts + 1] = layoutToApi(layout, character) end
    return { layouts = layouts, activeLayout = activeOf(state) }
  end

  local function announce()
    C_Timer.After(0, function()
      __SKV_FireEvent("EDIT_MODE_LAYOUTS_UPDATED", editMode.GetLayouts(), false)
    end)
  end

  function editMode.SaveLayouts(info)
    if type(info) ~= "table" then return end
    local state = readState()
    local account, character = layoutTypes()
    state.account_layouts, state.character_layouts = {}, {}
    for _, layout in ipairs(type(info.layouts) == "table" and info.layouts or {}) do
      if layout.layoutType == account then
        state.account_layouts[#state.account_layouts + 1] = layoutFromApi(layout)
      elseif layout.layoutType == character then
        state.character_layouts[#state.character_layouts + 1] = layoutFromApi(layout)
      end
    end
    if info.activeLayout ~= nil then setActive(state, tonumber(info.activeLayout) or 1) end
    writeState(state)
  end

  function editMode.SetActiveLayout(index)
    local state = readState()
    setActive(state, tonumber(index) or 1)
    writeState(state)
    announce()
  end

  local function accountSettingsAnswer(withWarning)
    local state = readState()
    local list = {}
    if #state.account_settings > 0 then
      for i, value in ipairs(state.account_settings) do list[i] = { setting = i - 1, value = value } end
      return list
    end
    local recorded = callHost("__host_recorded_engine_call", "C_EditMode.GetAccountSettings", "")
    if type(recorded) == "table" and type(recorded[1]) == "table" then
      for i, entry in ipairs(recorded[1]) do list[i] = { setting = entry.setting, value = entry.value } end
      return list
    end
    local numbers = {}
    local enum = Enum.EditModeAccountSetting
    local gridSetting
    if type(enum) == "table" then
      for name, number in pairs(enum) do
        if type(number) == "number" then
          numbers[#numbers + 1] = number
          if name == "GridSpacing" then gridSetting = number end
        end
      end
    end
    table.sort(numbers)
    local consts = Constants.EditModeConsts
    local spacing = type(consts) == "table" and consts.EditModeMinGridSpacing or nil
    for i, number in ipairs(numbers) do
      local value = 0
      if number == gridSetting and spacing ~= nil then value = spacing end
      list[i] = { setting = number, value = value }
    end
    if withWarning then
      ui.warn("C_EditMode.GetAccountSettings", "each setting 0 and the grid spacing " .. tostring(spacing)
        .. " (no account cache or companion recording)")
    end
    return list
  end

  function editMode.GetAccountSettings() return accountSettingsAnswer(true) end

  local function putSetting(list, setting, value)
    local slot = (tonumber(setting) or 0) + 1
    for i = #list + 1, slot - 1 do list[i] = 0 end
    list[slot] = tonumber(value) or 0
  end
  function editMode.SetAccountSetting(setting, value)
    local state = readState()
    if #state.account_settings == 0 then
      for _, entry in ipairs(accountSettingsAnswer(false)) do putSetting(state.account_settings, entry.setting, entry.value) end
    end
    putSetting(state.account_settings, setting, value)
    writeState(state)
  end

  function editMode.IsValidLayoutName(name)
    return type(name) == "string" and string.find(name, "%S") ~= nil
  end

  function editMode.OnLayoutAdded(index, activate)
    if activate == true then
      local state = readState()
      setActive(state, tonumber(index) or 1)
      writeState(state)
    end
    announce()
  end

  function editMode.OnLayoutDeleted(index)
    local state = readState()
    local active, deleted = activeOf(state), tonumber(index) or 0
    if active == deleted then setActive(state, 1)
    elseif active > deleted then setActive(state, active - 1) end
    writeState(state)
    announce()
  end

  function editMode.OnEditModeExit() end

  function editMode.ConvertLayoutInfoToString(info)
    if type(info) ~= "table" then
      error("Usage: local layoutInfoAsString = C_EditMode.ConvertLayoutInfoToString(layoutInfo)", 3)
    end
    local text, err = __host_edit_mode_share_string(layoutFromApi(info))
    if text == nil then error("C_EditMode.ConvertLayoutInfoToString: " .. tostring(err), 3) end
    return text
  end

  function editMode.ConvertStringToLayoutInfo(text)
    if type(text) ~= "string" then
      error("Usage: local layoutInfo = C_EditMode.ConvertStringToLayoutInfo(layoutInfoAsString)", 3)
    end
    local layout, err = __host_edit_mode_read_share_string(text)
    if layout == nil then
      if string.match(text, "^%d+ ") then
        callHost("__host_c_skv_log", "C_EditMode.ConvertStringToLayoutInfo returned nothing: " .. tostring(err))
      end
      return
    end
    local info = layoutToApi(layout, nil)
    info.layoutType = nil
    return info
  end
  for _, name in ipairs({ "ConvertLayoutInfoToString", "ConvertStringToLayoutInfo" }) do
    editMode[name] = __SKV_BASE.engineFunction(editMode[name])
  end
end
