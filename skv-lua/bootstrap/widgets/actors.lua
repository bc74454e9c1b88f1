-- Section 12: model scene actors and the housing catalog searcher. The
-- emulated client draws no models and has no housing decor: both objects
-- keep the state they are given, answer from it, run their scripts, and
-- report through the documented stubs whatever they can't simulate.
do
  local model = __SKV_FRAME_MODEL
  local xml = model.xml

  local function num(value, default)
    if type(value) ~= "number" then return default end
    return value
  end
  local function report(api, args, answer)
    __host_unimplemented_api_warn(api, __SKV_CallerLocation("Console:1"), args, answer)
  end

  local actorMethods = {}
  for name, fn in pairs(model.scriptMethods) do actorMethods[name] = fn end
  function actorMethods:GetName() return self._name end
  function actorMethods:GetParent() return self._parent end
  function actorMethods:IsForbidden() return false end
  function actorMethods:Show() self._shown = true end
  function actorMethods:Hide() self._shown = false end
  function actorMethods:SetShown(show) self._shown = show == true end
  function actorMethods:IsShown() return self._shown end
  function actorMethods:IsVisible()
    local scene = self._parent
    return self._shown == true and type(scene) == "table" and model.isVisible(scene)
  end
  function actorMethods:SetAlpha(a) self._alpha = num(a, 1) end
  function actorMethods:GetAlpha() return self._alpha end
  function actorMethods:SetScale(s) self._scale = num(s, 1) end
  function actorMethods:GetScale() return self._scale end
  function actorMethods:SetPosition(x, y, z) self._position = { num(x, 0), num(y, 0), num(z, 0) } end
  function actorMethods:GetPosition() return self._position[1], self._position[2], self._position[3] end
  for _, angle in ipairs({ "Yaw", "Pitch", "Roll" }) do
    local key = "_" .. string.lower(angle)
    actorMethods["Set" .. angle] = function(self, value) self[key] = num(value, 0) end
    actorMethods["Get" .. angle] = function(self) return self[key] end
  end
  function actorMethods:SetUseCenterForOrigin(x, y, z) self._centerForOrigin = { x == true, y == true, z == true } end
  function actorMethods:IsUsingCenterForOrigin()
    return self._centerForOrigin[1], self._centerForOrigin[2], self._centerForOrigin[3]
  end
  function actorMethods:SetDesaturation(strength) self._desaturation = num(strength, 0) end
  function actorMethods:GetDesaturation() return self._desaturation end
  function actorMethods:SetParticleOverrideScale(scale) self._particleScale = tonumber(scale) end
  function actorMethods:GetParticleOverrideScale() return self._particleScale end
  function actorMethods:ClearModel() end
  function actorMethods:StopAnimationKit() end
  function actorMethods:SetSpellVisualKit(kit, oneShot)
    if kit == nil or kit == 0 then return end
    report("ModelSceneFrameActor:SetSpellVisualKit", tostring(kit) .. ", " .. tostring(oneShot), "nothing (SKV draws no models)")
  end
  function actorMethods:IsLoaded() return false end
  __SKV_WIDGET_WHERE_DOCUMENTED.modelsceneframeactor = {
    SetShowFloatingProjectedTextures = function(self, show) self._projectedTextures = show == true end,
    IsShowingFloatingProjectedTextures = function(self)
      if self._projectedTextures ~= nil then return self._projectedTextures end
      report("ModelSceneFrameActor:IsShowingFloatingProjectedTextures", "", "false (never set)")
      return false
    end,
  }
  setmetatable(actorMethods, { __index = model.stubLookup("modelsceneframeactor") })
  local actorMeta = { __index = actorMethods }

  local actorTemplateAttributes = { name = true, mixin = true, securemixin = true, virtual = true, inherits = true }
  local function applyActorTemplates(actor, list, ctx, el, depth, budget)
    depth = depth or 1
    budget = budget or { left = xml.templateBudget }
    for name in xml.eachName(list) do
      local template = __SKV_XML_TEMPLATES[name]
      if template and xml.lower(template.el.tag) == "actor" and depth <= 32 and budget.left > 0 then
        budget.left = budget.left - 1
        local sub = xml.subContext(ctx, template.file)
        local tel = template.el
        local inherits = xml.attrOf(tel, "inherits")
        if inherits then applyActorTemplates(actor, inherits, sub, tel, depth + 1, budget) end
        xml.reportUnknownAttributes(sub, tel, actorTemplateAttributes)
        xml.applyMixins(actor, xml.attrOf(tel, "mixin"), sub, tel)
        xml.applyMixins(actor, xml.attrOf(tel, "securemixin"), sub, tel)
        for i = 1, #tel do
          local child = tel[i]
          local tag = type(child) == "table" and xml.lower(child.tag)
          if tag == "scripts" or tag == "keyvalues" then
            xml.children[tag](actor, child, sub, tel)
          elseif tag then
            xml.notRead(sub, child, tel)
          end
        end
      elseif not (template and xml.lower(template.el.tag) == "actor") then
        xml.warn(ctx, el, "Actor template '" .. name .. "' isn't loaded; the actor is built without it")
      end
    end
  end
  function __SKV_ApplyActorTemplates(actor, list, caller)
    xml.build(applyActorTemplates, actor, list, xml.newContext(caller or "CreateActor"), nil)
  end

  function __SKV_CreateActor(scene, name, templates)
    local actor = setmetatable({ _name = name, _parent = scene, _scripts = {}, _shown = true, _alpha = 1, _scale = 1,
      _position = { 0, 0, 0 }, _yaw = 0, _pitch = 0, _roll = 0, _centerForOrigin = { false, false, false },
      _desaturation = 0 }, actorMeta)
    local actors = rawget(scene, "_actors")
    if type(actors) ~= "table" then
      actors = {}
      scene._actors = actors
    end
    actors[#actors + 1] = actor
    if type(name) == "string" and name ~= "" then model.setNamedGlobal(name, actor, "Actor") end
    if type(templates) == "string" and templates ~= "" then
      local info = __debug.getinfo(2, "Sl")
      local caller = info and info.what ~= "C" and (__SKV_SourceName(info) .. ":" .. math.max(1, info.currentline or 1)) or nil
      __SKV_ApplyActorTemplates(actor, templates, caller)
    end
    local onLoad = actor._scripts.OnLoad
    if onLoad then __SKV_SafeDispatchFor(rawget(scene, "_addon"), onLoad, actor) end
    return actor
  end

  -- The housing catalog searcher.
  local searcherMethods = {}
  local function changed(self)
    if self._autoUpdate then self:RunSearch() end
  end
  for _, filter in ipairs({ "AllowedIndoors", "AllowedOutdoors", "BaseVariantOnly", "Collected", "CustomizableOnly",
    "FirstAcquisitionBonusOnly", "StoredOnly", "Uncollected" }) do
    local key, getter = "_" .. filter, "Is" .. filter .. "Active"
    searcherMethods["Set" .. filter] = function(self, on)
      on = on and true or false
      local before = rawget(self, key)
      self[key] = on
      if before ~= on then changed(self) end
    end
    searcherMethods[getter] = function(self)
      local value = rawget(self, key)
      if value == nil then
        report("HousingCatalogSearcher:" .. getter, "", "false")
        return false
      end
      return value
    end
    searcherMethods["Toggle" .. filter] = function(self) self["Set" .. filter](self, not self[getter](self)) end
  end
  for _, parameter in ipairs({ "SearchText", "FilteredCategoryID", "FilteredSubcategoryID", "EditorModeContext" }) do
    local key = "_" .. parameter
    searcherMethods["Set" .. parameter] = function(self, value)
      local before = rawget(self, key)
      self[key] = value
      if before ~= value then changed(self) end
    end
    searcherMethods["Get" .. parameter] = function(self) return rawget(self, key) end
  end
  function searcherMethods:SetSortType(sortType)
    local before = rawget(self, "_sortType")
    self._sortType = sortType
    if before ~= sortType then changed(self) end
  end
  function searcherMethods:GetSortType()
    local value = rawget(self, "_sortType")
    if value == nil then
      report("HousingCatalogSearcher:GetSortType", "", "0")
      return 0
    end
    return value
  end
  function searcherMethods:SetAllInFilterTagGroup(groupID, active)
    self._tagGroups[groupID] = { all = active, tags = {} }
    changed(self)
  end
  function searcherMethods:SetFilterTagStatus(groupID, tagID, active)
    local group = self._tagGroups[groupID]
    if not group then
      group = { tags = {} }
      self._tagGroups[groupID] = group
    end
    group.tags[tagID] = active
    changed(self)
  end
  function searcherMethods:GetFilterTagStatus(groupID, tagID)
    local group = self._tagGroups[groupID]
    if group and group.tags[tagID] ~= nil then return group.tags[tagID] end
    if group and group.all ~= nil then return group.all end
    report("HousingCatalogSearcher:GetFilterTagStatus", tostring(groupID) .. ", " .. tostring(tagID), "false")
    return false
  end
  function searcherMethods:ToggleFilterTag(groupID, tagID)
    self:SetFilterTagStatus(groupID, tagID, not self:GetFilterTagStatus(groupID, tagID))
  end
  function searcherMethods:SetResultsUpdatedCallback(callback) self._resultsUpdated = callback end
  function searcherMethods:SetAutoUpdateOnParamChanges(auto) self._autoUpdate = auto and true or false end
  function searcherMethods:RunSearch()
    if self._updatePending then return end
    self._updatePending = true
    C_Timer.After(0, function()
      self._updatePending = false
      if self._resultsUpdated then self._resultsUpdated() end
    end)
  end
  function searcherMethods:IsSearchInProgress() return false end
  function searcherMethods:GetCatalogSearchResults() return {} end
  function searcherMethods:GetAllSearchItems() return {} end
  function searcherMethods:GetNumSearchItems() return 0 end
  function searcherMethods:GetSearchCount() return 0 end
  setmetatable(searcherMethods, { __index = model.stubLookup("housingcatalogsearcher") })
  local searcherMeta = { __index = searcherMethods }

  function __SKV_CreateCatalogSearcher()
    return setmetatable({ _tagGroups = {} }, searcherMeta)
  end
end
