-- Client UI services: colour objects and utilities, curves, durations and
-- font objects, which the game's own interface code would otherwise give
-- addon code.
do
  local ui = __SKV_CLIENT_UI
  local callHost, warn = ui.callHost, ui.warn

  local function byte(c) return math.floor(c * 255 + 0.5) end

  ColorMixin = rawget(_G, "ColorMixin") or {}
  function ColorMixin:SetRGBA(r, g, b, a) self.r, self.g, self.b, self.a = r, g, b, a end
  function ColorMixin:SetRGB(r, g, b) self.r, self.g, self.b = r, g, b end
  function ColorMixin:GetRGB() return self.r, self.g, self.b end
  function ColorMixin:GetRGBA()
    local a = self.a
    if a == nil then a = 1 end
    return self.r, self.g, self.b, a
  end
  function ColorMixin:GetRGBAsBytes() return byte(self.r), byte(self.g), byte(self.b) end
  function ColorMixin:IsEqualTo(other)
    local a1, a2 = self.a, other.a
    if a1 == nil then a1 = 1 end
    if a2 == nil then a2 = 1 end
    return self.r == other.r and self.g == other.g and self.b == other.b and a1 == a2
  end
  function ColorMixin:GenerateHexColor()
    return string.format("ff%02x%02x%02x", byte(self.r), byte(self.g), byte(self.b))
  end
  function ColorMixin:GenerateHexColorMarkup() return "|c" .. self:GenerateHexColor() end
  function ColorMixin:WrapTextInColorCode(text) return "|c" .. self:GenerateHexColor() .. tostring(text) .. "|r" end

  function CreateColor(r, g, b, a)
    local color = Mixin({}, ColorMixin)
    color:SetRGBA(r, g, b, a)
    return color
  end

  NORMAL_FONT_COLOR = CreateColor(1.0, 0.82, 0.0)
  HIGHLIGHT_FONT_COLOR = CreateColor(1, 1, 1)
  RED_FONT_COLOR = CreateColor(1.0, 0.1, 0.1)
  GREEN_FONT_COLOR = CreateColor(0.1, 1.0, 0.1)
  GRAY_FONT_COLOR = CreateColor(0.5, 0.5, 0.5)
  DISABLED_FONT_COLOR = GRAY_FONT_COLOR
  YELLOW_FONT_COLOR = CreateColor(1, 1, 0)
  WHITE_FONT_COLOR = HIGHLIGHT_FONT_COLOR
  NORMAL_FONT_COLOR_CODE = "|cffffd200"
  HIGHLIGHT_FONT_COLOR_CODE = "|cffffffff"
  RED_FONT_COLOR_CODE = "|cffff2020"
  GREEN_FONT_COLOR_CODE = "|cff20ff20"
  GRAY_FONT_COLOR_CODE = "|cff808080"
  FONT_COLOR_CODE_CLOSE = "|r"

  local QUALITY_HEX = { [0] = "9d9d9d", "ffffff", "1eff00", "0070dd", "a335ee", "ff8000", "e6cc80", "00ccff", "00ccff" }
  local QUALITY_TAGS = { [0] = "ITEM_POOR_COLOR", "ITEM_STANDARD_COLOR", "ITEM_GOOD_COLOR", "ITEM_SUPERIOR_COLOR",
    "ITEM_EPIC_COLOR", "ITEM_LEGENDARY_COLOR", "ITEM_ARTIFACT_COLOR", "ITEM_WOW_TOKEN_COLOR", "ITEM_WOW_TOKEN_COLOR" }
  local function hexComponents(hex)
    return tonumber(string.sub(hex, 1, 2), 16) / 255, tonumber(string.sub(hex, 3, 4), 16) / 255, tonumber(string.sub(hex, 5, 6), 16) / 255
  end
  ITEM_QUALITY_COLORS = {}
  for quality = 0, 8 do
    local hex = QUALITY_HEX[quality]
    local r, g, b = hexComponents(hex)
    ITEM_QUALITY_COLORS[quality] = { r = r, g = g, b = b, hex = "|cff" .. hex, color = CreateColor(r, g, b) }
  end

  function GetItemQualityColor(quality)
    quality = tonumber(quality)
    if quality == nil or quality < 0 or quality > 8 or quality ~= math.floor(quality) then quality = 1 end
    local hex = QUALITY_HEX[quality]
    local r, g, b = hexComponents(hex)
    return r, g, b, "ff" .. hex
  end
  C_Item = rawget(_G, "C_Item") or {}
  C_Item.GetItemQualityColor = GetItemQualityColor

  local function globalColorRows()
    local rows = callHost("__host_global_colors")
    return type(rows) == "table" and rows or {}
  end
  local uiColor = rawget(_G, "C_UIColor") or {}
  C_UIColor = uiColor
  function uiColor.GetColors()
    local list = {}
    for _, row in ipairs(globalColorRows()) do
      list[#list + 1] = { baseTag = row[1], color = CreateColor(row[2], row[3], row[4], row[5]) }
    end
    return list
  end
  -- Blizzard's colour code makes each of the install's named colours a
  -- global as it loads, with its markup beside it; without it the same
  -- happens here, so that they stand before any addon runs. The install's
  -- values replace the fixed ones above.
  if not rawget(_G, "__SKV_BLIZZARD_UI") then
    for _, row in ipairs(uiColor.GetColors()) do
      if type(row.baseTag) == "string" and row.baseTag ~= "" then
        rawset(_G, row.baseTag, row.color)
        rawset(_G, row.baseTag .. "_CODE", row.color:GenerateHexColorMarkup())
      end
    end
  end

  local overrides = rawget(_G, "C_ColorOverrides") or {}
  C_ColorOverrides = overrides
  function overrides.GetColorForQuality(quality)
    local tag = QUALITY_TAGS[tonumber(quality) or -1]
    if tag then
      for _, row in ipairs(globalColorRows()) do
        if row[1] == tag then return CreateColor(row[2], row[3], row[4], row[5]) end
      end
    end
    return CreateColor(1, 1, 1, 1)
  end
  function overrides.GetColorOverrideInfo() return nil end

  local classColor = rawget(_G, "C_ClassColor") or {}
  C_ClassColor = classColor
  -- The client's published class colours, for an install without a class
  -- table (one built from the public UI source): the documentation promises
  -- a colour for each class, and Blizzard's UI builds RAID_CLASS_COLORS
  -- from them at load.
  local publishedClassColors = {
    WARRIOR = { 0.78, 0.61, 0.43 }, PALADIN = { 0.96, 0.55, 0.73 }, HUNTER = { 0.67, 0.83, 0.45 },
    ROGUE = { 1.0, 0.96, 0.41 }, PRIEST = { 1.0, 1.0, 1.0 }, DEATHKNIGHT = { 0.77, 0.12, 0.23 },
    SHAMAN = { 0.0, 0.44, 0.87 }, MAGE = { 0.25, 0.78, 0.92 }, WARLOCK = { 0.53, 0.53, 0.93 },
    MONK = { 0.0, 1.0, 0.59 }, DRUID = { 1.0, 0.49, 0.04 }, DEMONHUNTER = { 0.64, 0.19, 0.79 },
    EVOKER = { 0.2, 0.58, 0.5 },
  }
  function classColor.GetClassColor(className)
    local r, g, b = callHost("__host_class_color", tostring(className))
    if r == nil then
      local published = publishedClassColors[className]
      local rows = published and callHost("__host_classes")
      if type(rows) ~= "table" or #rows > 0 then return nil end
      r, g, b = published[1], published[2], published[3]
    end
    return CreateColor(r, g, b, 1)
  end

  local colorUtil = rawget(_G, "C_ColorUtil") or {}
  C_ColorUtil = colorUtil
  local function clampByte(c)
    c = tonumber(c) or 0
    if c < 0 then c = 0 elseif c > 1 then c = 1 end
    return byte(c)
  end
  function colorUtil.GenerateTextColorCode(color)
    return string.format("ff%02x%02x%02x", clampByte(color.r), clampByte(color.g), clampByte(color.b))
  end
  function colorUtil.WrapTextInColorCode(text, code) return "|c" .. tostring(code) .. tostring(text) .. "|r" end
  function colorUtil.WrapTextInColor(text, color)
    return colorUtil.WrapTextInColorCode(text, colorUtil.GenerateTextColorCode(color))
  end
  function colorUtil.ConvertRGBToHSV(r, g, b)
    local max, min = math.max(r, g, b), math.min(r, g, b)
    local delta = max - min
    if delta == 0 then return -1, 0, max end
    local h
    if max == r then h = ((g - b) / delta) % 6
    elseif max == g then h = (b - r) / delta + 2
    else h = (r - g) / delta + 4 end
    return h / 6, delta / max, max
  end
  function colorUtil.ConvertHSVToRGB(h, s, v)
    if h < 0 or s == 0 then return v, v, v end
    local sector = (h % 1) * 6
    local i = math.floor(sector)
    local f = sector - i
    local p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    if i == 0 then return v, t, p elseif i == 1 then return q, v, p elseif i == 2 then return p, v, t
    elseif i == 3 then return p, q, v elseif i == 4 then return t, p, v end
    return v, p, q
  end
  function colorUtil.ConvertHSVToHSL(h, s, v)
    local l = v * (1 - s / 2)
    if l == 0 or l == 1 then return h, 0, l end
    return h, (v - l) / math.min(l, 1 - l), l
  end
  function colorUtil.ConvertHSLToHSV(h, s, l)
    local v = l + s * math.min(l, 1 - l)
    if v == 0 then return h, 0, v end
    return h, 2 * (1 - l / v), v
  end

  -- Curves: points kept sorted by x, equal x in the order they were added.
  local CurveMixin = {}
  local function newCurve(isColor)
    return setmetatable({ _points = {}, _type = 0, _isColor = isColor }, { __index = CurveMixin })
  end
  local function pointOut(curve, point)
    local vector = rawget(_G, "CreateVector2D")
    if not curve._isColor and type(vector) == "function" then return vector(point.x, point.y) end
    return { x = point.x, y = point.y }
  end
  function CurveMixin:AddPoint(x, y)
    local points = self._points
    local at = #points + 1
    for i, p in ipairs(points) do
      if p.x > x then at = i break end
    end
    table.insert(points, at, { x = x, y = y })
  end
  function CurveMixin:ClearPoints() self._points = {} end
  function CurveMixin:SetPoints(list)
    self._points = {}
    for _, p in ipairs(list or {}) do self:AddPoint(p.x, p.y) end
  end
  function CurveMixin:GetPointCount() return #self._points end
  function CurveMixin:GetPoint(index)
    local p = self._points[index]
    return p and pointOut(self, p) or nil
  end
  function CurveMixin:GetPoints()
    local list = {}
    for i, p in ipairs(self._points) do list[i] = pointOut(self, p) end
    return list
  end
  function CurveMixin:RemovePoint(index)
    if self._points[index] == nil then error("RemovePoint: index out of range", 2) end
    table.remove(self._points, index)
  end
  function CurveMixin:SetType(curveType) self._type = curveType end
  function CurveMixin:GetType() return self._type end
  function CurveMixin:HasSecretValues() return false end
  function CurveMixin:SetToDefaults() self._points, self._type = {}, 0 end
  function CurveMixin:Copy()
    local copy = newCurve(self._isColor)
    copy._type = self._type
    for i, p in ipairs(self._points) do copy._points[i] = { x = p.x, y = p.y } end
    return copy
  end

  local function blend(curve, a, b, t)
    if curve._isColor then
      local aa, ba = a.a, b.a
      if aa == nil then aa = 1 end
      if ba == nil then ba = 1 end
      return CreateColor(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, aa + (ba - aa) * t)
    end
    return a + (b - a) * t
  end
  function CurveMixin:Evaluate(x)
    x = type(x) == "number" and x or 0
    local points = self._points
    local n = #points
    if n == 0 then
      if self._isColor then return CreateColor(0, 0, 0, 0) end
      return 0
    end
    if x <= points[1].x then return points[1].y end
    if x >= points[n].x then return points[n].y end
    for i = 1, n - 1 do
      local a, b = points[i], points[i + 1]
      if a.x <= x and x <= b.x then
        local t = a.x == b.x and 0 or (x - a.x) / (b.x - a.x)
        if self._type == 1 then
          if x >= b.x then return b.y end
          return a.y
        elseif self._type == 2 then
          t = (1 - math.cos(t * math.pi)) / 2
        elseif self._type == 3 and not self._isColor and n >= 4 then
          local p0 = (points[i - 1] or a).y
          local p3 = (points[i + 2] or b).y
          local p1, p2 = a.y, b.y
          return 0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t
            + (3 * p1 - p0 - 3 * p2 + p3) * t * t * t)
        end
        return blend(self, a.y, b.y, t)
      end
    end
    return points[n].y
  end
  function CurveMixin:EvaluateUnpacked(x)
    if not self._isColor then return nil end
    return self:Evaluate(x):GetRGBA()
  end

  local curveUtil = rawget(_G, "C_CurveUtil") or {}
  C_CurveUtil = curveUtil
  function curveUtil.CreateCurve() return newCurve(false) end
  function curveUtil.CreateColorCurve() return newCurve(true) end
  function curveUtil.EvaluateColorFromBoolean(flag, yes, no)
    if flag then return yes end
    return no
  end
  curveUtil.EvaluateColorValueFromBoolean = curveUtil.EvaluateColorFromBoolean

  -- Durations on the game clock.
  local DurationMixin = {}
  local durationMeta = {
    __index = function(_, key)
      local method = DurationMixin[key]
      if method then return method end
      if type(key) == "string" and string.match(key, "^%u") then
        return function(_, ...)
          warn("LuaDurationObject:" .. key, "nothing", select("#", ...) .. " argument(s)")
        end
      end
      return nil
    end,
  }
  local function newDuration() return setmetatable({ _start = 0, _end = 0, _modRate = 1 }, durationMeta) end
  local function now() return GetTime() end
  local function inTime(self, value, modifier)
    if modifier == 1 then return value / self._modRate end
    return value
  end
  function DurationMixin:SetTimeSpan(startTime, endTime)
    self._start, self._end, self._modRate = startTime, math.max(startTime, endTime), 1
  end
  function DurationMixin:SetTimeFromStart(startTime, duration, rate)
    self._start, self._end, self._modRate = startTime, startTime + duration, rate or 1
  end
  function DurationMixin:SetTimeFromEnd(endTime, duration, rate)
    self._start, self._end, self._modRate = endTime - duration, endTime, rate or 1
  end
  function DurationMixin:Reset() self._start, self._end = 0, 0 end
  DurationMixin.SetToDefaults = DurationMixin.Reset
  function DurationMixin:Assign(other) self._start, self._end, self._modRate = other._start, other._end, other._modRate end
  function DurationMixin:Copy()
    local copy = newDuration()
    copy:Assign(self)
    return copy
  end
  function DurationMixin:IsZero() return self._end == self._start end
  function DurationMixin:HasSecretValues() return false end
  function DurationMixin:GetModRate() return self._modRate end
  function DurationMixin:GetStartTime() return self._start end
  function DurationMixin:GetEndTime() return self._end end
  function DurationMixin:GetClockTime() return now() end
  function DurationMixin:GetClock() return nil end
  local function elapsed(self) return math.min(self._end, math.max(self._start, now())) - self._start end
  function DurationMixin:GetTotalDuration(modifier) return inTime(self, self._end - self._start, modifier) end
  function DurationMixin:GetElapsedDuration(modifier) return inTime(self, elapsed(self), modifier) end
  function DurationMixin:GetRemainingDuration(modifier)
    return inTime(self, self._end - math.min(self._end, math.max(self._start, now())), modifier)
  end
  function DurationMixin:GetElapsedPercent()
    local total = self._end - self._start
    if total == 0 then return 1 end
    return elapsed(self) / total
  end
  function DurationMixin:GetRemainingPercent() return 1 - self:GetElapsedPercent() end
  function DurationMixin:HasStarted() return now() >= self._start end
  function DurationMixin:HasExpired() return now() >= self._end end
  function DurationMixin:IsActive()
    local t = now()
    return self._start <= t and t < self._end
  end
  function DurationMixin:EvaluateElapsedDuration(curve, modifier) return curve:Evaluate(self:GetElapsedDuration(modifier)) end
  function DurationMixin:EvaluateRemainingDuration(curve, modifier) return curve:Evaluate(self:GetRemainingDuration(modifier)) end
  function DurationMixin:EvaluateTotalDuration(curve, modifier) return curve:Evaluate(self:GetTotalDuration(modifier)) end
  function DurationMixin:EvaluateElapsedPercent(curve) return curve:Evaluate(self:GetElapsedPercent()) end
  function DurationMixin:EvaluateRemainingPercent(curve) return curve:Evaluate(self:GetRemainingPercent()) end

  local durationUtil = rawget(_G, "C_DurationUtil") or {}
  C_DurationUtil = durationUtil
  function durationUtil.CreateDuration() return newDuration() end

  -- Font objects.
  local FontMixin = {}
  local fontMeta = { __index = FontMixin }
  local namedFonts, namedSeen = {}, {}
  local function isFont(value) return type(value) == "table" and getmetatable(value) == fontMeta end

  function FontMixin:GetName() return self._name end
  function FontMixin:SetFont(path, size, flags)
    self._font = { path, type(size) == "number" and size or 12, flags == nil and "" or flags }
  end
  function FontMixin:GetFont() return self._font[1], self._font[2], self._font[3] end
  function FontMixin:SetTextColor(r, g, b, a)
    if r == nil then r = 1 end
    if g == nil then g = 1 end
    if b == nil then b = 1 end
    if a == nil then a = 1 end
    self._color = { r, g, b, a }
  end
  function FontMixin:GetTextColor() return unpack(self._color, 1, 4) end
  function FontMixin:SetShadowColor(r, g, b, a)
    self._shadowColor = { r or 0, g or 0, b or 0, a == nil and 1 or a }
  end
  function FontMixin:GetShadowColor()
    if not self._shadowColor then return 0, 0, 0, 0 end
    return unpack(self._shadowColor, 1, 4)
  end
  function FontMixin:SetShadowOffset(x, y) self._shadowOffset = { x or 0, y or 0 } end
  function FontMixin:GetShadowOffset()
    if not self._shadowOffset then return 0, 0 end
    return self._shadowOffset[1], self._shadowOffset[2]
  end
  function FontMixin:SetJustifyH(j) self._justifyH = j end
  function FontMixin:GetJustifyH() return self._justifyH or "CENTER" end
  function FontMixin:SetJustifyV(j) self._justifyV = j end
  function FontMixin:GetJustifyV() return self._justifyV or "MIDDLE" end
  function FontMixin:SetSpacing(s) self._spacing = s end
  function FontMixin:GetSpacing() return self._spacing or 0 end
  function FontMixin:SetIndentedWordWrap(on) self._indentedWordWrap = on end
  function FontMixin:GetIndentedWordWrap() return self._indentedWordWrap end
  function FontMixin:SetFontHeight(h)
    if type(h) == "number" then self._font = { self._font[1], h, self._font[3] } end
  end
  function FontMixin:GetFontHeight() return self._font[2] end
  function FontMixin:SetAlpha(a) self._alpha = type(a) == "number" and a or 1 end
  function FontMixin:GetAlpha() return self._alpha or 1 end
  function FontMixin:GetFontObjectForAlphabet() return self end
  function FontMixin:GetObjectType() return "Font" end
  function FontMixin:IsObjectType(kind) return kind == "Font" end
  local function copyList(list) return list and { unpack(list) } or nil end
  function FontMixin:SetFontObject(source)
    if type(source) == "string" then source = rawget(_G, source) end
    if not isFont(source) or source == self then return end
    self._fontObject = source
    self._font = copyList(source._font)
    self._color = copyList(source._color)
    if source._shadowColor then self._shadowColor = copyList(source._shadowColor) end
    if source._shadowOffset then self._shadowOffset = copyList(source._shadowOffset) end
    self._justifyH, self._justifyV, self._spacing = source._justifyH, source._justifyV, source._spacing
    self._indentedWordWrap, self._alpha = source._indentedWordWrap, source._alpha
  end
  -- A copy takes the attributes only: the font object it was set from stays.
  function FontMixin:CopyFontObject(source)
    local from = rawget(self, "_fontObject")
    FontMixin.SetFontObject(self, source)
    self._fontObject = from
  end
  -- The font object this one was last set from, as the client keeps it.
  function FontMixin:GetFontObject() return rawget(self, "_fontObject") end
  -- The client's other font methods exist as noisy stubs.
  local fontStubs = {}
  setmetatable(FontMixin, { __index = function(_, key)
    if type(key) ~= "string" then return nil end
    local stub = fontStubs[key]
    if stub == nil then
      stub = __SKV_SURFACE.carriedWidgetMethod("Font", key) and __SKV_MakeWidgetStub("Font", key, {}) or false
      fontStubs[key] = stub
    end
    if not stub then return nil end
    __SKV_NoteStubLookup(stub)
    return stub
  end })

  function CreateFont(name)
    local font = setmetatable({ _name = name, _font = { "Fonts\\FRIZQT__.TTF", 12, "" }, _color = { 1, 1, 1, 1 } },
      fontMeta)
    if type(name) == "string" and name ~= "" then
      rawset(_G, name, font)
      if not namedSeen[name] then
        namedSeen[name] = true
        namedFonts[#namedFonts + 1] = name
      end
    end
    return font
  end
  -- The names of the fonts made so far, after those of Blizzard's start-up
  -- UI that its stand-in carries, each made when first read.
  function GetFonts()
    local names, listed = {}, {}
    local baseUi = rawget(_G, "__SKV_BASE_UI")
    local carried = type(baseUi) == "table" and baseUi.fontNames or {}
    for _, list in ipairs({ carried, namedFonts }) do
      for _, name in ipairs(list) do
        if not listed[name] then
          listed[name] = true
          names[#names + 1] = name
        end
      end
    end
    return names
  end

  function GetFontInfo(font)
    if type(font) == "string" then font = __SKV_FRAME_MODEL.namedGlobal(font) end
    if not isFont(font) then return nil end
    local c = font._color
    local info = { color = CreateColor(c[1], c[2], c[3], c[4]), height = font._font[2], outline = font._font[3] or "",
      fontObject = font, canBeUserScaled = font._canBeUserScaled == true }
    if font._shadowColor or font._shadowOffset then
      local sc = font._shadowColor or { 0, 0, 0, 1 }
      local so = font._shadowOffset or { 0, 0 }
      info.shadow = { color = CreateColor(sc[1], sc[2], sc[3], sc[4]), x = so[1], y = so[2] }
    end
    return info
  end

  if not rawget(_G, "__SKV_BLIZZARD_UI") then
    local normal, highlight, gray = NORMAL_FONT_COLOR, HIGHLIGHT_FONT_COLOR, GRAY_FONT_COLOR
    local green, red, black = GREEN_FONT_COLOR, RED_FONT_COLOR, CreateColor(0, 0, 0)
    for _, row in ipairs({
      { "GameFontNormal", 12, normal }, { "GameFontNormalSmall", 10, normal }, { "GameFontNormalLarge", 16, normal },
      { "GameFontNormalHuge", 20, normal }, { "GameFontHighlight", 12, highlight },
      { "GameFontHighlightSmall", 10, highlight }, { "GameFontHighlightLarge", 16, highlight },
      { "GameFontHighlightLeft", 12, highlight }, { "GameFontDisable", 12, gray }, { "GameFontDisableSmall", 10, gray },
      { "GameFontGreen", 12, green }, { "GameFontRed", 12, red }, { "GameFontWhite", 12, highlight },
      { "GameFontBlack", 12, black }, { "ChatFontNormal", 14, highlight }, { "ChatFontSmall", 12, highlight },
      { "NumberFontNormal", 14, highlight }, { "GameTooltipText", 12, highlight },
      { "GameTooltipTextSmall", 10, highlight }, { "GameTooltipHeaderText", 14, highlight },
      { "SystemFont_Shadow_Med1", 12, normal }, { "GameFontNormalMed3", 14, normal },
    }) do
      local font = CreateFont(row[1])
      font:SetFont("Fonts\\FRIZQT__.TTF", row[2], "")
      font:SetTextColor(row[3].r, row[3].g, row[3].b, 1)
      font:SetShadowColor(0, 0, 0, 1)
      font:SetShadowOffset(1, -1)
    end
    ChatFontNormal:SetFont("Fonts\\ARIALN.TTF", 14, "")
    ChatFontSmall:SetFont("Fonts\\ARIALN.TTF", 12, "")
    NumberFontNormal:SetFont("Fonts\\ARIALN.TTF", 14, "OUTLINE")
    NumberFontNormal:SetShadowOffset(0, 0)
  end
end
