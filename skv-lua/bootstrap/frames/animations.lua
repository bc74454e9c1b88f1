-- Section 12: animation groups and animations. Groups play on the
-- simulation tick; what they do to a target is published in the target's
-- `_anim...` fields, which are cleared and computed again on every refresh.
-- A region's own alpha, anchors and texture are never changed, except by
-- the final-alpha option when a group finishes.
do
  -- Asked on every object the UI builds: upvalues, not look-ups in the
  -- global table, which Blizzard's UI fills with tens of thousands of names.
  local type, rawget, rawset, tonumber, tostring, pairs, ipairs = type, rawget, rawset, tonumber, tostring, pairs, ipairs
  local model = __SKV_FRAME_MODEL
  local xml = model.xml

  __SKV_ANIM_TYPES = { alpha = "Alpha", translation = "Translation", linetranslation = "LineTranslation",
    scale = "Scale", linescale = "LineScale", rotation = "Rotation", flipbook = "FlipBook",
    vertexcolor = "VertexColor", texturecoordtranslation = "TextureCoordTranslation", path = "Path",
    animation = "Animation", radialprogress = "RadialProgress" }
  __SKV_ANIM_TYPE_METHODS = {}

  local active = {}
  local effected = {}

  local function num(value, default)
    if type(value) ~= "number" then return default end
    return value
  end
  local function regionOf(object)
    if rawget(object, "_objType") == "AnimationGroup" then return rawget(object, "_parent") end
    local group = rawget(object, "_group")
    return group and rawget(group, "_parent")
  end
  local function fire(object, script, ...)
    local scripts = rawget(object, "_scripts")
    local handler = type(scripts) == "table" and scripts[script] or nil
    if not handler then return end
    local region = regionOf(object)
    __SKV_SafeDispatchFor(type(region) == "table" and rawget(region, "_addon") or nil, handler, object, ...)
  end

  -- Script methods shared by groups, animations and actors.
  local scriptMethods = {}
  -- A handler that isn't a function (nil clears a script, for SetScript) is
  -- refused at the caller's line, as a frame's is; both methods run under
  -- engineFunction's closure, which keeps a tail call's caller.
  local function usageOf(self, method)
    local kind = rawget(self, "_objType")
    return "Usage: " .. (type(kind) == "string" and kind or "Animation") .. ":" .. method .. "(scriptType, handler)"
  end
  function scriptMethods:SetScript(script, fn)
    if type(fn) ~= "function" and fn ~= nil then error(usageOf(self, "SetScript"), 3) end
    model.scriptsOf(self)[script] = fn
    __SKV_NoteScriptTaint(self, fn, issecure())
  end
  function scriptMethods:GetScript(script)
    local scripts = rawget(self, "_scripts")
    return type(scripts) == "table" and scripts[script] or nil
  end
  function scriptMethods:HookScript(script, hook)
    if type(hook) ~= "function" then error(usageOf(self, "HookScript"), 3) end
    local scripts = model.scriptsOf(self)
    local old = scripts[script]
    if old then
      scripts[script] = function(...)
        old(...)
        return hook(...)
      end
    else
      scripts[script] = hook
    end
  end
  scriptMethods.SetScript = __SKV_BASE.engineFunction(scriptMethods.SetScript)
  scriptMethods.HookScript = __SKV_BASE.engineFunction(scriptMethods.HookScript)
  model.scriptMethods = scriptMethods

  local function objectMethods(methods, supported)
    for name, fn in pairs(scriptMethods) do methods[name] = fn end
    methods.HasScript = function(_, script) return supported[script] == true end
    methods.GetName = function(self) return rawget(self, "_name") end
    methods.GetObjectType = function(self) return rawget(self, "_objType") end
    methods.IsObjectType = function(self, t)
      return t == rawget(self, "_objType") or (t == "Animation" and rawget(self, "_group") ~= nil)
    end
    methods.IsForbidden = function() return false end
    methods.GetDebugName = function(self)
      local name = rawget(self, "_name")
      if type(name) == "string" and name ~= "" then return name end
      local parent = self:GetParent()
      local parentName = type(parent) == "table" and type(parent.GetDebugName) == "function" and parent:GetDebugName() or "?"
      return tostring(parentName) .. "." .. tostring(rawget(self, "_objType"))
    end
    return methods
  end
  local groupScripts = { OnLoad = true, OnPlay = true, OnPause = true, OnStop = true, OnFinished = true, OnUpdate = true,
    OnLoop = true }
  local animScripts = { OnLoad = true, OnPlay = true, OnPause = true, OnStop = true, OnFinished = true, OnUpdate = true }

  -- Scheduling: the group's length, and each order's start into `starts`
  -- when the caller gives a table for them. Every playing group is
  -- scheduled each tick, so the spans and orders are scratch, emptied each
  -- time (no other code runs while they are used); the starts are the
  -- caller's own, since an addon's code that the tick reaches before it has
  -- read them all (a region's GetParent, say) may ask a group's duration.
  local scheduleSpans, scheduleOrders = {}, {}
  local function schedule(group, starts)
    local spans, orders = scheduleSpans, scheduleOrders
    for order in pairs(spans) do spans[order] = nil end
    for i = #orders, 1, -1 do orders[i] = nil end
    if starts then
      for order in pairs(starts) do starts[order] = nil end
    end
    for _, anim in ipairs(group._anims) do
      local span = anim._startDelay + anim._duration + anim._endDelay
      if spans[anim._order] == nil or span > spans[anim._order] then spans[anim._order] = span end
    end
    for order in pairs(spans) do orders[#orders + 1] = order end
    table.sort(orders)
    local total = 0
    for _, order in ipairs(orders) do
      if starts then starts[order] = total end
      total = total + spans[order]
    end
    return total
  end
  -- The animations by order, those of one order as they were made (an
  -- insertion sort keeps ties where they stand).
  local function playOrder(group)
    local list = {}
    for i, anim in ipairs(group._anims) do
      local order, at = anim._order, i
      while at > 1 and list[at - 1]._order > order do
        list[at] = list[at - 1]
        at = at - 1
      end
      list[at] = anim
    end
    return list
  end

  local function smooth(kind, p)
    if kind == "IN" then return p * p end
    if kind == "OUT" then return 1 - (1 - p) * (1 - p) end
    if kind == "IN_OUT" then
      if p < 0.5 then return 2 * p * p end
      return 1 - 2 * (1 - p) * (1 - p)
    end
    if kind == "OUT_IN" then
      if p < 0.5 then return 0.5 * (1 - (1 - 2 * p) * (1 - 2 * p)) end
      return 0.5 + 0.5 * (2 * p - 1) * (2 * p - 1)
    end
    return p
  end
  local function lerp(a, b, p) return a + (b - a) * p end

  local function resolveTarget(anim)
    local group = rawget(anim, "_group")
    local region = group and rawget(group, "_parent")
    local target = rawget(anim, "_target")
    if target ~= nil then return target end
    local key = rawget(anim, "_childKey") or rawget(anim, "_targetKey")
    if key ~= nil and region then
      local current = region
      for part in string.gmatch(tostring(key), "[^%.]+") do
        if type(current) ~= "table" then return nil end
        if string.sub(string.lower(part), 1, 7) == "$parent" then
          current = type(current.GetParent) == "function" and current:GetParent() or nil
        else
          current = current[part]
        end
      end
      return type(current) == "table" and current or nil
    end
    local name = rawget(anim, "_targetName")
    if name ~= nil then
      local found = model.frameByIdOrName(__SKV_ExpandParentName(name, region))
      return type(found) == "table" and found or nil
    end
    return region
  end

  -- Transforms a refresh took off their targets, filled in again by the
  -- next: a playing animation's target gets one every tick.
  local spareTransforms, spareTransformCount = {}, 0
  local kSpareTransforms = 64
  local function transformOf(target)
    local transform = rawget(target, "_animTransform")
    if not transform then
      if spareTransformCount > 0 then
        transform = spareTransforms[spareTransformCount]
        spareTransforms[spareTransformCount] = nil
        spareTransformCount = spareTransformCount - 1
        transform.offsetX, transform.offsetY, transform.scaleX, transform.scaleY = 0, 0, 1, 1
        transform.originPoint, transform.originX, transform.originY = "CENTER", 0, 0
      else
        transform = { offsetX = 0, offsetY = 0, scaleX = 1, scaleY = 1, originPoint = "CENTER", originX = 0, originY = 0 }
      end
      target._animTransform = transform
    end
    return transform
  end

  local act = {}
  act.Alpha = function(anim, target, p) target._animAlpha = lerp(anim._fromAlpha, anim._toAlpha, p) end
  act.Translation = function(anim, target, p)
    local t = transformOf(target)
    t.offsetX, t.offsetY = t.offsetX + anim._offsetX * p, t.offsetY + anim._offsetY * p
  end
  act.LineTranslation = act.Translation
  act.Path = function(anim, target, p)
    local points = { { 0, 0 } }
    local controls = {}
    for i, point in ipairs(anim._controlPoints) do controls[i] = { point = point, at = i } end
    table.sort(controls, function(a, b)
      if a.point._order ~= b.point._order then return a.point._order < b.point._order end
      return a.at < b.at
    end)
    for _, entry in ipairs(controls) do points[#points + 1] = { entry.point._offsetX, entry.point._offsetY } end
    local n = #points
    local x, y = 0, 0
    if n > 1 then
      local pos = p * (n - 1)
      local i = math.min(n - 1, math.floor(pos) + 1)
      local t = pos - (i - 1)
      x, y = lerp(points[i][1], points[i + 1][1], t), lerp(points[i][2], points[i + 1][2], t)
    end
    local transform = transformOf(target)
    transform.offsetX, transform.offsetY = transform.offsetX + x, transform.offsetY + y
  end
  act.Scale = function(anim, target, p)
    local t = transformOf(target)
    t.scaleX = t.scaleX * lerp(anim._fromScaleX, anim._toScaleX, p)
    t.scaleY = t.scaleY * lerp(anim._fromScaleY, anim._toScaleY, p)
    t.originPoint, t.originX, t.originY = anim._origin[1], anim._origin[2], anim._origin[3]
  end
  act.LineScale = act.Scale
  act.Rotation = function(anim, target, p) target._animRotation = (rawget(target, "_animRotation") or 0) + anim._radians * p end
  act.FlipBook = function(anim, target, p)
    local rows, columns = math.max(1, anim._flipRows), math.max(1, anim._flipColumns)
    local frames = anim._flipFrames > 0 and anim._flipFrames or rows * columns
    local index = math.min(frames - 1, math.floor(p * frames))
    local column, row = index % columns, math.floor(index / columns)
    target._animTexCoord = { column / columns, (column + 1) / columns, row / rows, (row + 1) / rows }
  end
  act.VertexColor = function(anim, target, p)
    local s, e = anim._startColor, anim._endColor
    target._animVertexColor = { lerp(s[1], e[1], p), lerp(s[2], e[2], p), lerp(s[3], e[3], p), lerp(s[4], e[4], p) }
  end
  act.TextureCoordTranslation = function(anim, target, p)
    local offset = rawget(target, "_animTexOffset") or { 0, 0 }
    target._animTexOffset = { offset[1] + anim._offsetX * p, offset[2] + anim._offsetY * p }
  end
  act.RadialProgress = function(anim, target, p) target._animRadialPercent = lerp(anim._fromPercent, anim._toPercent, p) end

  local effectFields = { "_animAlpha", "_animTransform", "_animRotation", "_animTexCoord", "_animTexOffset",
    "_animVertexColor", "_animRadialPercent" }
  -- The starts of the refresh under way: one that an addon's code reaches
  -- from inside it (a Play from a region's GetParent) takes a table of its
  -- own. An error out of a refresh leaves the flag set, and each refresh
  -- then takes a new table, as every refresh once did.
  local refreshStarts, refreshing = {}, false
  local function refresh()
    local outer = refreshing
    local starts = outer and {} or refreshStarts
    refreshing = true
    for target in pairs(effected) do
      local transform = rawget(target, "_animTransform")
      if type(transform) == "table" and spareTransformCount < kSpareTransforms and getmetatable(transform) == nil then
        spareTransformCount = spareTransformCount + 1
        spareTransforms[spareTransformCount] = transform
      end
      -- Only the fields it holds: in Lua 5.1 a nil stored under a missing
      -- key takes a slot, and a table with none free is rebuilt for it.
      for _, field in ipairs(effectFields) do
        if rawget(target, field) ~= nil then target[field] = nil end
      end
      changedFrames[target] = true
      effected[target] = nil
    end
    for _, group in ipairs(active) do
      local total = schedule(group, starts)
      local time = group._reverse and (total - group._elapsed) or group._elapsed
      for _, anim in ipairs(playOrder(group)) do
        local localTime = time - starts[anim._order]
        anim._localTime = localTime
        local p
        if anim._duration > 0 then
          p = math.max(0, math.min(1, (localTime - anim._startDelay) / anim._duration))
        else
          p = localTime >= anim._startDelay and 1 or 0
        end
        anim._rawProgress = p
        local target = resolveTarget(anim)
        if localTime >= 0 and type(target) == "table" then
          local fn = act[anim._type]
          if fn then fn(anim, target, smooth(anim._smoothing, p)) end
          effected[target] = true
          changedFrames[target] = true
        end
      end
    end
    refreshing = outer
  end

  local function removeActive(group)
    for i = #active, 1, -1 do
      if active[i] == group then table.remove(active, i) end
    end
  end

  local function playStep(group, reverse, offset)
    if group._playing then
      if group._paused then
        group._paused = false
        fire(group, "OnPlay")
      end
      return
    end
    group._reverse = reverse and true or false
    group._elapsed = math.max(0, num(offset, 0))
    group._playing, group._paused, group._done, group._pendingFinish = true, false, false, false
    if group._looping == "NONE" then
      group._loopState = "NONE"
    else
      group._loopState = group._reverse and "REVERSE" or "FORWARD"
    end
    removeActive(group)
    active[#active + 1] = group
    refresh()
    fire(group, "OnPlay")
    for _, anim in ipairs(group._anims) do fire(anim, "OnPlay") end
  end
  local function stopStep(group, withScripts)
    if not group._playing then return end
    group._playing, group._paused, group._pendingFinish = false, false, false
    removeActive(group)
    refresh()
    if withScripts then
      for _, anim in ipairs(group._anims) do fire(anim, "OnStop", true) end
      fire(group, "OnStop", true)
    end
  end
  local function finishStep(group)
    group._playing, group._paused, group._pendingFinish, group._done = false, false, false, true
    removeActive(group)
    local order = playOrder(group)
    if group._setToFinalAlpha then
      for _, anim in ipairs(order) do
        local target = anim._type == "Alpha" and resolveTarget(anim)
        if type(target) == "table" and type(target.SetAlpha) == "function" then
          target:SetAlpha(group._reverse and anim._fromAlpha or anim._toAlpha)
        end
      end
    end
    refresh()
    for _, anim in ipairs(order) do fire(anim, "OnFinished", false) end
    fire(group, "OnFinished", false)
  end

  local END_ROUNDING = 1e-9
  function __SKV_TickAnimations(elapsed)
    if #active == 0 then return 0 end
    elapsed = tonumber(elapsed) or 0
    local advanced, finishing = 0, {}
    local copy = {}
    for i = 1, #active do copy[i] = active[i] end
    for _, group in ipairs(copy) do
      if group._playing and not group._paused then
        group._elapsed = group._elapsed + elapsed * group._speed
        advanced = advanced + 1
        fire(group, "OnUpdate", elapsed)
        for _, anim in ipairs(group._anims) do fire(anim, "OnUpdate", elapsed) end
        local total = schedule(group)
        -- Within the clock's rounding of its end a group is at its end:
        -- ten ticks of a tenth sum to a hair under 1 s.
        if group._elapsed + END_ROUNDING >= total then
          if group._looping ~= "NONE" and not group._pendingFinish then
            if total > 0 then
              local into = math.fmod(group._elapsed, total)
              group._elapsed = total - into <= END_ROUNDING and 0 or into
              if group._looping == "BOUNCE" then group._reverse = not group._reverse end
              group._loopState = group._reverse and "REVERSE" or "FORWARD"
              fire(group, "OnLoop", group._loopState)
            else
              group._elapsed = 0
            end
          else
            group._elapsed = total
            finishing[#finishing + 1] = group
          end
        end
      end
    end
    refresh()
    for _, group in ipairs(finishing) do
      if group._playing then finishStep(group) end
    end
    return advanced
  end
  function __SKV_AnimationsPlaying()
    for _, group in ipairs(active) do
      if group._playing and not group._paused then return true end
    end
    return false
  end

  -- Groups.
  local groupMethods = objectMethods({}, groupScripts)
  function groupMethods:GetParent() return self._parent end
  function groupMethods:Play(reverse, offset) playStep(self, reverse, offset) end
  function groupMethods:Pause()
    if self._playing and not self._paused then
      self._paused = true
      fire(self, "OnPause")
    end
  end
  function groupMethods:Stop() stopStep(self, true) end
  function groupMethods:Restart(reverse, offset)
    stopStep(self, false)
    playStep(self, reverse, offset)
  end
  function groupMethods:Finish()
    if self._playing then self._pendingFinish = true end
  end
  function groupMethods:SetPlaying(playing)
    if playing then self:Play() else self:Stop() end
  end
  function groupMethods:IsPlaying() return self._playing == true and not self._paused end
  function groupMethods:IsPaused() return self._paused == true end
  function groupMethods:IsDone() return self._done == true end
  function groupMethods:IsPendingFinish() return self._pendingFinish == true end
  function groupMethods:IsReverse() return self._reverse == true end
  function groupMethods:GetLoopState() return self._loopState end
  function groupMethods:SetLooping(looping)
    looping = string.upper(tostring(looping or ""))
    if looping ~= "REPEAT" and looping ~= "BOUNCE" then looping = "NONE" end
    self._looping = looping
  end
  function groupMethods:GetLooping() return self._looping end
  function groupMethods:GetDuration() return (schedule(self)) end
  function groupMethods:GetElapsed() return self._elapsed end
  function groupMethods:GetProgress()
    local total = schedule(self)
    if total <= 0 then return self._done and 1 or 0 end
    return math.min(1, self._elapsed / total)
  end
  function groupMethods:SetAnimationSpeedMultiplier(speed) self._speed = math.max(0, num(speed, 1)) end
  function groupMethods:GetAnimationSpeedMultiplier() return self._speed end
  function groupMethods:SetToFinalAlpha(on) self._setToFinalAlpha = on and true or false end
  function groupMethods:IsSetToFinalAlpha() return self._setToFinalAlpha == true end
  function groupMethods:GetAnimations() return unpack(self._anims, 1, #self._anims) end
  function groupMethods:RemoveAnimations()
    stopStep(self, false)
    for _, anim in ipairs(self._anims) do anim._group = nil end
    self._anims = {}
  end
  setmetatable(groupMethods, { __index = model.stubLookup("animationgroup") })
  local groupMeta = { __index = groupMethods }

  -- Every AnimationGroup the addons created, oldest first, for the game
  -- screen's "Play AnimationGroups"; regions are never freed, so neither
  -- are their groups.
  __SKV_ANIM_GROUPS = {}
  function __SKV_CreateAnimationGroup(region, name, templates, caller)
    local group = setmetatable({ _objType = "AnimationGroup", _name = name, _parent = region, _anims = {}, _scripts = {},
      _looping = "NONE", _loopState = "NONE", _elapsed = 0, _speed = 1 }, groupMeta)
    __SKV_ANIM_GROUPS[#__SKV_ANIM_GROUPS + 1] = group
    local groups = rawget(region, "_animGroups")
    if type(groups) ~= "table" then
      groups = {}
      region._animGroups = groups
    end
    groups[#groups + 1] = group
    if type(name) == "string" and name ~= "" then
      if not model.setNamedGlobal(name, group, "Animation group") then group._name = nil end
    end
    if type(templates) == "string" and templates ~= "" then
      __SKV_ApplyAnimationGroupTemplates(group, templates, caller)
    end
    return group
  end

  local function callerLocation()
    local info = __debug.getinfo(3, "Sl")
    if not info or info.what == "C" then return nil end
    return __SKV_SourceName(info) .. ":" .. math.max(1, info.currentline or 1)
  end
  function model.common.CreateAnimationGroup(self, name, templates)
    return __SKV_CreateAnimationGroup(self, name, templates, callerLocation())
  end
  function model.common.GetAnimationGroups(self)
    local groups = rawget(self, "_animGroups") or {}
    return unpack(groups, 1, #groups)
  end
  function model.common.StopAnimating(self)
    for _, group in ipairs(rawget(self, "_animGroups") or {}) do group:Stop() end
  end

  -- Animations.
  local animMethods = objectMethods({}, animScripts)
  local function groupPlays(anim)
    local group = anim._group
    return group ~= nil and group._playing == true
  end
  local function span(anim) return anim._startDelay + anim._duration + anim._endDelay end
  function animMethods:GetParent() return self._group end
  function animMethods:SetParent(group, order)
    local old = self._group
    if old then
      for i = #old._anims, 1, -1 do
        if old._anims[i] == self then table.remove(old._anims, i) end
      end
    end
    self._group = group
    if type(group) == "table" then group._anims[#group._anims + 1] = self end
    if order ~= nil then self._order = math.floor(num(order, 1)) end
  end
  function animMethods:GetRegionParent() return self._group and self._group._parent end
  for _, field in ipairs({ "Duration", "StartDelay", "EndDelay" }) do
    local key = "_" .. string.lower(string.sub(field, 1, 1)) .. string.sub(field, 2)
    animMethods["Set" .. field] = function(self, seconds) self[key] = math.max(0, num(seconds, 0)) end
    animMethods["Get" .. field] = function(self) return self[key] end
  end
  function animMethods:SetOrder(order) self._order = math.max(0, math.min(100, math.floor(num(order, 1)))) end
  function animMethods:GetOrder() return self._order end
  local smoothings = { NONE = true, IN = true, OUT = true, IN_OUT = true, OUT_IN = true }
  function animMethods:SetSmoothing(kind)
    kind = string.upper(tostring(kind or ""))
    self._smoothing = smoothings[kind] and kind or "NONE"
  end
  function animMethods:GetSmoothing() return self._smoothing end
  function animMethods:GetElapsed()
    if not groupPlays(self) then return 0 end
    return math.max(0, math.min(span(self), self._localTime or 0))
  end
  function animMethods:GetProgress() return groupPlays(self) and (self._rawProgress or 0) or 0 end
  function animMethods:GetSmoothProgress()
    return groupPlays(self) and smooth(self._smoothing, self._rawProgress or 0) or 0
  end
  function animMethods:IsDelaying()
    local t = self._localTime
    return groupPlays(self) and t ~= nil and t >= 0 and (t < self._startDelay or t > self._startDelay + self._duration)
  end
  function animMethods:IsPlaying()
    local t = self._localTime
    return groupPlays(self) and not self._group._paused and t ~= nil and t >= 0 and t < span(self)
  end
  function animMethods:IsDone()
    local group = self._group
    if not group then return false end
    if group._done then return true end
    return group._playing == true and (self._localTime or 0) >= span(self)
  end
  function animMethods:IsPaused() return self._group ~= nil and self._group._paused == true end
  function animMethods:IsStopped() return not groupPlays(self) end
  for _, name in ipairs({ "Play", "Pause", "Stop", "Restart", "SetPlaying" }) do
    animMethods[name] = function(self, ...)
      if self._group then return self._group[name](self._group, ...) end
    end
  end
  local function setTarget(self, field, value)
    self._target, self._childKey, self._targetKey, self._targetName = nil, nil, nil, nil
    self[field] = value
    if groupPlays(self) then refresh() end
  end
  function animMethods:SetTarget(target)
    if type(target) == "string" then setTarget(self, "_targetName", target) else setTarget(self, "_target", target) end
  end
  function animMethods:SetChildKey(key) setTarget(self, "_childKey", tostring(key)) end
  function animMethods:SetTargetKey(key) setTarget(self, "_targetKey", tostring(key)) end
  function animMethods:SetTargetName(name) setTarget(self, "_targetName", tostring(name)) end
  function animMethods:SetTargetParent() setTarget(self, "_target", nil) end
  function animMethods:GetTarget() return resolveTarget(self) end

  local typeMethods = {}
  local function pair(getter, setter, key, default)
    return function(methods)
      methods[setter] = function(self, value) self[key] = num(value, default) end
      methods[getter] = function(self) return self[key] end
    end
  end
  local function origin(methods)
    methods.SetOrigin = function(self, point, x, y)
      self._origin = { point == nil and "CENTER" or string.upper(tostring(point)), num(x, 0), num(y, 0) }
    end
    methods.GetOrigin = function(self) return self._origin[1], self._origin[2], self._origin[3] end
  end
  local function offset(methods)
    methods.SetOffset = function(self, x, y) self._offsetX, self._offsetY = num(x, 0), num(y, 0) end
    methods.GetOffset = function(self) return self._offsetX, self._offsetY end
  end
  local function scale(methods)
    methods.SetScale = function(self, x, y)
      self._fromScaleX, self._fromScaleY, self._toScaleX, self._toScaleY = 1, 1, num(x, 1), num(y, 1)
    end
    methods.GetScale = function(self) return self._toScaleX, self._toScaleY end
    methods.SetScaleFrom = function(self, x, y) self._fromScaleX, self._fromScaleY = num(x, 1), num(y, 1) end
    methods.GetScaleFrom = function(self) return self._fromScaleX, self._fromScaleY end
    methods.SetScaleTo = function(self, x, y) self._toScaleX, self._toScaleY = num(x, 1), num(y, 1) end
    methods.GetScaleTo = function(self) return self._toScaleX, self._toScaleY end
    origin(methods)
  end
  local function colourOf(r, g, b, a)
    if type(r) == "table" then
      if type(r.GetRGBA) == "function" then return { r:GetRGBA() } end
      return { num(r.r, 1), num(r.g, 1), num(r.b, 1), num(r.a, 1) }
    end
    return { num(r, 1), num(g, 1), num(b, 1), num(a, 1) }
  end
  local function colourObject(c)
    local create = rawget(_G, "CreateColor")
    if type(create) == "function" then return create(c[1], c[2], c[3], c[4]) end
    return { r = c[1], g = c[2], b = c[3], a = c[4] }
  end
  typeMethods.alpha = { pair("GetFromAlpha", "SetFromAlpha", "_fromAlpha", 0), pair("GetToAlpha", "SetToAlpha", "_toAlpha", 0) }
  typeMethods.translation = { offset }
  typeMethods.linetranslation = { offset }
  typeMethods.texturecoordtranslation = { offset }
  typeMethods.scale = { scale }
  typeMethods.linescale = { scale }
  typeMethods.rotation = { origin, function(methods)
    methods.SetDegrees = function(self, degrees) self._radians = math.rad(num(degrees, 0)) end
    methods.GetDegrees = function(self) return math.deg(self._radians) end
    methods.SetRadians = function(self, radians) self._radians = num(radians, 0) end
    methods.GetRadians = function(self) return self._radians end
  end }
  typeMethods.flipbook = { function(methods)
    for name, key in pairs({ Rows = "_flipRows", Columns = "_flipColumns", Frames = "_flipFrames" }) do
      local default = name == "Frames" and 0 or 1
      methods["SetFlipBook" .. name] = function(self, value) self[key] = math.floor(num(value, default)) end
      methods["GetFlipBook" .. name] = function(self) return self[key] end
    end
  end, pair("GetFlipBookFrameWidth", "SetFlipBookFrameWidth", "_flipFrameWidth", 0),
    pair("GetFlipBookFrameHeight", "SetFlipBookFrameHeight", "_flipFrameHeight", 0) }
  typeMethods.vertexcolor = { function(methods)
    methods.SetStartColor = function(self, ...) self._startColor = colourOf(...) end
    methods.SetEndColor = function(self, ...) self._endColor = colourOf(...) end
    methods.GetStartColor = function(self) return colourObject(self._startColor) end
    methods.GetEndColor = function(self) return colourObject(self._endColor) end
  end }
  typeMethods.radialprogress = { pair("GetFromPercent", "SetFromPercent", "_fromPercent", 0),
    pair("GetToPercent", "SetToPercent", "_toPercent", 0) }

  local pointMethods = objectMethods({}, {})
  function pointMethods:GetParent() return self._path end
  function pointMethods:SetParent(path, order)
    local old = self._path
    if old then
      for i = #old._controlPoints, 1, -1 do
        if old._controlPoints[i] == self then table.remove(old._controlPoints, i) end
      end
    end
    self._path = path
    if type(path) == "table" then path._controlPoints[#path._controlPoints + 1] = self end
    if order ~= nil then self._order = math.floor(num(order, 1)) end
  end
  function pointMethods:SetOffset(x, y) self._offsetX, self._offsetY = num(x, 0), num(y, 0) end
  function pointMethods:GetOffset() return self._offsetX, self._offsetY end
  function pointMethods:SetOrder(order) self._order = math.floor(num(order, 1)) end
  function pointMethods:GetOrder() return self._order end
  setmetatable(pointMethods, { __index = model.stubLookup("controlpoint") })
  local pointMeta = { __index = pointMethods }

  typeMethods.path = { function(methods)
    methods.SetCurveType = function(self, curve)
      self._curve = string.upper(tostring(curve or "")) == "SMOOTH" and "SMOOTH" or "NONE"
    end
    methods.GetCurveType = function(self) return self._curve end
    methods.CreateControlPoint = function(self, name, _, order)
      local point = setmetatable({ _objType = "ControlPoint", _name = name, _path = self, _offsetX = 0, _offsetY = 0,
        _order = type(order) == "number" and math.floor(order) or #self._controlPoints + 1 }, pointMeta)
      self._controlPoints[#self._controlPoints + 1] = point
      if type(name) == "string" and name ~= "" then model.setNamedGlobal(name, point, "Control point") end
      return point
    end
    methods.GetControlPoints = function(self) return unpack(self._controlPoints, 1, #self._controlPoints) end
    methods.GetMaxControlPointOrder = function(self)
      local most = 0
      for _, point in ipairs(self._controlPoints) do most = math.max(most, point._order) end
      return most
    end
  end }

  local animMetas = {}
  for lowerName, typeName in pairs(__SKV_ANIM_TYPES) do
    local methods = {}
    for name, fn in pairs(animMethods) do methods[name] = fn end
    for _, add in ipairs(typeMethods[lowerName] or {}) do add(methods) end
    __SKV_ANIM_TYPE_METHODS[lowerName] = methods
    setmetatable(methods, { __index = model.stubLookup(lowerName) })
    animMetas[lowerName] = { __index = methods }
  end

  function groupMethods:CreateAnimation(animType, name, templates)
    local lowerName = string.lower(tostring(animType or "Animation"))
    local typeName = __SKV_ANIM_TYPES[lowerName]
    if not typeName then error("CreateAnimation: unknown animation type '" .. tostring(animType) .. "'", 2) end
    -- Its scripts are made when the first is set, and only the child key
    -- is named ahead: thirty-two fields at most keep the table at 32 slots,
    -- where one more doubles it (Blizzard's UI makes five thousand).
    local anim = setmetatable({ _objType = typeName, _type = typeName, _name = name, _group = self,
      _order = 1, _duration = 0, _startDelay = 0, _endDelay = 0, _smoothing = "NONE", _fromAlpha = 0, _toAlpha = 0,
      _offsetX = 0, _offsetY = 0, _fromScaleX = 1, _fromScaleY = 1, _toScaleX = 1, _toScaleY = 1,
      _origin = { "CENTER", 0, 0 }, _radians = 0, _flipRows = 1, _flipColumns = 1, _flipFrames = 0, _flipFrameWidth = 0,
      _flipFrameHeight = 0, _startColor = { 1, 1, 1, 1 }, _endColor = { 1, 1, 1, 1 }, _fromPercent = 0, _toPercent = 0,
      _curve = "NONE", _controlPoints = {},
      -- Not set yet, but named here so that the table is sized for the
      -- target an animation is nearly always given next, instead of
      -- growing (and leaving its first hash part behind) when it is.
      _childKey = nil }, animMetas[lowerName])
    self._anims[#self._anims + 1] = anim
    if type(name) == "string" and name ~= "" then
      if not model.setNamedGlobal(name, anim, "Animation") then anim._name = nil end
    end
    if type(templates) == "string" and templates ~= "" then
      __SKV_ApplyAnimationTemplates(anim, templates, callerLocation())
    end
    if self._playing then refresh() end
    return anim
  end

  -- Building from XML.
  local lower, attrOf, isTrue, warn = xml.lower, xml.attrOf, xml.isTrue, xml.warn
  local noAttributes = xml.noAttributes
  local function set(keys)
    local known = {}
    for key in string.gmatch(keys, "%S+") do known[key] = true end
    return known
  end
  local groupAttributes = set("name parentkey parentarray looping settofinalalpha mixin securemixin virtual inherits "
    .. "autoplay paused")
  local animAttributes = set("name parentkey parentarray mixin securemixin virtual inherits duration order startdelay "
    .. "enddelay smoothing childkey target targetkey fromalpha toalpha offsetx offsety offsetu offsetv scalex scaley "
    .. "fromscalex fromscaley toscalex toscaley degrees radians flipbookrows flipbookcolumns flipbookframes "
    .. "flipbookframewidth flipbookframeheight curve frompercent topercent")

  local applyAnimation, applyGroup
  local function templateList(object, list, ctx, el, kind, state, depth, budget)
    depth = depth or 1
    budget = budget or { left = xml.templateBudget }
    for name in xml.eachName(list) do
      local template = __SKV_XML_TEMPLATES[name]
      local tag = template and lower(template.el.tag)
      local fits = template and (kind == "group" and tag == "animationgroup" or kind == "animation" and __SKV_ANIM_TYPES[tag])
      if fits and depth <= 32 and budget.left > 0 then
        budget.left = budget.left - 1
        local sub = xml.subContext(ctx, template.file)
        local inherits = attrOf(template.el, "inherits")
        if inherits then templateList(object, inherits, sub, template.el, kind, state, depth + 1, budget) end
        if kind == "group" then applyGroup(object, template.el, sub, state or {}) else applyAnimation(object, template.el, sub) end
      elseif not fits then
        if kind == "group" then
          warn(ctx, el, "AnimationGroup template '" .. name .. "' isn't loaded; the group is built without it")
        else
          warn(ctx, el, "Animation template '" .. name .. "' isn't loaded; the animation is built without it")
        end
      end
    end
  end

  local function commonChild(object, child, ctx, el)
    local tag = lower(child.tag)
    if tag == "scripts" or tag == "keyvalues" then
      xml.children[tag](object, child, ctx, el)
      return true
    end
    return false
  end

  -- The attributes read as one number each, by the setter they go to.
  local timingSetters = { duration = "SetDuration", order = "SetOrder", startdelay = "SetStartDelay",
    enddelay = "SetEndDelay" }
  local numberSetters = { degrees = "SetDegrees", radians = "SetRadians", flipbookrows = "SetFlipBookRows",
    flipbookcolumns = "SetFlipBookColumns", flipbookframes = "SetFlipBookFrames",
    flipbookframewidth = "SetFlipBookFrameWidth", flipbookframeheight = "SetFlipBookFrameHeight",
    frompercent = "SetFromPercent", topercent = "SetToPercent" }
  applyAnimation = function(anim, el, ctx)
    local attrs = type(el.attrs) == "table" and el.attrs or noAttributes
    __SKV_XmlLocation = ctx.file .. ":" .. xml.lineText(el.line or 1)
    xml.reportUnknownAttributes(ctx, el, animAttributes)
    xml.applyMixins(anim, attrs.mixin, ctx, el)
    xml.applyMixins(anim, attrs.securemixin, ctx, el)
    local methods = __SKV_ANIM_TYPE_METHODS[string.lower(anim._type)] or {}
    local function numberAttr(key) return tonumber(attrs[key]) end
    for key, setter in pairs(timingSetters) do
      if attrs[key] ~= nil then anim[setter](anim, numberAttr(key)) end
    end
    if attrs.smoothing ~= nil then anim:SetSmoothing(attrs.smoothing) end
    if attrs.childkey ~= nil then anim:SetChildKey(attrs.childkey) end
    if attrs.targetkey ~= nil then anim:SetTargetKey(attrs.targetkey) end
    if attrs.target ~= nil then anim:SetTargetName(attrs.target) end
    local function typed(method, ...)
      local fn = rawget(methods, method)
      if fn then
        fn(anim, ...)
      else
        warn(ctx, el, "<" .. tostring(el.tag) .. "> has no " .. method .. "; that part of it is ignored")
      end
    end
    local function pairAttr(a, b, method, getter, missing)
      -- Most animations give none of the five pairs.
      if attrs[a] == nil and attrs[b] == nil then return end
      local x, y = numberAttr(a), numberAttr(b)
      if x == nil and y == nil then return end
      local cx, cy = missing, missing
      if cx == nil then
        local get = rawget(methods, getter)
        if get then cx, cy = get(anim) end
      end
      typed(method, x or cx, y or cy)
    end
    if attrs.fromalpha ~= nil then typed("SetFromAlpha", numberAttr("fromalpha")) end
    if attrs.toalpha ~= nil then typed("SetToAlpha", numberAttr("toalpha")) end
    pairAttr("offsetx", "offsety", "SetOffset", "GetOffset")
    pairAttr("offsetu", "offsetv", "SetOffset", "GetOffset")
    pairAttr("scalex", "scaley", "SetScale", nil, 1)
    pairAttr("fromscalex", "fromscaley", "SetScaleFrom", "GetScaleFrom")
    pairAttr("toscalex", "toscaley", "SetScaleTo", "GetScaleTo")
    for key, method in pairs(numberSetters) do
      if attrs[key] ~= nil then typed(method, numberAttr(key)) end
    end
    if attrs.curve ~= nil then typed("SetCurveType", attrs.curve) end
    for i = 1, #el do
      local child = el[i]
      if type(child) == "table" and not commonChild(anim, child, ctx, el) then
        local tag = lower(child.tag)
        if tag == "origin" then
          local x, y = tonumber(attrOf(child, "x")), tonumber(attrOf(child, "y"))
          for j = 1, #child do
            local part = child[j]
            if type(part) == "table" and lower(part.tag) == "offset" then
              local ox, oy = xml.sizeOf(part, ctx)
              x, y = ox or x, oy or y
            elseif type(part) == "table" then
              xml.notRead(ctx, part, child)
            end
          end
          typed("SetOrigin", attrOf(child, "point") or "CENTER", x or 0, y or 0)
        elseif tag == "controlpoints" then
          for j = 1, #child do
            local point = child[j]
            if type(point) == "table" and lower(point.tag) == "controlpoint" then
              local create = rawget(methods, "CreateControlPoint")
              if create then
                local made = create(anim, attrOf(point, "name"), nil, tonumber(attrOf(point, "order")))
                made:SetOffset(tonumber(attrOf(point, "offsetx")) or 0, tonumber(attrOf(point, "offsety")) or 0)
              else
                warn(ctx, point, "<" .. tostring(el.tag) .. "> has no CreateControlPoint; that part of it is ignored")
              end
            elseif type(point) == "table" then
              xml.notRead(ctx, point, child)
            end
          end
        else
          xml.notRead(ctx, child, el)
        end
      end
    end
  end

  applyGroup = function(group, el, ctx, state)
    __SKV_XmlLocation = ctx.file .. ":" .. xml.lineText(el.line or 1)
    xml.reportUnknownAttributes(ctx, el, groupAttributes)
    xml.applyMixins(group, attrOf(el, "mixin"), ctx, el)
    xml.applyMixins(group, attrOf(el, "securemixin"), ctx, el)
    if attrOf(el, "looping") ~= nil then group:SetLooping(attrOf(el, "looping")) end
    if attrOf(el, "settofinalalpha") ~= nil then group:SetToFinalAlpha(isTrue(attrOf(el, "settofinalalpha"))) end
    if attrOf(el, "autoplay") ~= nil then state.autoPlay = isTrue(attrOf(el, "autoplay")) end
    if attrOf(el, "paused") ~= nil then state.paused = isTrue(attrOf(el, "paused")) end
    for i = 1, #el do
      local child = el[i]
      if type(child) == "table" and not commonChild(group, child, ctx, el) then
        local tag = lower(child.tag)
        if not __SKV_ANIM_TYPES[tag] then
          xml.notRead(ctx, child, el)
        elseif isTrue(attrOf(child, "virtual")) then
          xml.registerTemplate(child, ctx)
        else
          local name = attrOf(child, "name")
          if name ~= nil then name = __SKV_ExpandParentName(name, group._parent) end
          local anim = group:CreateAnimation(tag, name)
          xml.putOnOwner(anim, group, xml.inheritedAttr(child, "parentkey"), xml.inheritedAttr(child, "parentarray"))
          rawset(anim, "_parentKey", nil)
          local inherits = attrOf(child, "inherits")
          if inherits then templateList(anim, inherits, ctx, child, "animation", nil) end
          applyAnimation(anim, child, ctx)
        end
      end
    end
  end

  local function runGroupOnLoad(group)
    local scripts = rawget(group, "_scripts")
    if type(scripts) == "table" and scripts.OnLoad then fire(group, "OnLoad") end
  end

  function model.loadAnimations(object, el, ctx)
    for i = 1, #el do
      local child = el[i]
      if type(child) == "table" then
        if lower(child.tag) ~= "animationgroup" then
          xml.notRead(ctx, child, el)
        elseif isTrue(attrOf(child, "virtual")) then
          xml.registerTemplate(child, ctx)
        else
          local name = attrOf(child, "name")
          if name ~= nil then name = __SKV_ExpandParentName(name, object) end
          local group = __SKV_CreateAnimationGroup(object, name)
          xml.putOnOwner(group, object, xml.inheritedAttr(child, "parentkey"), xml.inheritedAttr(child, "parentarray"))
          rawset(group, "_parentKey", nil)
          local state = {}
          local inherits = attrOf(child, "inherits")
          if inherits then templateList(group, inherits, ctx, child, "group", state) end
          applyGroup(group, child, ctx, state)
          runGroupOnLoad(group)
          if state.autoPlay or state.paused then group:Play() end
          if state.paused then group:Pause() end
        end
      end
    end
  end

  function __SKV_ApplyAnimationGroupTemplates(group, list, caller)
    local ctx = xml.newContext(caller or "CreateAnimationGroup")
    xml.build(templateList, group, list, ctx, nil, "group", {})
    runGroupOnLoad(group)
  end
  function __SKV_ApplyAnimationTemplates(anim, list, caller)
    local ctx = xml.newContext(caller or "CreateAnimation")
    xml.build(templateList, anim, list, ctx, nil, "animation", nil)
  end
end
