-- Section 12: the interactive widget types: buttons, check buttons, edit
-- boxes and sliders, keyboard focus, the check-button and slider templates
-- and the game screen's simulated input. State lives in "_" keys of the
-- frame table; the widget snapshot reports it to the host.
do
  local formatForMethod = __SKV_BASE.formatForMethod
  -- Asked on every object the UI builds: upvalues, not look-ups in the
  -- global table, which Blizzard's UI fills with tens of thousands of names.
  local type, rawget, tonumber, tostring, pairs, ipairs = type, rawget, tonumber, tostring, pairs, ipairs
  local model = __SKV_FRAME_MODEL
  local widgets = {}
  model.widgets = widgets

  local function fire(frame, script, ...)
    local scripts = rawget(frame, "_scripts")
    local handler = type(scripts) == "table" and scripts[script] or nil
    if handler then safeDispatch(frame, handler, ...) end
  end
  widgets.fire = fire
  local function num(value, default)
    local n = tonumber(value)
    if n == nil then return default end
    return n
  end
  widgets.num = num
  local function isEnabled(frame)
    return rawget(frame, "_enabled") ~= false
  end

  -- State textures: shown or hidden by writing `_shown` directly, so no
  -- OnShow or OnHide runs for them.
  local function showState(texture, shown)
    if rawget(texture, "_shown") == shown then return end
    texture._shown = shown
    changedFrames[texture] = true
  end
  function __SKV_UpdateButtonTextures(button)
    local enabled = isEnabled(button)
    local pushed = enabled and rawget(button, "_buttonState") == "PUSHED"
    local normal, pushedTex = rawget(button, "_normalTexture"), rawget(button, "_pushedTexture")
    local disabled = rawget(button, "_disabledTexture")
    local checkedTex, disabledChecked = rawget(button, "_checkedTexture"), rawget(button, "_disabledcheckedTexture")
    -- Every button's every state change comes here, so each texture is
    -- looked at once, without a list of them. Blizzard's UI sets a button's
    -- atlases again on a timer: a texture whose flag stays leaves the
    -- window's picture alone.
    if type(normal) == "table" then
      showState(normal, not ((pushed and pushedTex ~= nil) or (not enabled and disabled ~= nil)))
    end
    if type(pushedTex) == "table" then showState(pushedTex, pushed) end
    if type(disabled) == "table" then showState(disabled, not enabled) end
    local checked = rawget(button, "_checked") == true
    if type(checkedTex) == "table" then showState(checkedTex, checked and (enabled or disabledChecked == nil)) end
    if type(disabledChecked) == "table" then showState(disabledChecked, checked and not enabled) end
    local label = rawget(button, "_fontString")
    if type(label) == "table" and type(label.SetFontObject) == "function" then
      local font = (not enabled and rawget(button, "_disabledFont")) or rawget(button, "_normalFont")
      if font ~= nil then label:SetFontObject(font) end
    end
  end
  updateButtonTextures = __SKV_UpdateButtonTextures
  local updateTextures = __SKV_UpdateButtonTextures

  -- Enable methods of all four types.
  local enableMethods = {}
  local function setEnabled(self, enabled)
    local was = isEnabled(self)
    self._enabled = enabled and true or false
    updateTextures(self)
    if was ~= self._enabled then fire(self, self._enabled and "OnEnable" or "OnDisable") end
  end
  function enableMethods.Enable(self) setEnabled(self, true) end
  function enableMethods.Disable(self) setEnabled(self, false) end
  function enableMethods.SetEnabled(self, enabled) setEnabled(self, enabled) end
  function enableMethods.IsEnabled(self) return isEnabled(self) end

  local function merge(into, from)
    for name, fn in pairs(from) do into[name] = fn end
    return into
  end
  widgets.merge = merge

  -- Buttons.
  local buttonMethods = merge({}, enableMethods)
  local stateLayers = { Normal = "ARTWORK", Pushed = "ARTWORK", Disabled = "ARTWORK", Highlight = "HIGHLIGHT",
    Checked = "OVERLAY", DisabledChecked = "OVERLAY" }
  local function stateKey(state)
    if state == "DisabledChecked" then return "_disabledcheckedTexture" end
    return "_" .. string.lower(string.sub(state, 1, 1)) .. string.sub(state, 2) .. "Texture"
  end
  local function stateFontKey(state)
    return "_" .. string.lower(string.sub(state, 1, 1)) .. string.sub(state, 2) .. "Font"
  end
  local function stateTexture(button, state)
    local key = stateKey(state)
    local texture = rawget(button, key)
    if type(texture) == "table" then return texture end
    texture = button:CreateTexture(nil, stateLayers[state])
    texture:SetAllPoints(button)
    if state == "Highlight" then
      texture._blendMode = "ADD"
      changedFrames[texture] = true
    end
    button[key] = texture
    return texture
  end
  local function addStateMethods(methods, state)
    local key = stateKey(state)
    methods["Set" .. state .. "Texture"] = function(self, asset)
      if type(asset) == "table" then
        self[key] = asset
      elseif asset == nil or asset == "" then
        local texture = rawget(self, key)
        if type(texture) == "table" and type(texture.SetTexture) == "function" then texture:SetTexture(nil) end
      else
        __SKV_SetTextureAsset(stateTexture(self, state), asset)
      end
      updateTextures(self)
    end
    methods["Get" .. state .. "Texture"] = function(self) return rawget(self, key) end
    methods["Clear" .. state .. "Texture"] = function(self) return methods["Set" .. state .. "Texture"](self, nil) end
    methods["Set" .. state .. "Atlas"] = function(self, atlas)
      stateTexture(self, state):SetAtlas(atlas)
      updateTextures(self)
    end
    local fontKey = stateFontKey(state)
    methods["Set" .. state .. "FontObject"] = function(self, font)
      if type(font) == "string" then font = model.namedGlobal(font) end
      self[fontKey] = font
      updateTextures(self)
    end
    methods["Get" .. state .. "FontObject"] = function(self) return rawget(self, fontKey) end
  end
  for _, state in ipairs({ "Normal", "Pushed", "Highlight", "Disabled" }) do addStateMethods(buttonMethods, state) end

  local function label(button)
    local text = rawget(button, "_fontString")
    if type(text) == "table" then return text end
    text = button:CreateFontString(nil, "ARTWORK")
    button:SetFontString(text)
    updateTextures(button)
    return text
  end
  function buttonMethods.SetText(self, text)
    self._text = text == nil and "" or tostring(text)
    changedFrames[self] = true
    label(self):SetText(self._text)
  end
  function buttonMethods.SetFormattedText(self, fmt, ...)
    self:SetText(formatForMethod("SetFormattedText", fmt, ...))
  end
  buttonMethods.SetFormattedText = __SKV_BASE.engineFunction(buttonMethods.SetFormattedText)
  function buttonMethods.GetFontString(self) return rawget(self, "_fontString") end
  -- The game centres a button's font string that has no points of its
  -- own; points set on it later take the place of that centring.
  function buttonMethods.SetFontString(self, fontString)
    self._fontString = fontString
    if type(fontString) ~= "table" or type(fontString.SetPoint) ~= "function" then return end
    local points = rawget(fontString, "_points")
    if type(points) == "table" and #points > 0 then return end
    fontString:SetPoint("CENTER", self, "CENTER", 0, 0)
    fontString._centredOnButton = true
  end
  function buttonMethods.GetTextWidth(self)
    local text = rawget(self, "_fontString")
    if type(text) ~= "table" or type(text.GetStringWidth) ~= "function" then return 0 end
    return text:GetStringWidth()
  end
  function buttonMethods.GetTextHeight(self)
    local text = rawget(self, "_fontString")
    if type(text) ~= "table" or type(text.GetStringHeight) ~= "function" then return 0 end
    return text:GetStringHeight()
  end
  function buttonMethods.Click(self, button, down)
    if not isEnabled(self) or rawget(self, "_clicking") then return end
    if lowerType(self) == "checkbutton" then
      self._checked = not (rawget(self, "_checked") == true)
      updateTextures(self)
    end
    local scripts = rawget(self, "_scripts")
    local handler = type(scripts) == "table" and scripts.OnClick or nil
    if not handler then return end
    self._clicking = true
    local note = rawget(_G, "__SKV_NoteClickButton")
    if type(note) == "function" then note(button or "LeftButton") end
    local ok, err = pcall(runAttributed, self, handler, button or "LeftButton", down or false)
    self._clicking = nil
    if not ok then error(err, 0) end
  end
  function buttonMethods.LockHighlight(self)
    self._highlightLocked = true
    changedFrames[self] = true
  end
  function buttonMethods.UnlockHighlight(self)
    self._highlightLocked = false
    changedFrames[self] = true
  end
  function buttonMethods.IsHighlightLocked(self) return rawget(self, "_highlightLocked") == true end
  function buttonMethods.SetButtonState(self, state)
    self._buttonState = string.upper(tostring(state or "NORMAL"))
    updateTextures(self)
  end
  function buttonMethods.GetButtonState(self) return rawget(self, "_buttonState") or "NORMAL" end
  function buttonMethods.SetMotionScriptsWhileDisabled(self, b) self._motionWhileDisabled = b and true or false end
  function buttonMethods.GetMotionScriptsWhileDisabled(self) return rawget(self, "_motionWhileDisabled") == true end
  function buttonMethods.SetPushedTextOffset(self, x, y) self._pushedTextOffset = { num(x, 0), num(y, 0) } end
  function buttonMethods.GetPushedTextOffset(self)
    local offset = rawget(self, "_pushedTextOffset") or { 0, 0 }
    return offset[1], offset[2]
  end
  function buttonMethods.RegisterForMouse(self, ...) self._mouseButtons = { ... } end

  local checkMethods = merge({}, buttonMethods)
  for _, state in ipairs({ "Checked", "DisabledChecked" }) do addStateMethods(checkMethods, state) end
  function checkMethods.SetChecked(self, checked)
    self._checked = checked and true or false
    updateTextures(self)
  end
  function checkMethods.GetChecked(self) return rawget(self, "_checked") == true end

  __SKV_WIDGET_TYPES.Button = { methods = buttonMethods, onCreate = function(self)
    self._mouseEnabled = true
    changedFrames[self] = true
  end }
  __SKV_WIDGET_TYPES.CheckButton = { methods = checkMethods, onCreate = function(self)
    self._checked = false
    self._mouseEnabled = true
  end }

  -- Keyboard focus (the focused box is the chunk's shared `focusedEditBox`,
  -- which the keyboard routing reads) and the first-show queue.
  model.focusGains = 0
  __SKV_FirstShowTextChanges = {}
  setFocus = function(box)
    if focusedEditBox == box then return end
    local previous = focusedEditBox
    focusedEditBox = box
    model.focusGains = model.focusGains + 1
    if previous then
      previous._hasFocus = false
      fire(previous, "OnEditFocusLost")
    end
    box._hasFocus = true
    fire(box, "OnEditFocusGained")
  end
  clearFocus = function(box)
    if focusedEditBox ~= box then return end
    focusedEditBox = nil
    box._hasFocus = false
    fire(box, "OnEditFocusLost")
  end
  function __SKV_QueueFirstShowTextChange(box)
    if rawget(box, "_firstShowQueued") then return end
    box._firstShowQueued = true
    local queue = __SKV_FirstShowTextChanges
    queue[#queue + 1] = box
  end
  function __SKV_FlushFirstShowTextChanges()
    local queue = __SKV_FirstShowTextChanges
    if #queue == 0 then return 0 end
    __SKV_FirstShowTextChanges = {}
    for _, box in ipairs(queue) do
      if model.isVisible(box) then
        fire(box, "OnTextChanged", false)
      else
        box._firstShowQueued = nil
      end
    end
    return #queue
  end
  function __SKV_FirstShowTextChangesPending()
    return #__SKV_FirstShowTextChanges > 0
  end
  function GetCurrentKeyBoardFocus() return focusedEditBox end
  function EditBox_ClearFocus(box) box:ClearFocus() end
  function EditBox_HighlightText(box) box:HighlightText() end
  function EditBox_ClearHighlight(box) box:HighlightText(0, 0) end
  function __SKV_KeyboardFocusState() return model.focusGains, focusedEditBox ~= nil end

  -- Text changes. A limit counts characters and never cuts inside a UTF-8
  -- sequence: a cut sequence would leave text the host can't read.
  local function cutToLetters(text, limit)
    -- Every character takes a byte at least, and a text without a byte
    -- past 127 takes one byte per character: only the rest needs the walk,
    -- a Lua step per character that Blizzard's login handlers paid on
    -- every text they set.
    if #text <= limit then return text end
    if not string.find(text, "[\128-\255]") then return string.sub(text, 1, limit) end
    local count, i, n = 0, 1, #text
    while i <= n do
      if count == limit then return string.sub(text, 1, i - 1) end
      local byte = string.byte(text, i)
      local size = 1
      if byte >= 0xF0 then size = 4 elseif byte >= 0xE0 then size = 3 elseif byte >= 0xC0 then size = 2 end
      i = i + size
      count = count + 1
    end
    return text
  end
  widgets.cutToLetters = cutToLetters
  local function changeText(box, text, userInput)
    text = text == nil and "" or tostring(text)
    local limit = rawget(box, "_maxLetters") or 0
    if limit > 0 then text = cutToLetters(text, limit) end
    local byteLimit = rawget(box, "_maxBytes") or 0
    if byteLimit > 0 and #text > byteLimit then
      -- Never cut a character in two: back off to the start of the one cut.
      local cut = byteLimit + 1
      while cut > 1 and string.byte(text, cut) >= 128 and string.byte(text, cut) < 192 do cut = cut - 1 end
      text = string.sub(text, 1, cut - 1)
    end
    if text == (rawget(box, "_text") or "") then return false end
    box._text = text
    box._cursor = #text
    box._highlight = nil
    if not userInput and (__SKV_TextChangeHold or 0) > 0 then
      local held = __SKV_HeldTextChanges
      for i = 1, #held do
        if held[i] == box then return true end
      end
      held[#held + 1] = box
      return true
    end
    fire(box, "OnTextChanged", userInput and true or false)
    return true
  end
  function __SKV_FlushHeldTextChanges()
    local held = __SKV_HeldTextChanges
    __SKV_HeldTextChanges = {}
    for _, box in ipairs(held) do fire(box, "OnTextChanged", false) end
  end

  function __SKV_EditBoxSelection(box)
    local selection = rawget(box, "_highlight")
    if type(selection) ~= "table" then return end
    local length = #(rawget(box, "_text") or "")
    local from = math.min(tonumber(selection[1]) or 0, length)
    local to = math.min(tonumber(selection[2]) or 0, length)
    if from >= to then return end
    return from, to
  end
  function __SKV_EditBoxSetSelection(box, anchor, cursor)
    anchor, cursor = num(anchor, 0), num(cursor, 0)
    if anchor == cursor then
      box._highlight = nil
    else
      box._highlight = { math.min(anchor, cursor), math.max(anchor, cursor) }
    end
  end

  local editMethods = merge({}, enableMethods)
  function editMethods.SetText(self, text) changeText(self, text, false) end
  function editMethods.GetText(self) return rawget(self, "_text") or "" end
  function editMethods.SetNumber(self, n) changeText(self, tostring(tonumber(n) or 0), false) end
  function editMethods.GetNumber(self) return tonumber(rawget(self, "_text") or "") or 0 end
  function editMethods.Insert(self, text)
    text = text == nil and "" or tostring(text)
    local current = rawget(self, "_text") or ""
    local cursor = math.min(rawget(self, "_cursor") or #current, #current)
    local from, to = __SKV_EditBoxSelection(self)
    if not from then from, to = cursor, cursor end
    changeText(self, string.sub(current, 1, from) .. text .. string.sub(current, to + 1), false)
    self._highlight = nil
    self._cursor = math.min(#(rawget(self, "_text") or ""), from + #text)
  end
  function editMethods.SetMaxLetters(self, n) self._maxLetters = math.max(0, math.floor(num(n, 0))) end
  function editMethods.GetMaxLetters(self) return rawget(self, "_maxLetters") or 0 end
  function editMethods.SetMaxBytes(self, n) self._maxBytes = math.max(0, math.floor(num(n, 0))) end
  function editMethods.GetMaxBytes(self) return rawget(self, "_maxBytes") or 0 end
  function editMethods.SetNumeric(self, b) self._numeric = b and true or false end
  function editMethods.IsNumeric(self) return rawget(self, "_numeric") == true end
  function editMethods.SetMultiLine(self, b) self._multiLine = b and true or false end
  function editMethods.IsMultiLine(self) return rawget(self, "_multiLine") == true end
  function editMethods.SetAutoFocus(self, b) self._autoFocus = b and true or false end
  function editMethods.IsAutoFocus(self) return rawget(self, "_autoFocus") == true end
  function editMethods.SetFocus(self) setFocus(self) end
  function editMethods.ClearFocus(self) clearFocus(self) end
  function editMethods.HasFocus(self) return rawget(self, "_hasFocus") == true end
  function editMethods.SetSecurityDisableSetText(self) self._securityDisableSetText = true end
  function editMethods.SetSecurityDisablePaste(self) self._securityDisablePaste = true end
  function editMethods.SetSecureText(self, b) self._secureText = b and true or false end
  function editMethods.IsSecureText(self) return rawget(self, "_secureText") == true end
  function editMethods.SetVisibleTextByteLimit(self, n) self._visibleTextByteLimit = num(n, 0) end
  function editMethods.GetVisibleTextByteLimit(self) return rawget(self, "_visibleTextByteLimit") or 0 end
  function editMethods.GetInputLanguage() return "ROMAN" end
  function editMethods.HasText(self)
    local text = rawget(self, "_text")
    return type(text) == "string" and text ~= ""
  end
  function editMethods.HighlightText(self, first, last)
    local length = #(rawget(self, "_text") or "")
    first, last = num(first, 0), num(last, -1)
    if last < 0 then last = length end
    first = math.max(0, math.min(length, math.floor(first)))
    last = math.max(0, math.min(length, math.floor(last)))
    __SKV_EditBoxSetSelection(self, first, last)
  end
  function editMethods.SetHighlightColor(self, r, g, b, a)
    self._highlightColor = { num(r, 1), num(g, 1), num(b, 1), num(a, 1) }
  end
  function editMethods.GetHighlightColor(self)
    local c = rawget(self, "_highlightColor") or { 1, 1, 1, 0.35 }
    return c[1], c[2], c[3], c[4]
  end
  function editMethods.SetCursorPosition(self, pos)
    local length = #(rawget(self, "_text") or "")
    self._cursor = math.max(0, math.min(length, math.floor(num(pos, 0))))
  end
  function editMethods.GetCursorPosition(self) return rawget(self, "_cursor") or 0 end
  local documentedOnly = __SKV_WIDGET_WHERE_DOCUMENTED.editbox or {}
  documentedOnly.ClearHistory = function() end
  __SKV_WIDGET_WHERE_DOCUMENTED.editbox = documentedOnly

  local function editVisibility(box, visible)
    if not visible then
      clearFocus(box)
      return
    end
    if rawget(box, "_autoFocus") then setFocus(box) end
    __SKV_QueueFirstShowTextChange(box)
  end
  __SKV_WIDGET_TYPES.EditBox = { methods = editMethods, onCreate = function(self)
    self._text = ""
    self._maxLetters = 0
    self._autoFocus = true
    self._mouseEnabled = true
    self._onVisibility = editVisibility
  end }
  model.editMethods = editMethods

  -- Sliders.
  local function setSliderValue(slider, value, snap, userInput)
    value = num(value, 0)
    local min = rawget(slider, "_sbMin") or 0
    local step = rawget(slider, "_valueStep") or 0
    if snap and step > 0 then value = min + math.floor((value - min) / step + 0.5) * step end
    local max = rawget(slider, "_sbMax") or 0
    if value < min then
      value = min
    elseif value > max then
      value = max
    end
    if value == rawget(slider, "_sbVal") then return end
    slider._sbVal = value
    fire(slider, "OnValueChanged", value, userInput and true or false)
  end
  local sliderMethods = merge({}, enableMethods)
  function sliderMethods.SetMinMaxValues(self, min, max)
    local old = rawget(self, "_sbVal")
    self._sbMin, self._sbMax = num(min, 0), num(max, 0)
    setSliderValue(self, old == nil and self._sbMin or old, false, false)
  end
  function sliderMethods.GetMinMaxValues(self) return rawget(self, "_sbMin") or 0, rawget(self, "_sbMax") or 0 end
  function sliderMethods.SetValue(self, v) setSliderValue(self, v, true, false) end
  function sliderMethods.GetValue(self) return rawget(self, "_sbVal") or 0 end
  function sliderMethods.SetValueStep(self, step) self._valueStep = math.max(0, num(step, 0)) end
  function sliderMethods.GetValueStep(self) return rawget(self, "_valueStep") or 0 end
  function sliderMethods.SetObeyStepOnDrag(self, b) self._obeyStepOnDrag = b and true or false end
  function sliderMethods.GetObeyStepOnDrag(self) return rawget(self, "_obeyStepOnDrag") == true end
  function sliderMethods.SetStepsPerPage(self, n) self._stepsPerPage = num(n, 1) end
  function sliderMethods.GetStepsPerPage(self) return rawget(self, "_stepsPerPage") or 1 end
  function sliderMethods.SetOrientation(self, o) self._orientation = tostring(o or "HORIZONTAL") end
  function sliderMethods.GetOrientation(self) return rawget(self, "_orientation") or "HORIZONTAL" end
  function sliderMethods.SetThumbTexture(self, asset)
    local thumb
    if type(asset) == "table" then
      thumb = asset
    else
      thumb = rawget(self, "_thumb")
      if type(thumb) ~= "table" then thumb = self:CreateTexture(nil, "ARTWORK") end
      if asset ~= nil then __SKV_SetTextureAsset(thumb, asset) end
    end
    self._thumb = thumb
    thumb._thumbOf = self
    changedFrames[thumb] = true
  end
  function sliderMethods.GetThumbTexture(self) return rawget(self, "_thumb") end
  __SKV_WIDGET_TYPES.Slider = { methods = sliderMethods, onCreate = function(self)
    self._sbMin, self._sbMax, self._sbVal = 0, 0, 0
    self._mouseEnabled = true
  end }

  -- Templates: labels named after the frame in "GameFontNormalSmall".
  local function addLabel(frame, key, suffix, point, relativePoint, x, y)
    local name = rawget(frame, "_name")
    local text = frame:CreateFontString((name ~= nil and name ~= "") and (name .. suffix) or nil, "ARTWORK",
      "GameFontNormalSmall")
    text:SetPoint(point, frame, relativePoint, x, y)
    frame[key] = text
    return text
  end
  local checkTemplate = { onCreate = function(frame)
    frame.text = addLabel(frame, "Text", "Text", "LEFT", "RIGHT", 2, 1)
  end }
  __SKV_TEMPLATES.UICheckButtonTemplate = checkTemplate
  __SKV_TEMPLATES.InterfaceOptionsCheckButtonTemplate = checkTemplate
  __SKV_TEMPLATES.ChatConfigCheckButtonTemplate = checkTemplate
  __SKV_TEMPLATES.OptionsSliderTemplate = { onCreate = function(frame)
    addLabel(frame, "Text", "Text", "BOTTOM", "TOP", 0, 2)
    addLabel(frame, "Low", "Low", "TOPLEFT", "BOTTOMLEFT", 0, -2)
    addLabel(frame, "High", "High", "TOPRIGHT", "BOTTOMRIGHT", 0, -2)
  end }

  function __SKV_FireScript(frameId, scriptType, ...)
    local frame = __SKV_FRAMES_BY_ID[frameId]
    if type(frame) ~= "table" then return false end
    local scripts = rawget(frame, "_scripts")
    local handler = type(scripts) == "table" and scripts[scriptType] or nil
    if not handler then return false end
    safeDispatch(frame, handler, ...)
    return true
  end

  -- The game screen's simulated input.
  function __SKV_WidgetInput(frameId, kind, value)
    local frame = __SKV_FRAMES_BY_ID[frameId]
    if type(frame) ~= "table" or not isEnabled(frame) then return false end
    local t = lowerType(frame)
    if kind == "click" and t == "checkbutton" then
      frame._checked = not (rawget(frame, "_checked") == true)
      updateTextures(frame)
      fire(frame, "OnClick", "LeftButton", false)
    elseif t == "editbox" and kind == "text" then
      setFocus(frame)
      local text = value == nil and "" or tostring(value)
      if rawget(frame, "_numeric") then text = string.gsub(text, "%D", "") end
      changeText(frame, text, true)
    elseif t == "editbox" and kind == "enter" then
      fire(frame, "OnEnterPressed")
    elseif t == "editbox" and kind == "escape" then
      fire(frame, "OnEscapePressed")
    elseif t == "editbox" and kind == "focus" then
      setFocus(frame)
    elseif t == "slider" and kind == "value" then
      setSliderValue(frame, value, rawget(frame, "_obeyStepOnDrag") == true, true)
    elseif kind == "scroll" and rawget(frame, "_isScrollBox") then
      frame:SetScrollPercentage(value)
    elseif kind == "scrollrows" and rawget(frame, "_isScrollBox") and frame.view ~= nil then
      frame:ScrollToOffset(frame:GetDerivedScrollOffset() + (tonumber(value) or 0) * frame:GetPanExtent(), true)
    else
      return false
    end
    return true
  end
end
