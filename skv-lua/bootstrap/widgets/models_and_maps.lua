-- Section 12: the engine widget types behind features the emulated client
-- doesn't draw (3D models, map blobs and units, fog of war, cooldown
-- swipes, colour wheels). Their methods keep what they're given and answer
-- it back; drawing and query methods answer "nothing here".
do
  local model = __SKV_FRAME_MODEL
  local widgets = model.widgets
  local num, fire, noisy, merge = widgets.num, widgets.fire, widgets.noisy, widgets.merge

  local function kept(key, default, method, convert)
    return function(self, value)
      self[key] = convert and convert(value) or value
    end, function(self)
      local value = rawget(self, key)
      if value == nil then
        if method then return noisy(self, method, default, type(default) == "string" and default or nil) end
        return default
      end
      return value
    end
  end
  local function truthy(value) return value and true or false end
  local function onlyTrue(value) return value == true end
  local function keep(key)
    return function(self, value) self[key] = value end
  end

  -- Model scenes.
  local scene = {}
  function scene.CreateActor(self, name, template) return __SKV_CreateActor(self, name, template) end
  function scene.GetNumActors(self) return #(rawget(self, "_actors") or {}) end
  function scene.GetActorAtIndex(self, i) return (rawget(self, "_actors") or {})[i] end
  function scene.SetViewInsets(self, l, r, t, b) self._viewInsets = { num(l, 0), num(r, 0), num(t, 0), num(b, 0) } end
  function scene.GetViewInsets(self)
    local i = rawget(self, "_viewInsets") or { 0, 0, 0, 0 }
    return i[1], i[2], i[3], i[4]
  end
  scene.SetDrawLayer, scene.GetDrawLayer = kept("_drawLayer", "ARTWORK", "GetDrawLayer", function(layer)
    return layer == nil and "ARTWORK" or string.upper(tostring(layer))
  end)
  scene.SetAllowOverlappedModels, scene.GetAllowOverlappedModels = kept("_allowOverlapped", false,
    "GetAllowOverlappedModels", onlyTrue)
  scene.SetLightVisible, scene.IsLightVisible = kept("_lightVisible", false, "IsLightVisible", onlyTrue)
  local function keptNumbers(setter, getter, count)
    local key = "_kept" .. setter
    scene[setter] = function(self, ...)
      local values = {}
      for i = 1, count do values[i] = num((select(i, ...)), 0) end
      self[key] = values
    end
    scene[getter] = function(self)
      local values = rawget(self, key)
      if values == nil then
        noisy(self, getter, 0, count == 1 and "0" or "zeros")
        values = {}
        for i = 1, count do values[i] = 0 end
      end
      return unpack(values, 1, count)
    end
  end
  for _, entry in ipairs({ { "CameraPosition", 3 }, { "LightPosition", 3 }, { "LightDirection", 3 },
    { "LightAmbientColor", 3 }, { "LightDiffuseColor", 3 }, { "FogColor", 3 }, { "ViewTranslation", 2 },
    { "CameraNearClip", 1 }, { "CameraFarClip", 1 }, { "CameraFieldOfView", 1 }, { "FogNear", 1 }, { "FogFar", 1 } }) do
    keptNumbers("Set" .. entry[1], "Get" .. entry[1], entry[2])
  end
  function scene.ClearFog(self)
    self._keptSetFogColor, self._keptSetFogNear, self._keptSetFogFar = nil, nil, nil
  end
  function scene.SetLightType(self, t) self._lightType = t end
  function scene.GetLightType(self) return rawget(self, "_lightType") end
  scene.SetDesaturation = keep("_desaturation")
  scene.SetPaused = keep("_paused")
  local function setAxes(self, forward, right, up) self._cameraAxes = { forward = forward, right = right, up = up } end
  function scene.SetCameraOrientationByAxisVectors(self, ...)
    local v = {}
    for i = 1, 9 do v[i] = num((select(i, ...)), 0) end
    setAxes(self, { v[1], v[2], v[3] }, { v[4], v[5], v[6] }, { v[7], v[8], v[9] })
  end
  function scene.SetCameraOrientationByYawPitchRoll(self, yaw, pitch, roll)
    local y, p, r = num(yaw, 0), num(pitch, 0), num(roll, 0)
    local forward = { math.cos(p) * math.cos(y), math.cos(p) * math.sin(y), -math.sin(p) }
    local right0 = { math.sin(y), -math.cos(y), 0 }
    local up0 = { math.sin(p) * math.cos(y), math.sin(p) * math.sin(y), math.cos(p) }
    local right, up = {}, {}
    for i = 1, 3 do
      right[i] = right0[i] * math.cos(r) + up0[i] * math.sin(r)
      up[i] = up0[i] * math.cos(r) - right0[i] * math.sin(r)
    end
    setAxes(self, forward, right, up)
  end
  for _, axis in ipairs({ "Forward", "Right", "Up" }) do
    local field = string.lower(axis)
    scene["GetCamera" .. axis] = function(self)
      local axes = rawget(self, "_cameraAxes")
      if axes == nil then
        noisy(self, "GetCamera" .. axis, 0, "zeros")
        return 0, 0, 0
      end
      local v = axes[field]
      return v[1], v[2], v[3]
    end
  end
  __SKV_WIDGET_TYPES.ModelScene = { methods = scene }

  -- Models.
  local function deepCopy(value, depth)
    if type(value) ~= "table" or depth > 16 then return value end
    local copy = {}
    for k, v in pairs(value) do copy[k] = deepCopy(v, depth + 1) end
    return copy
  end
  local modelMethods = {}
  function modelMethods.ClearModel() end
  function modelMethods.RefreshCamera() end
  function modelMethods.SetLight(self, enabled, light)
    self._light = { enabled = enabled == true, light = deepCopy(light, 1) }
  end
  local function documentedStub(self, method, ...)
    local methods = rawget(getmetatable(self) or {}, "__index")
    local lookup = type(methods) == "table" and getmetatable(methods) or nil
    local index = lookup and lookup.__index
    local stub = type(index) == "function" and index(methods, method) or nil
    if type(stub) == "function" then return stub(self, ...) end
  end
  function modelMethods.GetLight(self)
    local light = rawget(self, "_light")
    if light == nil then return documentedStub(self, "GetLight") end
    return light.enabled, deepCopy(light.light, 1)
  end
  local characterMethods = merge({}, modelMethods)
  characterMethods.SetPortraitZoom = function(self, z) self._portraitZoom = num(z, 0) end
  characterMethods.SetRotation = function(self, r) self._modelRotation = num(r, 0) end
  -- No model is drawn here: the unit is kept, a refresh changes nothing.
  characterMethods.SetUnit = function(self, unit) self._unit = unit end
  characterMethods.RefreshUnit = function() end
  characterMethods.SetDisplayInfo = function(self, displayID) self._displayInfo = num(displayID, 0) end
  characterMethods.GetDisplayInfo = function(self)
    local id = rawget(self, "_displayInfo")
    if id == nil then return documentedStub(self, "GetDisplayInfo") end
    return id
  end
  characterMethods.SetKeepModelOnHide, characterMethods.GetKeepModelOnHide = kept("_keepModelOnHide", false,
    "GetKeepModelOnHide", truthy)
  local dressUpMethods = merge({}, characterMethods)
  function dressUpMethods.SetAutoDress(self, b) self._autoDress = b == true end
  function dressUpMethods.GetAutoDress(self)
    local value = rawget(self, "_autoDress")
    if value == nil then return documentedStub(self, "GetAutoDress") end
    return value
  end
  __SKV_WIDGET_TYPES.Model = { methods = modelMethods }
  __SKV_WIDGET_TYPES.PlayerModel = { methods = characterMethods }
  __SKV_WIDGET_TYPES.TabardModel = { methods = characterMethods }
  __SKV_WIDGET_TYPES.CinematicModel = { methods = characterMethods }
  __SKV_WIDGET_TYPES.DressUpModel = { methods = dressUpMethods }
  function IsUnitModelReadyForUI() return false end

  -- World map frames.
  local blob = {}
  blob.SetMapID, blob.GetMapID = kept("_mapID", 0, "GetMapID")
  function blob.DrawAll() end
  function blob.DrawNone() end
  function blob.DrawBlob() end
  for _, name in ipairs({ "EnableMerging", "EnableSmoothing", "SetMergeThreshold", "SetNumSplinePoints", "SetBorderAlpha",
    "SetBorderScalar", "SetBorderTexture", "SetFillAlpha", "SetFillTexture" }) do
    blob[name] = keep("_kept" .. name)
  end
  local questBlob = merge({}, blob)
  function questBlob.GetNumTooltips() return 0 end
  function questBlob.UpdateMouseOverTooltip() return nil, nil end
  local scenarioBlob = merge({}, blob)
  function scenarioBlob.GetScenarioTooltipText() return nil end
  function scenarioBlob.UpdateMouseOverTooltip() return false end
  __SKV_WIDGET_TYPES.QuestPOIFrame = { methods = questBlob }
  __SKV_WIDGET_TYPES.ScenarioPOIFrame = { methods = scenarioBlob }
  __SKV_WIDGET_TYPES.ArchaeologyDigSiteFrame = { methods = blob }

  local fog = {}
  function fog.SetUiMapID(self, id)
    if rawget(self, "_uiMapID") == id then return end
    self._uiMapID = id
    fire(self, "OnUiMapChanged", id)
  end
  function fog.GetUiMapID(self) return rawget(self, "_uiMapID") end
  fog.SetFogOfWarBackgroundAtlas, fog.GetFogOfWarBackgroundAtlas = kept("_fogBackgroundAtlas", "", "GetFogOfWarBackgroundAtlas")
  fog.SetFogOfWarBackgroundTexture, fog.GetFogOfWarBackgroundTexture = kept("_fogBackgroundTexture", nil)
  fog.SetFogOfWarMaskAtlas, fog.GetFogOfWarMaskAtlas = kept("_fogMaskAtlas", "", "GetFogOfWarMaskAtlas")
  fog.SetFogOfWarMaskTexture, fog.GetFogOfWarMaskTexture = kept("_fogMaskTexture", nil)
  fog.SetMaskScalar, fog.GetMaskScalar = kept("_maskScalar", 0, "GetMaskScalar")
  __SKV_WIDGET_TYPES.FogOfWarFrame = { methods = fog }

  local units = {}
  function units.GetMouseOverUnits() end
  function units.AddUnit(self, unit, asset, width, height, r, g, b, a, sublayer, showFacing)
    local list = rawget(self, "_mapUnits")
    if type(list) ~= "table" then
      list = {}
      self._mapUnits = list
    end
    list[#list + 1] = { unit = unit, asset = asset, width = width, height = height, color = { r, g, b, a },
      sublayer = sublayer, showFacing = showFacing }
  end
  function units.ClearUnits(self) self._mapUnits = {} end
  function units.FinalizeUnits() end
  function units.SetUnitColor(self, unit, r, g, b, a)
    local colours = rawget(self, "_unitColors")
    if type(colours) ~= "table" then
      colours = {}
      self._unitColors = colours
    end
    if unit ~= nil then colours[unit] = { r, g, b, a } end
  end
  units.SetUiMapID, units.GetUiMapID = kept("_uiMapID", 0, "GetUiMapID")
  units.SetPlayerPingScale, units.GetPlayerPingScale = kept("_playerPingScale", 1, "GetPlayerPingScale")
  function units.SetPlayerPingTexture(self, textureType, asset, width, height)
    local textures = rawget(self, "_pingTextures")
    if type(textures) ~= "table" then
      textures = {}
      self._pingTextures = textures
    end
    if textureType ~= nil then textures[textureType] = { asset = asset, width = width or 0, height = height or 0 } end
  end
  function units.StartPlayerPing(self) self._pinging = true end
  function units.StopPlayerPing(self) self._pinging = nil end
  __SKV_WIDGET_TYPES.UnitPositionFrame = { methods = units }

  local minimap = {}
  function minimap.UpdateBlips() end
  minimap.SetIconScale = keep("_iconScale")
  minimap.SetMaskTexture = keep("_maskTexture")
  __SKV_WIDGET_TYPES.Minimap = { methods = minimap }

  -- Cooldowns.
  local cooldown = {}
  for _, name in ipairs({ "Reverse", "DrawSwipe", "DrawEdge", "DrawBling", "HideCountdownNumbers" }) do
    cooldown["Set" .. name], cooldown["Get" .. name] = kept("_cd" .. name, false, "Get" .. name, truthy)
  end
  cooldown.SetUseCircularEdge = function(self, b) self._cdUseCircularEdge = b and true or false end
  cooldown.SetUseAuraDisplayTime, cooldown.GetUseAuraDisplayTime = kept("_cdUseAuraDisplayTime", false, nil, truthy)
  cooldown.SetEdgeScale, cooldown.GetEdgeScale = kept("_cdEdgeScale", 1, "GetEdgeScale", function(s) return num(s, 1) end)
  function cooldown.SetRotation(self, r) self._cdRotation = num(r, 0) end
  function cooldown.GetRotation(self) return rawget(self, "_cdRotation") or 0 end
  for _, name in ipairs({ "Swipe", "Edge", "Bling" }) do
    cooldown["Set" .. name .. "Texture"] = function(self, texture, r, g, b, a)
      self["_cd" .. name .. "Texture"] = { texture = texture, color = { num(r, 1), num(g, 1), num(b, 1), num(a, 1) } }
    end
  end
  function cooldown.SetEdgeColor(self, r, g, b, a) self._cdEdgeColor = { num(r, 0), num(g, 0), num(b, 0), num(a, 1) } end
  function cooldown.SetSwipeColor(self, r, g, b, a) self._cdSwipeColor = { num(r, 0), num(g, 0), num(b, 0), num(a, 1) } end
  function cooldown.SetCooldown(self, start, duration, modRate)
    self._cooldown = { start = num(start, 0), duration = num(duration, 0), modRate = num(modRate, 1) }
  end
  function cooldown.GetCooldownTimes(self)
    local c = rawget(self, "_cooldown")
    if not c then return 0, 0 end
    return c.start * 1000, c.duration * 1000
  end
  function cooldown.GetCooldownDuration(self)
    local c = rawget(self, "_cooldown")
    if not c then return 0 end
    return c.duration * 1000 * c.modRate
  end
  function cooldown.GetCooldownDisplayDuration(self)
    local c = rawget(self, "_cooldown")
    if not c then return 0 end
    return c.duration * 1000
  end
  function cooldown.Clear(self) self._cooldown = nil end
  function cooldown.Pause(self)
    if rawget(self, "_pausedAt") == nil then self._pausedAt = GetTime() end
  end
  function cooldown.Resume(self)
    local pausedAt = rawget(self, "_pausedAt")
    if pausedAt == nil then return end
    local c = rawget(self, "_cooldown")
    if c then c.start = c.start + (GetTime() - pausedAt) end
    self._pausedAt = nil
  end
  function cooldown.IsPaused(self) return rawget(self, "_pausedAt") ~= nil end
  cooldown.SetCountdownFont = keep("_cdCountdownFont")
  cooldown.SetCountdownAbbrevThreshold = keep("_cdCountdownAbbrevThreshold")
  function cooldown.SetTexCoordRange(self, low, high) self._cdTexCoordRange = { low, high } end
  __SKV_WIDGET_TYPES.Cooldown = { methods = cooldown }

  -- Colour select: the wheel and its thumbs are kept textures.
  local colorSelect = {}
  for _, name in ipairs({ "ColorWheelTexture", "ColorWheelThumbTexture", "ColorValueTexture", "ColorValueThumbTexture",
    "ColorAlphaTexture", "ColorAlphaThumbTexture" }) do
    colorSelect["Set" .. name] = keep("_" .. name)
    colorSelect["Get" .. name] = function(self) return rawget(self, "_" .. name) end
  end
  function colorSelect.ClearColorWheelTexture(self) self._ColorWheelTexture = nil end
  __SKV_WIDGET_TYPES.ColorSelect = { methods = colorSelect }

  -- Objects made before the widget types were registered (the standard
  -- frames and whatever they made for themselves) take their type's methods
  -- now, as if made after it.
  for _, object in ipairs(__SKV_FRAMES) do
    if type(object) == "table" then setmetatable(object, __SKV_TypeMetatable(rawget(object, "_type"))) end
  end
end
