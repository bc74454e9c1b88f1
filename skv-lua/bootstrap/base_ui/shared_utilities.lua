-- Client UI services: the small utilities and constants the game always loads
-- before any addon. Blizzard's UI brings its own; without it addons still use
-- these at load, so the world keeps its versions of the common ones.
do
  if not rawget(_G, "__SKV_BLIZZARD_UI") then
    -- Numbers.
    function Lerp(startValue, endValue, amount)
      return (1 - amount) * startValue + amount * endValue
    end
    function Clamp(value, minValue, maxValue)
      if value > maxValue then return maxValue end
      if value < minValue then return minValue end
      return value
    end
    function Saturate(value)
      return Clamp(value, 0, 1)
    end
    -- An index wrapped into 1 to `maxValue`.
    function Wrap(value, maxValue)
      return (value - 1) % maxValue + 1
    end
    function ClampMod(value, mod)
      return ((value % mod) + mod) % mod
    end
    function ClampDegrees(value)
      return ClampMod(value, 360)
    end
    function NegateIf(value, condition)
      if condition then return -value end
      return value
    end
    function PercentageBetween(value, startValue, endValue)
      if startValue == endValue then return 0 end
      return (value - startValue) / (endValue - startValue)
    end
    function ClampedPercentageBetween(value, startValue, endValue)
      return Saturate(PercentageBetween(value, startValue, endValue))
    end
    -- A lerp that moves the same way at any frame rate (`amount` per 60th
    -- of a second).
    function DeltaLerp(startValue, endValue, amount, timeSec)
      return Lerp(startValue, endValue, Saturate(amount * timeSec * 60))
    end
    function FrameDeltaLerp(startValue, endValue, amount)
      return DeltaLerp(startValue, endValue, amount, GetTickTime())
    end
    function RandomFloatInRange(minValue, maxValue)
      return Lerp(minValue, maxValue, math.random())
    end
    -- Halves round away from zero.
    function Round(value)
      return math.round(value)
    end
    function RoundToSignificantDigits(value, numDigits)
      return math.round(value, numDigits)
    end
    function RoundToNearestMultiple(value, increment)
      return math.round(value / increment) * increment
    end
    function Square(value)
      return value * value
    end
    function Sign(value)
      return math.sign(value)
    end
    function WithinRange(value, minValue, maxValue)
      return value >= minValue and value <= maxValue
    end
    function WithinRangeExclusive(value, minValue, maxValue)
      return value > minValue and value < maxValue
    end
    MathUtil = rawget(_G, "MathUtil") or {}
    MathUtil.Epsilon = 0.000001
    function ApproximatelyEqual(v1, v2, epsilon)
      return math.abs(v1 - v2) < (epsilon or MathUtil.Epsilon)
    end
    function CalculateDistanceSq(x1, y1, x2, y2)
      local dx, dy = x2 - x1, y2 - y1
      return dx * dx + dy * dy
    end
    function CalculateDistance(x1, y1, x2, y2)
      return math.sqrt(CalculateDistanceSq(x1, y1, x2, y2))
    end
    -- In radians, as the texture rotation setters take it.
    function CalculateAngleBetween(x1, y1, x2, y2)
      return math.atan2(y2 - y1, x2 - x1)
    end
    function CreateCounter(initialCount)
      local count = initialCount or 0
      return function()
        count = count + 1
        return count
      end
    end

    -- Functions.
    function GenerateClosure(fn, ...)
      local n, captured = select("#", ...), { ... }
      if n == 0 then return function(...) return fn(...) end end
      return function(...)
        local args = { unpack(captured, 1, n) }
        local extra = select("#", ...)
        for i = 1, extra do args[n + i] = (select(i, ...)) end
        return fn(unpack(args, 1, n + extra))
      end
    end
    -- Ignores the arguments it is called with.
    function GenerateFlatClosure(fn, ...)
      local n, captured = select("#", ...), { ... }
      return function() return fn(unpack(captured, 1, n)) end
    end
    -- Refused at the caller's line, a tail call's too, as C_Timer.After is.
    RunNextFrame = __SKV_BASE.engineFunction(function(callback)
      if type(callback) ~= "function" then error("Usage: RunNextFrame(callback)", 3) end
      C_Timer.After(0, callback)
    end)
    function ExecuteFrameScript(frame, scriptName, ...)
      local script = frame:GetScript(scriptName)
      if script then return script(frame, ...) end
    end
    function GetValueOrCallFunction(tbl, key, ...)
      local value = tbl[key]
      if type(value) == "function" then return value(...) end
      return value
    end
    function CallMethodOnNearestAncestor(self, methodName, ...)
      local ancestor = self:GetParent()
      while ancestor do
        local method = ancestor[methodName]
        if type(method) == "function" then return method(ancestor, ...) end
        ancestor = ancestor:GetParent()
      end
    end

    -- Events. Each waiting callback runs once, as the addon that asked, and
    -- is then dropped; one bootstrap listener per event serves them all.
    local waiting = {}
    local function dispatchWaiting(event, ...)
      local list = waiting[event]
      if not list or #list == 0 then return end
      waiting[event] = {}
      local kept = waiting[event]
      for _, entry in ipairs(list) do
        if entry.accepts(...) then
          __SKV_SafeDispatchFor(entry.owner, entry.callback, ...)
        else
          kept[#kept + 1] = entry
        end
      end
    end
    local function waitFor(event, callback, accepts)
      local list = waiting[event]
      if not list then
        list = {}
        waiting[event] = list
        __SKV_RegisterEventCallback(event, dispatchWaiting)
      end
      list[#list + 1] = { callback = callback, accepts = accepts, owner = __SKV_CurrentAddon() }
    end
    local function always() return true end

    local variablesLoaded = false
    __SKV_RegisterEventCallback("VARIABLES_LOADED", function() variablesLoaded = true end)

    local function requireCallback(api, callback)
      if type(callback) ~= "function" then error("Usage: EventUtil." .. api .. ": callback must be a function", 3) end
    end

    EventUtil = rawget(_G, "EventUtil") or {}
    function EventUtil.ContinueOnAddOnLoaded(addonName, callback)
      requireCallback("ContinueOnAddOnLoaded", callback)
      -- The second answer, loaded and finished: an addon still running its
      -- own files (the one that calls this, most often) is loading, and its
      -- ADDON_LOADED is still to come.
      local _, isLoaded = C_AddOns.IsAddOnLoaded(addonName)
      if isLoaded then
        callback()
        return
      end
      waitFor("ADDON_LOADED", callback, function(loadedName) return loadedName == addonName end)
    end
    function EventUtil.ContinueOnVariablesLoaded(callback)
      requireCallback("ContinueOnVariablesLoaded", callback)
      if variablesLoaded then
        callback()
        return
      end
      waitFor("VARIABLES_LOADED", callback, always)
    end
    -- The callback gets the event's arguments.
    function EventUtil.RegisterOnceFrameEventAndCallback(frameEvent, callback)
      requireCallback("RegisterOnceFrameEventAndCallback", callback)
      waitFor(frameEvent, callback, always)
    end
    -- Runs the callback once every listed event has fired since the call.
    function EventUtil.ContinueAfterAllEvents(callback, ...)
      requireCallback("ContinueAfterAllEvents", callback)
      local remaining = select("#", ...)
      if remaining == 0 then
        callback()
        return
      end
      local seen = {}
      for i = 1, select("#", ...) do
        local event = select(i, ...)
        waitFor(event, function()
          if seen[event] then return end
          seen[event] = true
          remaining = remaining - 1
          if remaining == 0 then callback() end
        end, always)
      end
    end

    -- Pixel snapping: sizes and offsets rounded to whole physical pixels of
    -- the screen at the region's effective scale, so thin lines stay sharp.
    PixelUtil = {}
    function PixelUtil.GetPixelToUIUnitFactor()
      local _, physicalHeight = GetPhysicalScreenSize()
      return 768 / physicalHeight
    end
    function PixelUtil.GetNearestPixelSize(uiUnitSize, layoutScale, minPixels)
      if uiUnitSize == 0 and (not minPixels or minPixels == 0) then return 0 end
      local factor = PixelUtil.GetPixelToUIUnitFactor()
      local pixels = Round(uiUnitSize * layoutScale / factor)
      if minPixels then
        if uiUnitSize < 0 then
          pixels = math.min(pixels, -minPixels)
        else
          pixels = math.max(pixels, minPixels)
        end
      end
      return pixels * factor / layoutScale
    end
    local function nearest(region, size, minPixels)
      return PixelUtil.GetNearestPixelSize(size, region:GetEffectiveScale(), minPixels)
    end
    function PixelUtil.SetWidth(region, width, minPixels)
      region:SetWidth(nearest(region, width, minPixels))
    end
    function PixelUtil.SetHeight(region, height, minPixels)
      region:SetHeight(nearest(region, height, minPixels))
    end
    function PixelUtil.SetSize(region, width, height, minWidthPixels, minHeightPixels)
      PixelUtil.SetWidth(region, width, minWidthPixels)
      PixelUtil.SetHeight(region, height, minHeightPixels)
    end
    function PixelUtil.SetPoint(region, point, relativeTo, relativePoint, offsetX, offsetY, minOffsetXPixels,
                                minOffsetYPixels)
      region:SetPoint(point, relativeTo, relativePoint, nearest(region, offsetX or 0, minOffsetXPixels),
        nearest(region, offsetY or 0, minOffsetYPixels))
    end
    -- A bar's value moved to where its fill ends on a whole pixel; empty and
    -- full stay exact.
    function PixelUtil.SetStatusBarValue(statusBar, value)
      local width = statusBar:GetWidth()
      if not width or width <= 0 then return statusBar:SetValue(value) end
      local minValue, maxValue = statusBar:GetMinMaxValues()
      local percent = ClampedPercentageBetween(value, minValue, maxValue)
      if percent == 0 or percent == 1 then return statusBar:SetValue(value) end
      local pixels = PixelUtil.GetNearestPixelSize(width * percent, statusBar:GetEffectiveScale())
      statusBar:SetValue(Lerp(minValue, maxValue, pixels / width))
    end

    -- Constants.
    local slots = { "HEAD", "NECK", "SHOULDER", "BODY", "CHEST", "WAIST", "LEGS", "FEET", "WRIST", "HAND", "FINGER1",
      "FINGER2", "TRINKET1", "TRINKET2", "BACK", "MAINHAND", "OFFHAND", "RANGED", "TABARD" }
    INVSLOT_AMMO = 0
    for id, slot in ipairs(slots) do _G["INVSLOT_" .. slot] = id end
    INVSLOT_FIRST_EQUIPPED, INVSLOT_LAST_EQUIPPED = INVSLOT_HEAD, INVSLOT_TABARD
    NUM_INVSLOTS = INVSLOT_LAST_EQUIPPED - INVSLOT_FIRST_EQUIPPED + 1
    NUM_CHAT_WINDOWS = 10
    TAXIROUTE_LINEFACTOR = 32 / 30
    MAX_PARTY_MEMBERS, MAX_RAID_MEMBERS, MAX_RAID_GROUPS = 4, 40, 8
    NUM_ACTIONBAR_BUTTONS, NUM_PET_ACTION_SLOTS, MAX_BOSS_FRAMES = 12, 10, 5
  end
end
