-- Section 12: frame switches, attributes and input flags. Most of these only
-- record a value on the frame table, where the frame bridge, the input
-- routing and the layout read it; an unset switch reads false.
do
  -- Asked on every object the UI builds: upvalues, not look-ups in the
  -- global table, which Blizzard's UI fills with tens of thousands of names.
  local type, rawget, tonumber, tostring, pairs, ipairs = type, rawget, tonumber, tostring, pairs, ipairs
  local model = __SKV_FRAME_MODEL
  local common, frameOnly = model.common, model.frameOnly
  local blocked = model.setterBlocked

  -- Plain switches: setter stores the truthiness, getter answers key == true.
  local function switch(family, setter, getter, key)
    family[setter] = function(self, on)
      self[key] = on and true or false
      changedFrames[self] = true
    end
    if getter then family[getter] = function(self) return rawget(self, key) == true end end
  end
  for _, row in ipairs({
    { common, "EnableMouse", "IsMouseEnabled", "_mouseEnabled" },
    { common, "EnableMouseWheel", "IsMouseWheelEnabled", "_mouseWheelEnabled" },
    { frameOnly, "SetPropagateMouseMotion", nil, "_propagateMouseMotion" },
    { frameOnly, "SetPropagateMouseClicks", nil, "_propagateMouseClicks" },
    { frameOnly, "SetPropagateKeyboardInput", "GetPropagateKeyboardInput", "_propagateKeyboard" },
    { frameOnly, "SetHyperlinksEnabled", "GetHyperlinksEnabled", "_hyperlinksEnabled" },
    { frameOnly, "SetResizable", "IsResizable", "_resizable" },
    { frameOnly, "SetUserPlaced", "IsUserPlaced", "_userPlaced" },
    { frameOnly, "SetDontSavePosition", "GetDontSavePosition", "_dontSavePosition" },
    { frameOnly, "SetClampedToScreen", "IsClampedToScreen", "_clamped" },
    { common, "SetIgnoreParentAlpha", "IsIgnoringParentAlpha", "_ignoreParentAlpha" },
    { common, "SetIgnoreParentScale", "IsIgnoringParentScale", "_ignoreParentScale" },
    { common, "SetCollapsesLayout", "CollapsesLayout", "_collapsesLayout" },
    { frameOnly, "SetClipsChildren", "DoesClipChildren", "_clipsChildren" },
    { frameOnly, "SetIgnoringChildrenForBounds", "IsIgnoringChildrenForBounds", "_ignoringChildrenForBounds" },
    { frameOnly, "SetToplevel", "IsToplevel", "_toplevel" },
    { common, "SetIsFrameBuffer", "IsFrameBuffer", "_isFrameBuffer" },
  }) do
    switch(row[1], row[2], row[3], row[4])
  end

  function common.SetMouseClickEnabled(self, on) self._mouseClickEnabled = on and true or false end
  function common.IsMouseClickEnabled(self)
    return rawget(self, "_mouseClickEnabled") ~= false and rawget(self, "_mouseEnabled") == true
  end
  function common.SetMouseMotionEnabled(self, on) self._mouseMotionEnabled = on and true or false end
  function common.IsMouseMotionEnabled(self)
    return rawget(self, "_mouseMotionEnabled") ~= false and rawget(self, "_mouseEnabled") == true
  end
  function common.SetPassThroughButtons(self, ...) self._passThroughButtons = { ... } end
  function common.ShouldButtonPassThrough(self, button)
    for _, name in ipairs(rawget(self, "_passThroughButtons") or {}) do
      if name == button then return true end
    end
    return false
  end
  function frameOnly.EnableKeyboard(self, on)
    self._keyboardEnabled = on and true or false
    __SKV_KEYBOARD_FRAMES[self] = on and true or nil
  end
  function frameOnly.IsKeyboardEnabled(self) return rawget(self, "_keyboardEnabled") == true end
  function frameOnly.EnableGamePadButton(self, on) self._gamePadButton = on ~= false end
  function frameOnly.IsGamePadButtonEnabled(self) return rawget(self, "_gamePadButton") == true end
  function frameOnly.EnableGamePadStick(self, on) self._gamePadStick = on ~= false end
  function frameOnly.IsGamePadStickEnabled(self) return rawget(self, "_gamePadStick") == true end
  function common.RegisterForClicks(self, ...) self._clicks = { ... } end
  function frameOnly.RegisterForDrag(self, ...) self._dragButtons = { ... } end
  function common.IsDragging(self) return rawget(self, "_dragging") == true end
  function common.IsMouseMotionFocus(self)
    for _, frame in ipairs(GetMouseFoci()) do
      if frame == self then return true end
    end
    return false
  end
  function common.IsMouseOver(self, top, bottom, left, right)
    local l, b, w, h = self:GetRect()
    if l == nil then return false end
    local parent = rawget(_G, "UIParent")
    local s = self:GetEffectiveScale() / (type(parent) == "table" and rawget(parent, "_scale") or 1)
    if s == 0 then s = 1 end
    local x, y = __SKV_CURSOR_X / s, __SKV_CURSOR_Y / s
    return l + (left or 0) <= x and x <= l + w + (right or 0) and b + (bottom or 0) <= y and y <= b + h + (top or 0)
  end

  -- Moving and sizing.
  function common.SetMovable(self, movable) self._movable = movable == true end
  function common.IsMovable(self) return rawget(self, "_movable") end
  function common.StartMoving(self)
    if blocked(self, "StartMoving") then return end
    if not rawget(self, "_movable") then return end
    self._moving = true
    __SKV_MOVING_FRAMES[self] = true
  end
  function common.StopMovingOrSizing(self)
    if blocked(self, "StopMovingOrSizing") then return end
    self._moving = false
    __SKV_MOVING_FRAMES[self] = nil
  end
  function frameOnly.StartSizing(self) self._sizing = rawget(self, "_resizable") == true end
  local function number(value) return type(value) == "number" and value or 0 end
  function frameOnly.SetResizeBounds(self, minW, minH, maxW, maxH)
    self._resizeBounds = { number(minW), number(minH), number(maxW), number(maxH) }
  end
  function frameOnly.GetResizeBounds(self)
    local b = rawget(self, "_resizeBounds") or { 0, 0, 0, 0 }
    return b[1], b[2], b[3], b[4]
  end
  local function insets(key)
    return function(self, left, right, top, bottom)
      self[key] = { left or 0, right or 0, top or 0, bottom or 0 }
      changedFrames[self] = true
    end, function(self)
      local i = rawget(self, key) or { 0, 0, 0, 0 }
      return i[1], i[2], i[3], i[4]
    end
  end
  frameOnly.SetClampRectInsets, frameOnly.GetClampRectInsets = insets("_clampInsets")
  frameOnly.SetHitRectInsets, frameOnly.GetHitRectInsets = insets("_hitInsets")

  -- Layout and drawing.
  local upperText, upperTexts = model.upperText, model.upperTexts
  function common.SetDrawLayer(self, layer, sublevel)
    -- upperText's kept answer read here: every region asks.
    self._drawLayer = layer == nil and "ARTWORK" or upperTexts[layer] or upperText(layer)
    -- Most regions are given no sublevel or 0 (or -0), which clamping
    -- gives back as it is.
    if sublevel == nil then
      self._subLevel = 0
    elseif sublevel == 0 then
      self._subLevel = sublevel
    else
      local level = tonumber(sublevel)
      self._subLevel = level and math.max(-8, math.min(7, math.floor(level))) or 0
    end
    changedFrames[self] = true
  end
  function common.GetDrawLayer(self)
    return rawget(self, "_drawLayer") or "ARTWORK", rawget(self, "_subLevel") or 0
  end
  function common.SetRoundLayoutToNearestPixel(self, enabled)
    if blocked(self, "SetRoundLayoutToNearestPixel") then return end
    self._roundLayout = enabled
  end
  function common.GetRoundLayoutToNearestPixel(self)
    local value = rawget(self, "_roundLayout")
    if value ~= nil then return value end
    __host_unimplemented_api_warn(tostring(rawget(self, "_type")) .. ":GetRoundLayoutToNearestPixel",
      __SKV_CallerLocation("Console:1"), "", "false (never set; the client's default isn't documented)")
    return false
  end
  function frameOnly.SetAlphaGradient(self, index, gradient)
    if index ~= 0 and index ~= 1 then
      __host_unimplemented_api_warn("Frame:SetAlphaGradient", __SKV_CallerLocation("Console:1"),
        tostring(index) .. ", { ... }",
        "nothing (SKV reads index 0, the left and top edges, and 1, the right and bottom ones)")
      return
    end
    local x, y
    if type(gradient) == "table" and type(gradient.GetXY) == "function" then
      x, y = gradient:GetXY()
    elseif type(gradient) == "table" then
      x, y = gradient.x, gradient.y
    end
    local values = rawget(self, "_alphaGradient") or { 0, 0, 0, 0 }
    values[2 * index + 1], values[2 * index + 2] = number(x), number(y)
    self._alphaGradient = values
    changedFrames[self] = true
  end
  function frameOnly.ClearAlphaGradient(self)
    self._alphaGradient = nil
    changedFrames[self] = true
  end
  function frameOnly.HasAlphaGradient(self) return rawget(self, "_alphaGradient") ~= nil end
  function frameOnly.SetWindow(self, window) self._window = window end
  function frameOnly.GetWindow(self)
    local object, steps = self, 0
    while type(object) == "table" and steps < 64 do
      local window = rawget(object, "_window")
      if window ~= nil then return window end
      object = rawget(object, "_parentFrame")
      steps = steps + 1
    end
    return nil
  end

  -- Text, colour and value fall-backs; the widget types bring their own.
  function common.SetText(self, text)
    text = text == nil and "" or tostring(text)
    -- A clock that sets its text every second changes it once a minute:
    -- the same text again leaves the window's picture alone.
    if rawget(self, "_text") == text then return end
    self._text = text
    changedFrames[self] = true
  end
  function common.GetText(self) return rawget(self, "_text") or "" end
  local function one(v) return type(v) == "number" and v or 1 end
  local function colour(self, r, g, b, a)
    r, g, b, a = one(r), one(g), one(b), one(a)
    local color = rawget(self, "_color")
    if type(color) == "table" and color[1] == r and color[2] == g and color[3] == b and color[4] == a then return end
    self._color = { r, g, b, a }
    changedFrames[self] = true
  end
  common.SetTextColor, common.SetVertexColor = colour, colour
  function common.GetVertexColor(self)
    local c = rawget(self, "_color") or { 1, 1, 1, 1 }
    return c[1], c[2], c[3], c[4]
  end
  function common.SetMinMaxValues(self, min, max)
    self._sbMin = type(min) == "number" and min or 0
    self._sbMax = type(max) == "number" and max or 100
    self._sbVal = rawget(self, "_sbVal") or self._sbMin
    changedFrames[self] = true
  end
  function common.SetValue(self, value)
    if rawget(self, "_sbMin") == nil then self._sbMin = 0 end
    if rawget(self, "_sbMax") == nil then self._sbMax = 100 end
    self._sbVal = type(value) == "number" and value or 0
    changedFrames[self] = true
  end
  function common.GetValue(self) return rawget(self, "_sbVal") or 0 end
  function common.DesaturateHierarchy(self, desaturation, excludeRoot)
    local strength = type(desaturation) == "number" and desaturation or 0
    local function walk(object, isRoot, depth)
      if depth > 64 then return end
      for _, child in ipairs(rawget(object, "_children") or {}) do
        local kind = rawget(child, "_type")
        if kind == "Texture" then
          if not (isRoot and excludeRoot) then
            local set = rawget(_G, "__SKV_SetDesaturation")
            if set then
              set(child, strength)
            else
              child._desaturation = strength
              changedFrames[child] = true
            end
          end
        elseif kind ~= "FontString" then
          walk(child, false, depth + 1)
        end
      end
    end
    walk(self, true, 1)
  end

  -- Attributes.
  function common.SetAttribute(self, key, value)
    if blocked(self, "SetAttribute") then return end
    local attributes = rawget(self, "_attributes")
    if not attributes then
      attributes = {}
      self._attributes = attributes
    end
    if key == nil then return end
    attributes[key] = value
    local scripts = rawget(self, "_scripts")
    local handler = type(scripts) == "table" and scripts.OnAttributeChanged or nil
    if handler then runAttributed(self, handler, key, value) end
  end
  function common.SetAttributeNoHandler(self, key, value)
    if blocked(self, "SetAttributeNoHandler") then return end
    local attributes = rawget(self, "_attributes")
    if not attributes then
      attributes = {}
      self._attributes = attributes
    end
    if key ~= nil then attributes[key] = value end
  end
  function common.ClearAttribute(self, key)
    if blocked(self, "ClearAttribute") then return false end
    local attributes = rawget(self, "_attributes")
    if not attributes or key == nil or attributes[key] == nil then return false end
    attributes[key] = nil
    local scripts = rawget(self, "_scripts")
    local handler = type(scripts) == "table" and scripts.OnAttributeChanged or nil
    if handler then runAttributed(self, handler, key, nil) end
    return true
  end
  function common.GetAttribute(self, key, name, suffix)
    local attributes = rawget(self, "_attributes")
    if name == nil then
      if not attributes or key == nil then return nil end
      return attributes[key]
    end
    if not attributes then return nil end
    local prefix = key == nil and "" or tostring(key)
    name, suffix = tostring(name), suffix == nil and "" or tostring(suffix)
    for _, candidate in ipairs({ prefix .. name .. suffix, "*" .. name .. suffix, prefix .. name .. "*", "*" .. name .. "*",
      prefix .. name, "*" .. name, name .. suffix, name .. "*", name }) do
      local value = attributes[candidate]
      if value ~= nil then return value end
    end
    return nil
  end

  -- Forbidden state and rolesets: kept and answered, never enforced.
  function common.IsForbidden(self) return rawget(self, "_forbidden") == true end
  function common.SetForbidden(self) self._forbidden = true end
  local function keptAspects(self)
    local aspects = rawget(self, "_forbiddenAspects")
    return type(aspects) == "table" and aspects or {}
  end
  local function aspectEnum()
    local enum = rawget(Enum, "ForbiddenAspect")
    return type(enum) == "table" and enum or nil
  end
  function common.HasAccessConstraints(self)
    return rawget(self, "_forbidden") == true or #keptAspects(self) > 0
  end
  function common.HasAnyForbiddenAspects(self, aspects)
    local kept = keptAspects(self)
    if aspects == nil then return #kept > 0 end
    local enum = aspectEnum()
    if not enum or type(aspects) ~= "number" then return false end
    for _, name in ipairs(kept) do
      local flag = enum[name]
      if type(flag) == "number" and bit.band(flag, aspects) ~= 0 then return true end
    end
    return false
  end
  function frameOnly.AddForbiddenAspects(self, aspects)
    local enum = aspectEnum()
    if not enum or type(aspects) ~= "number" then return end
    local kept = rawget(self, "_forbiddenAspects")
    if type(kept) ~= "table" then
      kept = {}
      self._forbiddenAspects = kept
    end
    for name, flag in pairs(enum) do
      if type(flag) == "number" and flag ~= 0 and bit.band(flag, aspects) == flag then
        local listed = false
        for _, have in ipairs(kept) do listed = listed or have == name end
        if not listed then kept[#kept + 1] = name end
      end
    end
  end
  function frameOnly.GetInheritableForbiddenAspects(self, path)
    local enum = aspectEnum()
    local mask = 0
    for _, name in ipairs(keptAspects(self)) do
      local flag = enum and enum[name]
      if type(flag) == "number" then mask = bit.bor(mask, flag) end
    end
    if mask ~= 0 then
      __host_unimplemented_api_warn("Frame:GetInheritableForbiddenAspects", __SKV_CallerLocation("Console:1"),
        __SKV_FormatValue(path), mask .. " (every aspect it has: which pass on along a path isn't documented)")
    end
    return mask
  end
  local function splitNames(text)
    local names = {}
    for name in string.gmatch(tostring(text or ""), "[^,%s]+") do names[#names + 1] = name end
    return names
  end
  model.splitNames = splitNames
  function frameOnly.SetRolesets(self, rolesets)
    local names = splitNames(rolesets)
    self._rolesets = #names > 0 and names or nil
  end
  function frameOnly.AddRoleset(self, roleset)
    if type(roleset) ~= "string" or roleset == "" then return end
    local list = rawget(self, "_rolesets")
    if type(list) ~= "table" then
      list = {}
      self._rolesets = list
    end
    for _, name in ipairs(list) do
      if name == roleset then return end
    end
    list[#list + 1] = roleset
  end
  function frameOnly.GetRolesetNames(self)
    local list = rawget(self, "_rolesets")
    if type(list) ~= "table" then return { "roleless" } end
    local copy = {}
    for i = 1, #list do copy[i] = list[i] end
    return copy
  end
  function frameOnly.IsRolesetFiltered() return false end
end
