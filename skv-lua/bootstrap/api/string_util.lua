-- C_StringUtil: number abbreviation, escaping control characters, and the
-- seconds formatter (the defaults of Blizzard's own seconds-formatter mixin
-- where the documentation gives none).
-- What the api sections share with one another and with later sections (the
-- fixed answers' makers, the next-tick events, the argument text of reports,
-- the current expansion level) are the fields of __SKV_API.
__SKV_API = {}
do
  C_StringUtil = rawget(_G, "C_StringUtil") or {}
  C_StringUtil.AbbreviateNumbers = AbbreviateNumbers

  function C_StringUtil.EscapeDecimalNonPrintables(text)
    local escaped = string.gsub(tostring(text or ""), "[%z\1-\8\11-\31\127]", function(c) return "\\" .. string.byte(c) end)
    return escaped
  end

  local SECONDS, MINUTES, HOURS, DAYS = 0, 1, 2, 3
  local lengths = { [0] = 1, 60, 3600, 86400 }
  local unitsPerNext = { [0] = 60, 60, 24 }
  local unitNames = {
    [0] = { [0] = "D_SECONDS", "SECONDS_ABBR", "SECOND_ONELETTER_ABBR" },
    { [0] = "D_MINUTES", "MINUTES_ABBR", "MINUTE_ONELETTER_ABBR" },
    { [0] = "D_HOURS", "HOURS_ABBR", "HOUR_ONELETTER_ABBR" },
    { [0] = "D_DAYS", "DAYS_ABBR", "DAY_ONELETTER_ABBR" },
  }

  local defaults = {
    approximationSeconds = 0,
    millisecondsThreshold = 0,
    roundUpIntervals = false,
    roundUpLastUnit = false,
    convertToLower = false,
    defaultAbbreviation = 0,
    desiredUnitCount = 2,
    maxInterval = DAYS,
    minInterval = SECONDS,
    rounding = 0,
    whiteSpaceMode = 0,
  }

  local function requireSeconds(method, seconds)
    if type(seconds) ~= "number" then
      error("bad argument #1 to '" .. method .. "' (number expected, got " .. type(seconds) .. ")", 3)
    end
  end

  local formatter = {}

  function formatter:Reset()
    for k, v in pairs(defaults) do self["_" .. k] = v end
    self._desiredUnitCountCurve, self._maxIntervalCurve, self._minIntervalCurve = nil, nil, nil
  end

  local function accessor(getter, setter, field)
    formatter[getter] = function(self) return self[field] end
    formatter[setter] = function(self, value) self[field] = value end
  end
  accessor("GetApproximationSeconds", "SetApproximationSeconds", "_approximationSeconds")
  accessor("GetConvertToLower", "SetConvertToLower", "_convertToLower")
  accessor("GetDefaultAbbreviation", "SetDefaultAbbreviation", "_defaultAbbreviation")
  accessor("GetMillisecondsThreshold", "SetMillisecondsThreshold", "_millisecondsThreshold")
  accessor("GetRounding", "SetRounding", "_rounding")
  accessor("GetStripIntervalWhitespace", "SetStripIntervalWhitespace", "_whiteSpaceMode")
  accessor("CanRoundUpIntervals", "SetCanRoundUpIntervals", "_roundUpIntervals")
  accessor("CanRoundUpLastUnit", "SetCanRoundUpLastUnit", "_roundUpLastUnit")

  -- A plain value clears its curve; the getter answers nil while a curve is set.
  local function curved(name)
    local field, curveField = "_" .. string.lower(string.sub(name, 1, 1)) .. string.sub(name, 2), "_" .. string.lower(string.sub(name, 1, 1)) .. string.sub(name, 2) .. "Curve"
    formatter["Get" .. name] = function(self)
      if self[curveField] then return nil end
      return self[field]
    end
    formatter["Set" .. name] = function(self, value)
      self[field] = value
      self[curveField] = nil
    end
    formatter["Get" .. name .. "Curve"] = function(self) return self[curveField] end
    formatter["Set" .. name .. "Curve"] = function(self, curve) self[curveField] = curve end
    formatter["Evaluate" .. name] = function(self, seconds)
      requireSeconds("Evaluate" .. name, seconds)
      local curve = self[curveField]
      if curve then return math.floor(curve:Evaluate(seconds)) end
      return self[field]
    end
  end
  curved("DesiredUnitCount")
  curved("MaxInterval")
  curved("MinInterval")

  function formatter:CanApproximate(seconds)
    requireSeconds("CanApproximate", seconds)
    return seconds > 0 and seconds < self._approximationSeconds
  end

  local function unitString(self, interval, abbreviation)
    local text = rawget(_G, unitNames[interval][abbreviation] or unitNames[interval][0])
    if type(text) ~= "string" then
      __host_unimplemented_api_warn("SecondsFormatter:Format", __SKV_CallerLocation("Console:1"),
        interval .. ", " .. tostring(abbreviation), "the bare number (the install's strings aren't loaded)")
      text = "%d"
    end
    if self._convertToLower then text = string.lower(text) end
    local mode = self._whiteSpaceMode
    if mode == 2 or (mode == 1 and rawget(_G, "TIME_UTIL_WHITE_SPACE_STRIPPABLE") ~= false) then
      text = string.gsub(text, " ", "")
    end
    return text
  end

  function formatter:FormatZero(abbreviation)
    abbreviation = abbreviation or self._defaultAbbreviation
    local minInterval = self:EvaluateMinInterval(0)
    return stockFormat(unitString(self, minInterval, abbreviation), 0)
  end

  function formatter:Format(seconds, abbreviation)
    requireSeconds("Format", seconds)
    abbreviation = abbreviation or self._defaultAbbreviation
    if seconds > 0 and seconds < self._millisecondsThreshold then return stockFormat("%.1f", seconds) end
    if self._rounding == 1 then seconds = math.floor(seconds) else seconds = math.ceil(seconds) end
    if seconds <= 0 then return self:FormatZero(abbreviation) end
    local minInterval = self:EvaluateMinInterval(seconds)
    local maxInterval = self:EvaluateMaxInterval(seconds)
    if self:CanApproximate(seconds) then
      local interval = math.max(minInterval, MINUTES)
      while interval < maxInterval and seconds > lengths[interval + 1] do interval = interval + 1 end
      local unit = stockFormat(unitString(self, interval, abbreviation), math.ceil(seconds / lengths[interval]))
      local lessThan = rawget(_G, "LESS_THAN_OPERAND") or "< %s"
      return stockFormat(lessThan, unit)
    end
    local desired = self:EvaluateDesiredUnitCount(seconds)
    local counts, taken = { [0] = 0, 0, 0, 0 }, 0
    for interval = maxInterval, minInterval, -1 do
      if taken >= desired then break end
      local length = lengths[interval]
      if length and seconds >= length then
        taken = taken + 1
        local quotient = seconds / length
        if self._roundUpLastUnit and (interval == minInterval or taken == desired) then
          counts[interval] = math.ceil(quotient)
        else
          counts[interval] = math.floor(quotient)
        end
        seconds = math.fmod(seconds, length)
      end
    end
    if self._roundUpIntervals then
      for interval = SECONDS, maxInterval - 1 do
        if unitsPerNext[interval] and counts[interval] == unitsPerNext[interval] then
          counts[interval] = 0
          counts[interval + 1] = counts[interval + 1] + 1
        end
      end
    end
    local parts = {}
    for interval = DAYS, SECONDS, -1 do
      if counts[interval] ~= 0 then
        parts[#parts + 1] = stockFormat(unitString(self, interval, abbreviation), counts[interval])
      end
    end
    if #parts == 0 then return self:FormatZero(abbreviation) end
    return table.concat(parts, rawget(_G, "TIME_UNIT_DELIMITER") or " ")
  end

  function C_StringUtil.CreateSecondsFormatter()
    local object = {}
    for name, fn in pairs(formatter) do object[name] = fn end
    object:Reset()
    return object
  end
end
