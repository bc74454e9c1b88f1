-- The base of the game's interface that every session has before any addon
-- loads: the constants, data tables, colour objects, mixins and utilities of
-- the shared and frame code, and the top-level frames of its panels that
-- addons anchor to, hook and test for. Blizzard's UI brings its own; without
-- it the values come from the carried data (Blizzard's literals) and the
-- behaviour is the world's own.
do
  local data = __SKV_BASE_UI_DATA
  __SKV_BASE_UI_DATA = nil
  -- The carried values are made at their first read, long after addons
  -- have run: with the bootstrap's own functions, whatever an addon has
  -- made of the globals.
  local loadstring = __SKV_BASE.loadCarried
  if not rawget(_G, "__SKV_BLIZZARD_UI") then
    -- What an earlier section defines stays its own: the names this section
    -- would give another value get theirs back at its end.
    local earlier = __host_copy_globals()
    local buildFrame, buildGenerated
    -- A global as addons read it; before the global table's look-up is set
    -- (while this section runs), a carried one is made here.
    local interim
    local function readGlobal(name)
      local value = rawget(_G, name)
      if value ~= nil then return value end
      local meta = getmetatable(_G)
      if meta and meta ~= interim then return _G[name] end
      value = buildGenerated(name)
      if value ~= nil and rawget(_G, name) == nil then rawset(_G, name, value) end
      return rawget(_G, name)
    end
    -- A value written as literals, with the entries that are another of its
    -- entries (PowerBarColor[0] is PowerBarColor.MANA).
    local function literalValue(entries, text)
      local chunk = text and loadstring("return " .. text, "=base UI value")
      if not chunk then return nil end
      local value = chunk()
      if type(value) == "table" and entries ~= "{}" then
        for _, entry in ipairs(loadstring("return " .. entries)()) do
          if rawget(value, entry[1]) == nil then value[entry[1]] = value[entry[2]] end
        end
      end
      return value
    end
    -- The rest of what the addons loaded at start define: one sorted line a
    -- global in the rows the host carries (base_ui_rows.txt), found by its
    -- binary search of their text and made at its first read. An expression of their code is run
    -- then (a failing one leaves the name undefined); their functions stand
    -- in as the auto-stubs of the documented ones do: a function answers
    -- nothing and reports each call, a table holds such functions under its
    -- methods' names, and a frame is a plain one of its type.
    local startup = data.startup
    local carriedRow, carriedLine = __host_carried_row, __host_carried_template
    local gmatch = string.gmatch
    -- The auto-stubs are defined after this section: one asked for before
    -- then is made at its first call.
    -- The carried functions' stubs, which a carried template's scripts
    -- don't call (a template runs only the world's own functions) and
    -- which never hide a frame's own method when an XML mixin applies.
    local carriedStubs = setmetatable({}, { __mode = "k" })
    local function makeStub(namespace, name)
      local make = rawget(_G, "__SKV_MakeAutoStub")
      local made
      if make then
        made = make(namespace, name)
      else
        local stub
        made = function(...)
          stub = stub or __SKV_MakeAutoStub(namespace, name)
          return stub(...)
        end
      end
      carriedStubs[made] = true
      return made
    end
    __SKV_FRAME_MODEL.isCarriedStub = function(value) return carriedStubs[value] == true end
    local building = {}
    local function tableOf(name, mixins, methods)
      local t = {}
      for mixin in gmatch(mixins, "[^,]+") do
        local source = readGlobal(mixin)
        if type(source) == "table" then
          for key, value in pairs(source) do t[key] = value end
        end
      end
      for method in gmatch(methods, "[^,]+") do
        if t[method] == nil then t[method] = makeStub(name, method) end
      end
      return t
    end
    -- Held here: the global table's store asks this about every new global,
    -- the `type` that puts back one addon code removed among them.
    local type = type
    local function generatedRow(name)
      -- A name with a tab or line break would match across a row's fields.
      if type(name) ~= "string" or string.find(name, "[\t\n]") then return nil end
      return carriedRow(name)
    end
    -- The value of a carried global, made now; nil when none is carried or
    -- its frame's parent is not there.
    local function build(name, line)
      local kind, rest = string.match(line, "^[^\t]+\t(%a)\t?(.*)$")
      local value
      if kind == "l" then
        value = literalValue(string.match(line, "^[^\t]+\tl\t([^\t]*)\t(.*)$"))
      elseif kind == "F" then
        local frameType, parentName, shown, strata, width, height, mixins, keys =
          string.match(rest, "^([^\t]*)\t([^\t]*)\t([^\t]*)\t([^\t]*)\t([^\t]*)\t([^\t]*)\t([^\t]*)\t([^\t]*)$")
        if frameType then
          value = buildFrame(name, frameType, parentName, shown == "1", strata, tonumber(width) or 0,
            tonumber(height) or 0, mixins, keys)
        end
      elseif kind == "f" then
        value = makeStub(nil, name)
      elseif kind == "R" then
        -- A region is made with the frame whose XML names it.
        readGlobal(rest)
        value = rawget(_G, name)
      elseif kind == "o" then
        local fontLine = carriedLine("@" .. name)
        if fontLine then value = __SKV_FRAME_MODEL.xml.defineCarriedFont(fontLine, name) end
      elseif kind == "t" then
        value = tableOf(name, "", rest)
      elseif kind == "c" then
        local mixins, methods = string.match(rest, "^([^|]*)|(.*)$")
        value = tableOf(name, mixins or "", methods or "")
      elseif kind == "a" then
        value = readGlobal(rest)
      elseif kind == "e" then
        local methods, expression = string.match(rest, "^([^\t]*)\t(.*)$")
        local chunk = expression and loadstring("return " .. expression, "=" .. name)
        local ok, result = false, nil
        if chunk then ok, result = pcall(chunk) end
        if ok then value = result end
        -- Its code defines methods on the value: a table, though the
        -- expression (a stub's call) gave none.
        if value == nil and methods ~= "" then value = {} end
        if type(value) == "table" and methods ~= "" then
          for method in gmatch(methods, "[^,]+") do
            if value[method] == nil then value[method] = makeStub(name, method) end
          end
        end
      end
      return value
    end
    -- A value that fails to build is not there: an addon's read of the
    -- name never raises.
    function buildGenerated(name)
      local line = generatedRow(name)
      if not line or building[name] then return nil end
      building[name] = true
      local ok, value = pcall(build, name, line)
      building[name] = nil
      if ok then return value end
      return nil
    end
    __SKV_BASE_UI.generatedGlobal = function(name)
      return generatedRow(name) ~= nil
    end
    __SKV_BASE_UI.buildGenerated = buildGenerated
    __SKV_BASE_UI.readGlobal = readGlobal
    __SKV_BASE_UI.fontNames = startup.fonts

    -- Until the global table's look-up is set (last of all), the rest of
    -- the bootstrap reads the carried values through this one.
    interim = { __index = function(_, name)
      local line = generatedRow(name)
      if not line or not string.find(line, "^[^\t]+\tl\t") then return nil end
      return readGlobal(name)
    end }
    setmetatable(_G, interim)
    -- A table the world already has keeps its entries and gains the named
    -- ones it lacks (the nine-slice layouts of panels it doesn't build
    -- itself); its list stays the world's.
    for _, name in ipairs(startup.tables) do
      local own = rawget(_G, name)
      if type(own) == "table" then
        for key, entry in pairs(buildGenerated(name) or {}) do
          local ownEntry = rawget(own, key)
          if type(key) == "string" and ownEntry == nil then
            rawset(own, key, entry)
          elseif name == "NineSliceLayouts" and type(ownEntry) == "table" and type(entry) == "table" then
            -- The world's own layouts are names alone: they take the
            -- pieces Blizzard's layout of the name lays out.
            for piece, layout in pairs(entry) do
              if rawget(ownEntry, piece) == nil then rawset(ownEntry, piece, layout) end
            end
          end
        end
      end
    end

    -- Colours.
    BAG_ITEM_QUALITY_COLORS = {}
    for quality = 1, 8 do
      -- The token shares the heirloom's colour.
      local source = ITEM_QUALITY_COLORS[quality == 8 and 7 or quality]
      BAG_ITEM_QUALITY_COLORS[quality] = source.color
    end
    function WrapTextInColorCode(text, colorHexString)
      return "|c" .. tostring(colorHexString) .. tostring(text) .. "|r"
    end
    function WrapTextInColor(text, color)
      return color:WrapTextInColorCode(text)
    end
    -- "AARRGGBB"; anything else has no colour.
    function CreateColorFromHexString(hexColor)
      if type(hexColor) ~= "string" or not string.find(hexColor, "^%x%x%x%x%x%x%x%x$") then return nil end
      local function component(at) return tonumber(string.sub(hexColor, at, at + 1), 16) / 255 end
      return CreateColor(component(3), component(5), component(7), component(1))
    end
    function CreateColorFromRGBHexString(hexColor)
      if type(hexColor) ~= "string" or not string.find(hexColor, "^%x%x%x%x%x%x$") then return nil end
      return CreateColorFromHexString("ff" .. hexColor)
    end
    function CreateColorFromBytes(r, g, b, a)
      return CreateColor(r / 255, g / 255, b / 255, (a or 255) / 255)
    end
    function GetClassColorObj(classFilename)
      return RAID_CLASS_COLORS[classFilename]
    end
    function GetClassColor(classFilename)
      local color = RAID_CLASS_COLORS[classFilename]
      if color then return color.r, color.g, color.b, color.colorStr end
      return 1, 1, 1, "ffffffff"
    end
    function GetClassAtlas(className)
      return "classicon-" .. tostring(className)
    end

    -- Markup: the |T and |A escapes of the text engine.
    local function markupNumber(value) return string.format("%d", math.floor((tonumber(value) or 0) + 0.5)) end
    function CreateTextureMarkup(file, fileWidth, fileHeight, width, height, left, right, top, bottom, xOffset, yOffset)
      return "|T" .. tostring(file) .. ":" .. markupNumber(height) .. ":" .. markupNumber(width) .. ":"
        .. markupNumber(xOffset) .. ":" .. markupNumber(yOffset) .. ":" .. markupNumber(fileWidth) .. ":"
        .. markupNumber(fileHeight) .. ":" .. markupNumber(left * fileWidth) .. ":" .. markupNumber(right * fileWidth)
        .. ":" .. markupNumber(top * fileHeight) .. ":" .. markupNumber(bottom * fileHeight) .. "|t"
    end
    function CreateSimpleTextureMarkup(file, width, height)
      return "|T" .. tostring(file) .. ":" .. markupNumber(height or width) .. ":" .. markupNumber(width) .. "|t"
    end
    function CreateAtlasMarkup(atlasName, width, height, offsetX, offsetY, r, g, b)
      local text = "|A:" .. tostring(atlasName) .. ":" .. markupNumber(height) .. ":" .. markupNumber(width)
      if offsetX or offsetY or r then text = text .. ":" .. markupNumber(offsetX) .. ":" .. markupNumber(offsetY) end
      if r and g and b then text = text .. ":" .. markupNumber(r * 255) .. ":" .. markupNumber(g * 255) .. ":" .. markupNumber(b * 255) end
      return text .. "|a"
    end
    function CreateAtlasMarkupWithAtlasSize(atlasName, offsetX, offsetY, r, g, b, scale)
      local info = C_Texture and C_Texture.GetAtlasInfo and C_Texture.GetAtlasInfo(atlasName)
      local width = type(info) == "table" and tonumber(info.width) or 0
      local height = type(info) == "table" and tonumber(info.height) or 0
      scale = scale or 1
      return CreateAtlasMarkup(atlasName, width * scale, height * scale, offsetX, offsetY, r, g, b)
    end
    -- The texture coordinates of one cell of a grid of equal cells, counted from 1.
    function GetTexCoordsByGrid(xOffset, yOffset, textureWidth, textureHeight, gridWidth, gridHeight)
      local cellWidth, cellHeight = gridWidth / textureWidth, gridHeight / textureHeight
      return (xOffset - 1) * cellWidth, xOffset * cellWidth, (yOffset - 1) * cellHeight, yOffset * cellHeight
    end

    -- Globals and errors.
    function nop() end
    function getglobal(name) return _G[name] end
    function setglobal(name, value) _G[name] = value end
    function CallErrorHandler(...)
      return geterrorhandler()(...)
    end
    function ReloadUI() return C_UI.Reload() end
    function MouseIsOver(region, topOffset, bottomOffset, leftOffset, rightOffset)
      return region:IsMouseOver(topOffset, bottomOffset, leftOffset, rightOffset)
    end
    function SetDesaturation(texture, desaturation)
      texture:SetDesaturated(desaturation)
    end
    function GetPlayerGuid() return UnitGUID("player") end
    function UIParentLoadAddOn(name)
      local loaded, reason = C_AddOns.LoadAddOn(name)
      if not loaded and reason then
        local text = rawget(_G, "ADDON_" .. tostring(reason)) or tostring(reason)
        local message = rawget(_G, "ADDON_LOAD_FAILED")
        message = type(message) == "string" and string.format(message, name, text) or (tostring(name) .. ": " .. text)
        DEFAULT_CHAT_FRAME:AddMessage(message)
      end
      return loaded
    end

    -- Cooldowns.
    function CooldownFrame_Clear(self)
      self:Clear()
    end
    function CooldownFrame_Set(self, start, duration, enable, forceShowDrawEdge, modRate)
      if enable and enable ~= 0 and start and start > 0 and duration and duration > 0 then
        self:SetDrawEdge(forceShowDrawEdge)
        self:SetCooldown(start, duration, modRate)
      else
        CooldownFrame_Clear(self)
      end
    end

    -- Fades: one driver frame, made at the first fade, steps every fading
    -- frame's alpha each frame.
    local fading, fader = {}, nil
    local function stepFades(_, elapsed)
      for frame, info in pairs(fading) do
        info.fadeTimer = (info.fadeTimer or 0) + elapsed
        local share = info.timeToFade > 0 and math.min(info.fadeTimer / info.timeToFade, 1) or 1
        frame:SetAlpha(info.startAlpha + (info.endAlpha - info.startAlpha) * share)
        if share >= 1 then
          fading[frame] = nil
          if info.finishedFunc then info.finishedFunc(info.finishedArg1, info.finishedArg2, info.finishedArg3, info.finishedArg4) end
        end
      end
      if next(fading) == nil then fader:SetScript("OnUpdate", nil) end
    end
    function UIFrameFade(frame, fadeInfo)
      if not frame then return end
      fadeInfo.timeToFade = tonumber(fadeInfo.timeToFade) or 0
      fadeInfo.startAlpha = tonumber(fadeInfo.startAlpha) or frame:GetAlpha()
      fadeInfo.endAlpha = tonumber(fadeInfo.endAlpha) or 1
      fadeInfo.fadeTimer = 0
      frame:SetAlpha(fadeInfo.startAlpha)
      if fadeInfo.mode == "IN" then frame:Show() end
      fading[frame] = fadeInfo
      fader = fader or CreateFrame("Frame", nil, UIParent)
      fader:SetScript("OnUpdate", stepFades)
    end
    function UIFrameFadeIn(frame, timeToFade, startAlpha, endAlpha)
      UIFrameFade(frame, { mode = "IN", timeToFade = timeToFade, startAlpha = startAlpha or 0, endAlpha = endAlpha or 1 })
    end
    function UIFrameFadeOut(frame, timeToFade, startAlpha, endAlpha)
      UIFrameFade(frame, { mode = "OUT", timeToFade = timeToFade, startAlpha = startAlpha or 1, endAlpha = endAlpha or 0 })
    end
    function UIFrameFadeRemoveFrame(frame)
      fading[frame] = nil
    end
    function UIFrameIsFading(frame)
      return fading[frame] ~= nil
    end

    -- Time.
    SecondsFormatter = rawget(_G, "SecondsFormatter") or {}
    SecondsFormatter.Abbreviation = SecondsFormatter.Abbreviation or { None = 1, Truncate = 2, OneLetter = 3 }
    SecondsFormatter.Interval = SecondsFormatter.Interval or { Seconds = 1, Minutes = 2, Hours = 3, Days = 4 }
    SecondsFormatter.IntervalDescription = {
      { seconds = 1, formatString = { "D_SECONDS", "SECONDS_ABBR", "SECOND_ONELETTER_ABBR" } },
      { seconds = 60, formatString = { "D_MINUTES", "MINUTES_ABBR", "MINUTE_ONELETTER_ABBR" } },
      { seconds = 3600, formatString = { "D_HOURS", "HOURS_ABBR", "HOUR_ONELETTER_ABBR" } },
      { seconds = 86400, formatString = { "D_DAYS", "DAYS_ABBR", "DAY_ONELETTER_ABBR" } },
    }
    for _, description in ipairs(SecondsFormatter.IntervalDescription) do
      for i, name in ipairs(description.formatString) do description.formatString[i] = rawget(_G, name) or "%d" end
    end
    -- This mixin counts its abbreviations and intervals from 1; the
    -- formatter it wraps counts them from 0.
    SecondsFormatterMixin = {}
    local function inner(self)
      local formatter = rawget(self, "_formatter")
      if not formatter then
        formatter = C_StringUtil.CreateSecondsFormatter()
        self._formatter = formatter
      end
      return formatter
    end
    function SecondsFormatterMixin:Init(approximationSeconds, defaultAbbreviation, roundUpLastUnit, convertToLower)
      local formatter = inner(self)
      formatter:SetApproximationSeconds(approximationSeconds or 0)
      formatter:SetDefaultAbbreviation((defaultAbbreviation or 1) - 1)
      formatter:SetCanRoundUpLastUnit(roundUpLastUnit or false)
      formatter:SetConvertToLower(convertToLower or false)
      formatter:SetDesiredUnitCount(2)
    end
    for _, name in ipairs({ "ApproximationSeconds", "DefaultAbbreviation", "MinInterval", "MaxInterval" }) do
      local offset = (name == "ApproximationSeconds") and 0 or 1
      SecondsFormatterMixin["Set" .. name] = function(self, value) inner(self)["Set" .. name](inner(self), value - offset) end
      SecondsFormatterMixin["Get" .. name] = function(self)
        local value = inner(self)["Get" .. name](inner(self))
        return value and value + offset
      end
    end
    function SecondsFormatterMixin:SetDesiredUnitCount(count) inner(self):SetDesiredUnitCount(count) end
    function SecondsFormatterMixin:GetDesiredUnitCount() return inner(self):GetDesiredUnitCount() end
    function SecondsFormatterMixin:SetCanRoundUpLastUnit(value) inner(self):SetCanRoundUpLastUnit(value) end
    function SecondsFormatterMixin:CanRoundUpLastUnit() return inner(self):CanRoundUpLastUnit() end
    function SecondsFormatterMixin:SetConvertToLower(value) inner(self):SetConvertToLower(value) end
    function SecondsFormatterMixin:SetStripIntervalWhitespace(strip) inner(self):SetStripIntervalWhitespace(strip and 2 or 0) end
    function SecondsFormatterMixin:GetStripIntervalWhitespace() return inner(self):GetStripIntervalWhitespace() == 2 end
    function SecondsFormatterMixin:CanApproximate(seconds) return inner(self):CanApproximate(seconds) end
    function SecondsFormatterMixin:GetMaxInterval() return #SecondsFormatter.IntervalDescription end
    function SecondsFormatterMixin:GetIntervalDescription(interval) return SecondsFormatter.IntervalDescription[interval] end
    function SecondsFormatterMixin:GetIntervalSeconds(interval)
      local description = SecondsFormatter.IntervalDescription[interval]
      return description and description.seconds or nil
    end
    function SecondsFormatterMixin:Format(seconds, abbreviation)
      return inner(self):Format(seconds, abbreviation and abbreviation - 1)
    end
    function SecondsFormatterMixin:FormatZero(abbreviation)
      return inner(self):FormatZero(abbreviation and abbreviation - 1)
    end
    function SecondsFormatterMixin:FormatMillseconds(milliseconds, abbreviation)
      return self:Format(milliseconds / 1000, abbreviation)
    end

    -- The largest units of a time in seconds ("2 Hr 5 Min").
    function SecondsToTime(seconds, noSeconds, notAbbreviated, maxCount, roundUp)
      seconds = tonumber(seconds) or 0
      maxCount = maxCount or 2
      local formatter = CreateFromMixins(SecondsFormatterMixin)
      formatter:Init(0, notAbbreviated and SecondsFormatter.Abbreviation.None or SecondsFormatter.Abbreviation.Truncate,
        roundUp, false)
      formatter:SetDesiredUnitCount(maxCount)
      if noSeconds then formatter:SetMinInterval(SecondsFormatter.Interval.Minutes) end
      return formatter:Format(seconds)
    end
    -- The format and the number of the largest unit, for the cooldown texts
    -- of buttons and auras.
    function SecondsToTimeAbbrev(seconds, thresholdOverride)
      seconds = tonumber(seconds) or 0
      local threshold = thresholdOverride or 1.5
      local function unit(name, fallback) local text = rawget(_G, name); return type(text) == "string" and text or fallback end
      if seconds >= 86400 then return unit("DAY_ONELETTER_ABBR", "%d d"), math.ceil(seconds / 86400) end
      if seconds >= 3600 then return unit("HOUR_ONELETTER_ABBR", "%d h"), math.ceil(seconds / 3600) end
      if seconds >= 60 * threshold then return unit("MINUTE_ONELETTER_ABBR", "%d m"), math.ceil(seconds / 60) end
      return unit("SECOND_ONELETTER_ABBR", "%d s"), math.floor(seconds)
    end

    -- Vectors.
    Vector2DMixin = {}
    function CreateVector2D(x, y)
      local vector = CreateFromMixins(Vector2DMixin)
      vector:SetXY(x, y)
      return vector
    end
    function Vector2DMixin:GetXY() return self.x, self.y end
    function Vector2DMixin:SetXY(x, y) self.x, self.y = x, y end
    function Vector2DMixin:ScaleBy(scalar) self.x, self.y = self.x * scalar, self.y * scalar end
    function Vector2DMixin:DivideBy(scalar) self.x, self.y = self.x / scalar, self.y / scalar end
    function Vector2DMixin:Add(other) self.x, self.y = self.x + other.x, self.y + other.y end
    function Vector2DMixin:Subtract(other) self.x, self.y = self.x - other.x, self.y - other.y end
    function Vector2DMixin:Cross(other) return self.x * other.y - self.y * other.x end
    function Vector2DMixin:Dot(other) return self.x * other.x + self.y * other.y end
    function Vector2DMixin:IsZero() return self.x == 0 and self.y == 0 end
    function Vector2DMixin:GetLengthSquared() return self:Dot(self) end
    function Vector2DMixin:GetLength() return math.sqrt(self:GetLengthSquared()) end
    function Vector2DMixin:Normalize()
      local length = self:GetLength()
      if length > 0 then self:DivideBy(length) end
    end
    function Vector2DMixin:Clone() return CreateVector2D(self.x, self.y) end
    function Vector2DMixin:IsEqualTo(other) return self.x == other.x and self.y == other.y end
    function Vector2DMixin:RotateDirection(rotation)
      local c, s = math.cos(rotation), math.sin(rotation)
      self.x, self.y = self.x * c - self.y * s, self.x * s + self.y * c
    end
    Vector3DMixin = {}
    function CreateVector3D(x, y, z)
      local vector = CreateFromMixins(Vector3DMixin)
      vector:SetXYZ(x, y, z)
      return vector
    end
    function Vector3DMixin:GetXYZ() return self.x, self.y, self.z end
    function Vector3DMixin:SetXYZ(x, y, z) self.x, self.y, self.z = x, y, z end
    function Vector3DMixin:ScaleBy(scalar) self.x, self.y, self.z = self.x * scalar, self.y * scalar, self.z * scalar end
    function Vector3DMixin:DivideBy(scalar) self.x, self.y, self.z = self.x / scalar, self.y / scalar, self.z / scalar end
    function Vector3DMixin:Add(o) self.x, self.y, self.z = self.x + o.x, self.y + o.y, self.z + o.z end
    function Vector3DMixin:Subtract(o) self.x, self.y, self.z = self.x - o.x, self.y - o.y, self.z - o.z end
    function Vector3DMixin:Cross(o)
      return CreateVector3D(self.y * o.z - self.z * o.y, self.z * o.x - self.x * o.z, self.x * o.y - self.y * o.x)
    end
    function Vector3DMixin:Dot(o) return self.x * o.x + self.y * o.y + self.z * o.z end
    function Vector3DMixin:IsZero() return self.x == 0 and self.y == 0 and self.z == 0 end
    function Vector3DMixin:GetLengthSquared() return self:Dot(self) end
    function Vector3DMixin:GetLength() return math.sqrt(self:GetLengthSquared()) end
    function Vector3DMixin:Normalize()
      local length = self:GetLength()
      if length > 0 then self:DivideBy(length) end
    end
    function Vector3DMixin:Clone() return CreateVector3D(self.x, self.y, self.z) end
    function Vector3DMixin:IsEqualTo(o) return self.x == o.x and self.y == o.y and self.z == o.z end

    -- Links.
    LinkUtil = {}
    -- The link data and the shown text of the first hyperlink in a text.
    function LinkUtil.ExtractLink(text)
      local linkString, displayText = string.match(tostring(text), "|H([^|]*)|h(.-)|h")
      return linkString, displayText
    end
    function LinkUtil.SplitLink(link)
      return string.match(tostring(link), "|H([^|]*)|h(.-)|h")
    end
    function LinkUtil.SplitLinkData(linkData)
      return string.match(tostring(linkData), "^([^:]*):?(.*)$")
    end
    function LinkUtil.SplitLinkOptions(linkOptions)
      return strsplit(":", linkOptions)
    end
    function LinkUtil.IsLinkType(link, linkType)
      local linkString = LinkUtil.ExtractLink(link) or tostring(link)
      return string.sub(linkString, 1, #linkType + 1) == linkType .. ":" or linkString == linkType
    end
    function LinkUtil.FormatLink(linkType, linkDisplayText, ...)
      local parts = { linkType }
      for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
      return "|H" .. table.concat(parts, ":") .. "|h" .. tostring(linkDisplayText or "") .. "|h"
    end

    -- Anchors.
    AnchorMixin = {}
    function AnchorMixin:Init(point, relativeTo, relativePoint, x, y)
      self:Set(point, relativeTo, relativePoint, x, y)
    end
    function AnchorMixin:Set(point, relativeTo, relativePoint, x, y)
      self.point, self.relativeTo, self.relativePoint = point, relativeTo, relativePoint or point
      self.x, self.y = x or 0, y or 0
    end
    function AnchorMixin:SetFromPoint(region, pointIndex)
      self:Set(region:GetPoint(pointIndex))
    end
    function AnchorMixin:Get()
      return self.point, self.relativeTo, self.relativePoint, self.x, self.y
    end
    function AnchorMixin:GetRelativeTo() return self.relativeTo end
    function AnchorMixin:SetRelativeTo(relativeTo) self.relativeTo = relativeTo end
    function AnchorMixin:SetPoint(region, clearAllPoints)
      if clearAllPoints then region:ClearAllPoints() end
      region:SetPoint(self.point, self.relativeTo or region:GetParent(), self.relativePoint, self.x, self.y)
    end
    function AnchorMixin:SetPointWithExtraOffset(region, clearAllPoints, extraX, extraY)
      if clearAllPoints then region:ClearAllPoints() end
      region:SetPoint(self.point, self.relativeTo or region:GetParent(), self.relativePoint,
        self.x + (extraX or 0), self.y + (extraY or 0))
    end
    AnchorUtil = rawget(_G, "AnchorUtil") or {}
    function AnchorUtil.CreateAnchor(...)
      local anchor = CreateFromMixins(AnchorMixin)
      anchor:Init(...)
      return anchor
    end

    -- Auras, read through C_UnitAuras.
    AuraUtil = {}
    AuraUtil.AuraFilters = {
      Helpful = "HELPFUL", Harmful = "HARMFUL", Raid = "RAID", IncludeNameplateOnly = "INCLUDE_NAME_PLATE_ONLY",
      Player = "PLAYER", Cancelable = "CANCELABLE", NotCancelable = "NOT_CANCELABLE", Maw = "MAW",
    }
    AuraUtil.DispellableDebuffTypes = { Magic = true, Curse = true, Disease = true, Poison = true }
    function AuraUtil.UnpackAuraData(aura)
      if not aura then return nil end
      local points = aura.points or {}
      return aura.name, aura.icon, aura.applications, aura.dispelName, aura.duration, aura.expirationTime,
        aura.sourceUnit, aura.isStealable, aura.nameplateShowPersonal, aura.spellId, aura.canApplyAura, aura.isBossAura,
        aura.isFromPlayerOrPlayerPet, aura.nameplateShowAll, aura.timeMod, unpack(points)
    end
    -- Calls func with each aura until it answers true.
    function AuraUtil.ForEachAura(unit, filter, batchCount, func, usePackedAura)
      local index = 1
      while true do
        local aura = C_UnitAuras.GetAuraDataByIndex(unit, index, filter)
        if not aura then return end
        local done
        if usePackedAura then done = func(aura) else done = func(AuraUtil.UnpackAuraData(aura)) end
        if done then return end
        index = index + 1
      end
    end
    function AuraUtil.FindAura(predicate, unit, filter, predicateArg1, predicateArg2, predicateArg3)
      local index = 1
      while true do
        local aura = C_UnitAuras.GetAuraDataByIndex(unit, index, filter)
        if not aura then return nil end
        if predicate(predicateArg1, predicateArg2, predicateArg3, AuraUtil.UnpackAuraData(aura)) then
          return AuraUtil.UnpackAuraData(aura)
        end
        index = index + 1
      end
    end
    function AuraUtil.FindAuraByName(auraName, unit, filter)
      return AuraUtil.FindAura(function(name, _, _, candidate) return name == candidate end, unit, filter, auraName)
    end

    -- The player.
    PlayerUtil = {}
    function PlayerUtil.GetClassID() return select(3, UnitClass("player")) end
    function PlayerUtil.GetClassName() return (UnitClass("player")) end
    function PlayerUtil.GetClassFile() return select(2, UnitClass("player")) end
    function PlayerUtil.GetClassColor() return C_ClassColor.GetClassColor(select(2, UnitClass("player"))) end
    -- 12.0 moved the player's specialization into C_SpecializationInfo; an
    -- older client has only the globals, which its own PlayerUtil calls. The
    -- mounted client's function is found at each call.
    local function specializationFunction(name)
      local namespace = rawget(_G, "C_SpecializationInfo")
      local fn = type(namespace) == "table" and namespace[name] or nil
      if fn == nil then fn = _G[name] end
      return fn
    end
    local function currentSpecInfo()
      local index = specializationFunction("GetSpecialization")()
      if not index then return nil end
      return specializationFunction("GetSpecializationInfo")(index)
    end
    function PlayerUtil.GetCurrentSpecID()
      return (currentSpecInfo())
    end
    function PlayerUtil.GetSpecName()
      return (select(2, currentSpecInfo()))
    end
    function PlayerUtil.CanUseClassTalents() return UnitLevel("player") >= 10 end

    -- Tooltip data hooks: kept in the order they were added, per tooltip
    -- data type (or for all of them).
    TooltipDataProcessor = { AllTypes = "ALL", hooks = {} }
    local function addHook(kind)
      return function(dataType, func)
        if type(func) ~= "function" then error("Usage: TooltipDataProcessor." .. kind .. "(type, func)", 2) end
        local byType = TooltipDataProcessor.hooks[kind] or {}
        TooltipDataProcessor.hooks[kind] = byType
        byType[dataType] = byType[dataType] or {}
        table.insert(byType[dataType], func)
      end
    end
    TooltipDataProcessor.AddTooltipPreCall = addHook("AddTooltipPreCall")
    TooltipDataProcessor.AddTooltipPostCall = addHook("AddTooltipPostCall")
    TooltipDataProcessor.AddLinePreCall = addHook("AddLinePreCall")
    TooltipDataProcessor.AddLinePostCall = addHook("AddLinePostCall")

    -- Help tips and the widget manager: the stand-in shows neither.
    HelpTip = {}
    function HelpTip:Show() return false end
    function HelpTip:Hide() end
    function HelpTip:HideAll() end
    function HelpTip:HideAllSystem() end
    function HelpTip:IsShowing() return false end
    function HelpTip:IsShowingAny() return false end
    function HelpTip:Acknowledge() end
    UIWidgetManager = rawget(_G, "UIWidgetManager") or {}
    UIWidgetManager.registeredWidgetSetContainers = UIWidgetManager.registeredWidgetSetContainers or {}
    function UIWidgetManager:RegisterWidgetSetContainer(widgetSetID, container)
      self.registeredWidgetSetContainers[widgetSetID] = container
    end
    function UIWidgetManager:UnregisterWidgetSetContainer(widgetSetID)
      self.registeredWidgetSetContainers[widgetSetID] = nil
    end
    function UIWidgetManager:RegisterWidgetVisTypeTemplate() end
    function UIWidgetManager:GetWidgetTypeInfo() return nil end

    -- Tooltip lines in the shared styles.
    function GetAppropriateTooltip() return GameTooltip end
    function GameTooltip_SetTitle(tooltip, text, overrideColor, wrap)
      tooltip:ClearLines()
      local color = overrideColor or HIGHLIGHT_FONT_COLOR
      tooltip:SetText(text, color.r, color.g, color.b, 1, wrap ~= false)
    end
    function GameTooltip_AddColoredLine(tooltip, text, color, wrap, leftOffset)
      color = color or NORMAL_FONT_COLOR
      tooltip:AddLine(text, color.r, color.g, color.b, wrap ~= false, leftOffset)
    end
    function GameTooltip_AddNormalLine(tooltip, text, wrap, leftOffset)
      GameTooltip_AddColoredLine(tooltip, text, NORMAL_FONT_COLOR, wrap, leftOffset)
    end
    function GameTooltip_AddHighlightLine(tooltip, text, wrap, leftOffset)
      GameTooltip_AddColoredLine(tooltip, text, HIGHLIGHT_FONT_COLOR, wrap, leftOffset)
    end
    function GameTooltip_AddInstructionLine(tooltip, text, wrap, leftOffset)
      GameTooltip_AddColoredLine(tooltip, text, GREEN_FONT_COLOR, wrap, leftOffset)
    end
    function GameTooltip_AddErrorLine(tooltip, text, wrap, leftOffset)
      GameTooltip_AddColoredLine(tooltip, text, RED_FONT_COLOR, wrap, leftOffset)
    end
    function GameTooltip_AddDisabledLine(tooltip, text, wrap, leftOffset)
      GameTooltip_AddColoredLine(tooltip, text, DISABLED_FONT_COLOR, wrap, leftOffset)
    end
    function GameTooltip_AddBlankLineToTooltip(tooltip)
      tooltip:AddLine(" ")
    end
    function GameTooltip_AddBlankLinesToTooltip(tooltip, lines)
      for _ = 1, lines or 1 do tooltip:AddLine(" ") end
    end
    function GameTooltip_HideShoppingTooltips(tooltip)
      for _, name in ipairs({ "ShoppingTooltip1", "ShoppingTooltip2" }) do
        local shopping = rawget(_G, name)
        if type(shopping) == "table" then shopping:Hide() end
      end
    end
    -- The stand-in has no comparison tooltips to fill.
    function GameTooltip_ShowCompareItem() end
    function SharedTooltip_SetBackdropStyle() end
    function SetItemRef(link, text, button)
      if type(link) ~= "string" then return end
      ItemRefTooltip:SetOwner(UIParent, "ANCHOR_PRESERVE")
      ItemRefTooltip:SetHyperlink(link)
      ItemRefTooltip:Show()
    end

    -- Chat message filters, by event, in the order they were added.
    local messageEventFilters = {}
    function ChatFrame_AddMessageEventFilter(event, filter)
      assert(event and filter)
      local filters = messageEventFilters[event] or {}
      messageEventFilters[event] = filters
      for _, known in ipairs(filters) do
        if known == filter then return end
      end
      filters[#filters + 1] = filter
    end
    function ChatFrame_RemoveMessageEventFilter(event, filter)
      assert(event and filter)
      local filters = messageEventFilters[event]
      if not filters then return end
      for i = #filters, 1, -1 do
        if filters[i] == filter then table.remove(filters, i) end
      end
      if #filters == 0 then messageEventFilters[event] = nil end
    end
    function ChatFrame_GetMessageEventFilters(event)
      return messageEventFilters[event]
    end

    -- Raid target tags of chat ("{star}", "{rt1}"), from the client's texts.
    ICON_TAG_LIST = {}
    for index, mark in ipairs({ "STAR", "CIRCLE", "DIAMOND", "TRIANGLE", "MOON", "SQUARE", "CROSS", "SKULL" }) do
      ICON_TAG_LIST["rt" .. index] = index
      for variant = 1, 3 do
        local tag = rawget(_G, "ICON_TAG_RAID_TARGET_" .. mark .. variant)
        if type(tag) == "string" then ICON_TAG_LIST[string.lower(tag)] = index end
      end
    end
    SelectionBehaviorFlags = rawget(_G, "SelectionBehaviorFlags") or { Deselectable = 1, Intrusive = 2 }

    -- Panels: the stand-in's panel frames open and close as the game's do.
    local function togglePanel(frame)
      if type(frame) ~= "table" then return end
      if frame:IsShown() then HideUIPanel(frame) else ShowUIPanel(frame) end
    end
    function ToggleCharacter() togglePanel(_G.CharacterFrame) end
    function ToggleFriendsFrame() togglePanel(_G.FriendsFrame) end
    local function bagFrame(id) return _G["ContainerFrame" .. ((tonumber(id) or 0) + 1)] end
    function OpenBag(id) local frame = bagFrame(id); if frame then frame:Show() end end
    function CloseBag(id) local frame = bagFrame(id); if frame then frame:Hide() end end
    function ToggleBag(id) togglePanel(bagFrame(id)) end
    function ToggleBackpack() ToggleBag(0) end
    function OpenBackpack() OpenBag(0) end
    function CloseBackpack() CloseBag(0) end
    function OpenAllBags() for id = 0, 4 do OpenBag(id) end end
    function CloseAllBags() for id = 0, 13 do CloseBag(id) end end
    function ToggleAllBags()
      local frame = bagFrame(0)
      if frame and frame:IsShown() then CloseAllBags() else OpenAllBags() end
    end
    function CloseDropDownMenus(level)
      level = level or 1
      for index = level, 3 do
        local list = _G["DropDownList" .. index]
        if type(list) == "table" then list:Hide() end
      end
      if level == 1 then UIDROPDOWNMENU_OPEN_MENU = nil end
    end
    function HideDropDownMenu(level) CloseDropDownMenus(level) end
    function CooldownFrame_SetDisplayAsPercentage(self, percentage)
      local now = GetTime()
      self:SetCooldown(now - (tonumber(percentage) or 0) * 100, 100)
      self:Pause()
    end

    -- A tab that can't be chosen now, shown so.
    function PanelTemplates_SetDisabledTabState(tab)
      tab.isDisabled = true
      tab:Disable()
    end

    -- Flashing: shown and hidden in turn until the flash's time is up.
    local flashing = {}
    function UIFrameFlash(frame, fadeInTime, fadeOutTime, flashDuration, showWhenDone)
      if not frame or flashing[frame] then return end
      local token = {}
      flashing[frame] = token
      frame:Show()
      if (tonumber(flashDuration) or 0) <= 0 then return end
      C_Timer.After(flashDuration, function()
        if flashing[frame] ~= token then return end
        flashing[frame] = nil
        frame:SetShown(showWhenDone and true or false)
      end)
    end
    function UIFrameFlashStop(frame)
      flashing[frame] = nil
    end
    function UIFrameIsFlashing(frame) return flashing[frame] ~= nil end

    -- No chat edit box is active in the stand-in: a link to insert has
    -- nowhere to go.
    function ChatEdit_GetActiveWindow() return rawget(_G, "ACTIVE_CHAT_EDIT_BOX") end
    function ChatEdit_InsertLink(text)
      local box = ChatEdit_GetActiveWindow()
      if not text or type(box) ~= "table" then return false end
      box:Insert(text)
      return true
    end

    -- Items and spells whose data may come later: a callback runs at once
    -- when the data is there, else at its load result.
    local waiting = { item = {}, spell = {} }
    local loadListener
    local function listen()
      if loadListener then return end
      loadListener = CreateFrame("Frame")
      loadListener:RegisterEvent("ITEM_DATA_LOAD_RESULT")
      loadListener:RegisterEvent("SPELL_DATA_LOAD_RESULT")
      loadListener:SetScript("OnEvent", function(_, event, id, success)
        local byId = event == "ITEM_DATA_LOAD_RESULT" and waiting.item or waiting.spell
        local callbacks = byId[id]
        byId[id] = nil
        if success and callbacks then
          for _, callback in ipairs(callbacks) do callback() end
        end
      end)
    end
    local function wait(kind, id, callback)
      listen()
      local callbacks = waiting[kind][id] or {}
      waiting[kind][id] = callbacks
      callbacks[#callbacks + 1] = callback
    end

    ItemMixin = {}
    Item = {}
    function Item:CreateFromItemID(itemID)
      local item = CreateFromMixins(ItemMixin)
      item.itemID = itemID
      return item
    end
    function Item:CreateFromItemLink(itemLink)
      local item = Item:CreateFromItemID(tonumber(string.match(tostring(itemLink), "item:(%d+)")))
      item.itemLink = itemLink
      return item
    end
    function Item:CreateFromItemLocation(itemLocation)
      local item = CreateFromMixins(ItemMixin)
      item.itemLocation = itemLocation
      return item
    end
    function Item:CreateFromBagAndSlot(bagID, slotIndex)
      return Item:CreateFromItemLocation(ItemLocation:CreateFromBagAndSlot(bagID, slotIndex))
    end
    function Item:CreateFromEquipmentSlot(equipmentSlotIndex)
      return Item:CreateFromItemLocation(ItemLocation:CreateFromEquipmentSlot(equipmentSlotIndex))
    end
    function ItemMixin:GetItemID()
      if self.itemID then return self.itemID end
      if self.itemLocation and C_Item.DoesItemExist(self.itemLocation) then return C_Item.GetItemID(self.itemLocation) end
      return nil
    end
    function ItemMixin:GetItemLocation() return self.itemLocation end
    function ItemMixin:HasItemLocation() return self.itemLocation ~= nil end
    function ItemMixin:IsItemEmpty()
      if self.itemLocation then return not C_Item.DoesItemExist(self.itemLocation) end
      return not self.itemID
    end
    function ItemMixin:IsItemDataCached()
      local id = self:GetItemID()
      return id ~= nil and C_Item.IsItemDataCachedByID(id) and true or false
    end
    function ItemMixin:GetItemName()
      local id = self:GetItemID()
      return id and C_Item.GetItemNameByID(id)
    end
    function ItemMixin:GetItemLink()
      if self.itemLink then return self.itemLink end
      local id = self:GetItemID()
      return id and select(2, C_Item.GetItemInfo(id))
    end
    function ItemMixin:GetItemIcon()
      local id = self:GetItemID()
      return id and C_Item.GetItemIconByID(id)
    end
    function ItemMixin:GetItemQuality()
      local id = self:GetItemID()
      return id and C_Item.GetItemQualityByID(id)
    end
    function ItemMixin:GetItemQualityColor()
      return ITEM_QUALITY_COLORS[self:GetItemQuality() or 1]
    end
    function ItemMixin:ContinueOnItemLoad(callback)
      if type(callback) ~= "function" then error("Usage: ItemMixin:ContinueOnItemLoad(callbackFunction)", 2) end
      if self:IsItemEmpty() then return end
      local id = self:GetItemID()
      if self:IsItemDataCached() then callback() return end
      wait("item", id, callback)
      C_Item.RequestLoadItemDataByID(id)
    end
    function ItemMixin:ContinueWithCancelOnItemLoad(callback)
      local cancelled = false
      self:ContinueOnItemLoad(function() if not cancelled then callback() end end)
      return function() cancelled = true end
    end

    SpellMixin = {}
    Spell = {}
    function Spell:CreateFromSpellID(spellID)
      local spell = CreateFromMixins(SpellMixin)
      spell.spellID = spellID
      return spell
    end
    function SpellMixin:GetSpellID() return self.spellID end
    function SpellMixin:IsSpellEmpty() return not self.spellID end
    function SpellMixin:IsSpellDataCached()
      return self.spellID ~= nil and C_Spell.IsSpellDataCached(self.spellID) and true or false
    end
    function SpellMixin:GetSpellName() return self.spellID and C_Spell.GetSpellName(self.spellID) end
    function SpellMixin:GetSpellTexture() return self.spellID and C_Spell.GetSpellTexture(self.spellID) end
    function SpellMixin:GetSpellDescription()
      return self.spellID and C_Spell.GetSpellDescription and C_Spell.GetSpellDescription(self.spellID) or ""
    end
    function SpellMixin:ContinueOnSpellLoad(callback)
      if type(callback) ~= "function" then error("Usage: SpellMixin:ContinueOnSpellLoad(callbackFunction)", 2) end
      if self:IsSpellEmpty() then return end
      if self:IsSpellDataCached() then callback() return end
      wait("spell", self.spellID, callback)
      C_Spell.RequestLoadSpellData(self.spellID)
    end
    function SpellMixin:ContinueWithCancelOnSpellLoad(callback)
      local cancelled = false
      self:ContinueOnSpellLoad(function() if not cancelled then callback() end end)
      return function() cancelled = true end
    end

    -- Item locations: a bag and slot, or an equipment slot.
    ItemLocationMixin = rawget(_G, "ItemLocationMixin") or {}
    ItemLocation = rawget(_G, "ItemLocation") or {}
    function ItemLocation:CreateEmpty() return CreateFromMixins(ItemLocationMixin) end
    function ItemLocation:CreateFromBagAndSlot(bagID, slotIndex)
      local location = ItemLocation:CreateEmpty()
      location:SetBagAndSlot(bagID, slotIndex)
      return location
    end
    function ItemLocation:CreateFromEquipmentSlot(equipmentSlotIndex)
      local location = ItemLocation:CreateEmpty()
      location:SetEquipmentSlot(equipmentSlotIndex)
      return location
    end
    function ItemLocationMixin:Clear() self.bagID, self.slotIndex, self.equipmentSlotIndex = nil, nil, nil end
    function ItemLocationMixin:SetBagAndSlot(bagID, slotIndex)
      self:Clear()
      self.bagID, self.slotIndex = bagID, slotIndex
    end
    function ItemLocationMixin:GetBagAndSlot() return self.bagID, self.slotIndex end
    function ItemLocationMixin:SetEquipmentSlot(equipmentSlotIndex)
      self:Clear()
      self.equipmentSlotIndex = equipmentSlotIndex
    end
    function ItemLocationMixin:GetEquipmentSlot() return self.equipmentSlotIndex end
    function ItemLocationMixin:IsEquipmentSlot() return self.equipmentSlotIndex ~= nil end
    function ItemLocationMixin:IsBagAndSlot() return self.bagID ~= nil and self.slotIndex ~= nil end
    function ItemLocationMixin:HasAnyLocation() return self:IsEquipmentSlot() or self:IsBagAndSlot() end
    function ItemLocationMixin:IsValid() return self:HasAnyLocation() end
    function ItemLocationMixin:IsEqualTo(other)
      return other ~= nil and self.bagID == other.bagID and self.slotIndex == other.slotIndex
        and self.equipmentSlotIndex == other.equipmentSlotIndex
    end
    function ItemLocationMixin:IsEqualToBagAndSlot(bagID, slotIndex)
      return self.bagID == bagID and self.slotIndex == slotIndex
    end
    function ItemLocationMixin:IsEqualToEquipmentSlot(equipmentSlotIndex)
      return self.equipmentSlotIndex == equipmentSlotIndex
    end

    -- The portrait frame: a titled panel with a round portrait at its
    -- top-left and a close button; the button frame adds an inset.
    PortraitFrameMixin = CreateFromMixins(TitledPanelMixin)
    function PortraitFrameMixin:GetPortrait() return self.PortraitContainer.portrait end
    function PortraitFrameMixin:SetBorder(layoutName)
      NineSliceUtil.ApplyLayoutByName(self.NineSlice, layoutName)
    end
    function PortraitFrameMixin:SetPortraitToAsset(texture) SetPortraitToTexture(self:GetPortrait(), texture) end
    function PortraitFrameMixin:SetPortraitToUnit(unit) SetPortraitTexture(self:GetPortrait(), unit) end
    function PortraitFrameMixin:SetPortraitTextureRaw(texture) self:GetPortrait():SetTexture(texture) end
    function PortraitFrameMixin:SetPortraitAtlasRaw(atlas, ...) self:GetPortrait():SetAtlas(atlas, ...) end
    function PortraitFrameMixin:SetPortraitToClassIcon(classFilename)
      self:SetPortraitTextureRaw("Interface\\TargetingFrame\\UI-Classes-Circles")
      local coords = CLASS_ICON_TCOORDS[string.upper(tostring(classFilename))]
      if coords then self:SetPortraitTexCoord(unpack(coords)) end
    end
    function PortraitFrameMixin:SetPortraitTexCoord(...) self:GetPortrait():SetTexCoord(...) end
    function PortraitFrameMixin:SetPortraitShown(shown) self:GetPortrait():SetShown(shown) end
    function PortraitFrameMixin:SetPortraitTextureSizeAndOffset(size, offsetX, offsetY)
      local portrait = self:GetPortrait()
      portrait:SetSize(size, size)
      portrait:ClearAllPoints()
      portrait:SetPoint("TOPLEFT", self, "TOPLEFT", offsetX, offsetY)
    end
    local childName = __SKV_BASE_UI.childName
    local function buildPortraitFrame(frame, withCloseButton, withInset)
      __SKV_BASE_UI.buildTitledBackground(frame)
      local portraitContainer = CreateFrame("Frame", nil, frame)
      portraitContainer:SetSize(62, 62)
      portraitContainer:SetPoint("TOPLEFT", frame, "TOPLEFT", -5, 7)
      frame.PortraitContainer = portraitContainer
      local portrait = portraitContainer:CreateTexture(childName(frame, "Portrait"), "OVERLAY")
      portrait:SetSize(60, 60)
      portrait:SetPoint("TOPLEFT", portraitContainer, "TOPLEFT", 0, 0)
      portraitContainer.portrait = portrait
      local border = CreateFrame("Frame", nil, frame, __SKV_TEMPLATES.NineSlicePanelTemplate and "NineSlicePanelTemplate"
        or nil)
      border:SetAllPoints(frame)
      NineSliceUtil.ApplyLayoutByName(border, "PortraitFrameTemplate")
      frame.NineSlice = border
      if withCloseButton then
        local close = CreateFrame("Button", childName(frame, "CloseButton"), frame)
        close:SetSize(24, 24)
        close:SetPoint("TOPRIGHT", frame, "TOPRIGHT", 1, 0)
        close:SetScript("OnClick", function(self) self:GetParent():Hide() end)
        frame.CloseButton = close
      end
      if withInset then
        -- The inset is Blizzard's template where it is carried: its
        -- background and border pieces.
        local insetTemplate = __SKV_XML_TEMPLATES.InsetFrameTemplate and "InsetFrameTemplate" or nil
        local inset = CreateFrame("Frame", childName(frame, "Inset"), frame, insetTemplate)
        inset:SetPoint("TOPLEFT", frame, "TOPLEFT", 4, -60)
        inset:SetPoint("BOTTOMRIGHT", frame, "BOTTOMRIGHT", -6, 26)
        frame.Inset = inset
      end
    end
    local function portraitTemplate(withCloseButton, withInset)
      return { mixin = PortraitFrameMixin,
        onCreate = function(frame) buildPortraitFrame(frame, withCloseButton, withInset) end }
    end
    for name, template in pairs({
      PortraitFrameTemplate = portraitTemplate(true, false),
      PortraitFrameTexturedBaseTemplate = portraitTemplate(false, false),
      PortraitFrameFlatBaseTemplate = portraitTemplate(false, false),
      PortraitFrameFlatTemplate = portraitTemplate(true, false),
      PortraitFrameTemplateNoCloseButton = portraitTemplate(false, false),
      ButtonFrameTemplate = portraitTemplate(true, true),
      ButtonFrameTemplateNoPortrait = portraitTemplate(true, true),
    }) do
      if __SKV_TEMPLATES[name] == nil then __SKV_TEMPLATES[name] = template end
    end
    function ButtonFrameTemplate_HidePortrait(self)
      self.PortraitContainer:Hide()
      self.TitleContainer:SetPoint("TOPLEFT", self, "TOPLEFT", 3, -1)
    end
    function ButtonFrameTemplate_ShowPortrait(self)
      self.PortraitContainer:Show()
      self.TitleContainer:SetPoint("TOPLEFT", self, "TOPLEFT", 58, -1)
    end

    -- The legacy dropdown: a frame with a label and a button whose menu
    -- is built by its initialize function, level by level, into the
    -- DropDownList frames. The stand-in draws no menu; it keeps the buttons
    -- each level's initialize adds, the selection and the label.
    local function dropDownText(frame)
      return frame.Text or rawget(_G, tostring(frame:GetName()) .. "Text")
    end
    local function buildDropDown(frame)
      local left = frame:CreateTexture(childName(frame, "Left"), "ARTWORK")
      left:SetSize(25, 64)
      left:SetPoint("TOPLEFT", frame, "TOPLEFT", 0, 17)
      local middle = frame:CreateTexture(childName(frame, "Middle"), "ARTWORK")
      middle:SetSize(115, 64)
      middle:SetPoint("LEFT", left, "RIGHT")
      local right = frame:CreateTexture(childName(frame, "Right"), "ARTWORK")
      right:SetSize(25, 64)
      right:SetPoint("LEFT", middle, "RIGHT")
      local text = frame:CreateFontString(childName(frame, "Text"), "ARTWORK", "GameFontHighlightSmall")
      text:SetPoint("RIGHT", right, "RIGHT", -43, 2)
      text:SetJustifyH("RIGHT")
      local icon = frame:CreateTexture(childName(frame, "Icon"), "OVERLAY")
      icon:SetSize(16, 16)
      icon:SetPoint("LEFT", frame, "LEFT", 30, 2)
      icon:Hide()
      local button = CreateFrame("Button", childName(frame, "Button"), frame)
      button:SetSize(24, 24)
      button:SetPoint("TOPRIGHT", right, "TOPRIGHT", -16, -18)
      button:SetScript("OnClick", function(self)
        ToggleDropDownMenu(nil, nil, self:GetParent())
      end)
      frame.Left, frame.Middle, frame.Right, frame.Text, frame.Icon, frame.Button = left, middle, right, text, icon, button
      frame:SetSize(165, 32)
    end
    __SKV_TEMPLATES.UIDropDownMenuTemplate = __SKV_TEMPLATES.UIDropDownMenuTemplate or { onCreate = buildDropDown }
    UIDROPDOWNMENU_OPEN_MENU, UIDROPDOWNMENU_INIT_MENU, UIDROPDOWNMENU_MENU_VALUE = nil, nil, nil
    local function menuLevels(frame)
      local levels = rawget(frame, "_skvMenuLevels")
      if not levels then
        levels = {}
        frame._skvMenuLevels = levels
      end
      return levels
    end
    local function runInitialize(frame, level, menuList)
      level = level or 1
      UIDROPDOWNMENU_INIT_MENU, UIDROPDOWNMENU_MENU_LEVEL = frame, level
      menuLevels(frame)[level] = {}
      if type(frame.initialize) == "function" then frame.initialize(frame, level, menuList or frame.menuList) end
    end
    function UIDropDownMenu_CreateInfo() return {} end
    function UIDropDownMenu_Initialize(frame, initFunction, displayMode, level, menuList)
      frame.menuList, frame.displayMode = menuList, displayMode
      UIDropDownMenu_SetInitializeFunction(frame, initFunction)
      runInitialize(frame, level, menuList)
    end
    function UIDropDownMenu_SetInitializeFunction(frame, initFunction) frame.initialize = initFunction end
    function UIDropDownMenu_SetDisplayMode(frame, displayMode) frame.displayMode = displayMode end
    function UIDropDownMenu_AddButton(info, level)
      local frame = UIDROPDOWNMENU_INIT_MENU
      if type(frame) ~= "table" or type(info) ~= "table" then return end
      local levels = menuLevels(frame)
      level = level or 1
      local buttons = levels[level] or {}
      levels[level] = buttons
      local copy = {}
      for key, value in pairs(info) do copy[key] = value end
      buttons[#buttons + 1] = copy
      local selected = frame.selectedValue ~= nil and copy.value == frame.selectedValue
        or frame.selectedID ~= nil and #buttons == frame.selectedID
        or frame.selectedName ~= nil and copy.text == frame.selectedName
      if level == 1 and selected and copy.text then UIDropDownMenu_SetText(frame, copy.text) end
    end
    function UIDropDownMenu_AddSeparator(level)
      UIDropDownMenu_AddButton({ isSeparator = true, notClickable = true, notCheckable = true }, level)
    end
    function UIDropDownMenu_AddSpace(level)
      UIDropDownMenu_AddButton({ isSpacer = true, notClickable = true, notCheckable = true }, level)
    end
    function UIDropDownMenu_GetCurrentDropDown() return UIDROPDOWNMENU_OPEN_MENU or UIDROPDOWNMENU_INIT_MENU end
    function UIDropDownMenu_SetText(frame, text)
      frame._skvDropDownText = text
      local label = dropDownText(frame)
      if type(label) == "table" then label:SetText(text) end
    end
    function UIDropDownMenu_GetText(frame)
      local label = dropDownText(frame)
      if type(label) == "table" then return label:GetText() end
      return frame._skvDropDownText
    end
    function UIDropDownMenu_JustifyText(frame, justification)
      local label = dropDownText(frame)
      if type(label) == "table" then label:SetJustifyH(justification) end
    end
    function UIDropDownMenu_SetWidth(frame, width, padding)
      frame:SetWidth(width + (padding or UIDROPDOWNMENU_DEFAULT_WIDTH_PADDING) * 2)
      if frame.Middle then frame.Middle:SetWidth(width) end
      frame.noResize = 1
    end
    function UIDropDownMenu_SetButtonWidth(frame, width) frame.dropdownButtonWidth = width end
    function UIDropDownMenu_SetAnchor(dropdown, xOffset, yOffset, point, relativeTo, relativePoint)
      dropdown.xOffset, dropdown.yOffset, dropdown.point = xOffset, yOffset, point
      dropdown.relativeTo, dropdown.relativePoint = relativeTo, relativePoint
    end
    function UIDropDownMenu_SetFrameStrata(frame, strata) frame.listFrameStrata = strata end
    local function selectBy(frame, field, value)
      frame.selectedValue, frame.selectedID, frame.selectedName = nil, nil, nil
      frame[field] = value
      runInitialize(frame, 1)
    end
    function UIDropDownMenu_SetSelectedValue(frame, value) selectBy(frame, "selectedValue", value) end
    function UIDropDownMenu_SetSelectedID(frame, id) selectBy(frame, "selectedID", id) end
    function UIDropDownMenu_SetSelectedName(frame, name) selectBy(frame, "selectedName", name) end
    function UIDropDownMenu_GetSelectedValue(frame) return frame.selectedValue end
    function UIDropDownMenu_GetSelectedID(frame) return frame.selectedID end
    function UIDropDownMenu_GetSelectedName(frame) return frame.selectedName end
    function UIDropDownMenu_Refresh(frame) runInitialize(frame, 1) end
    function UIDropDownMenu_RefreshAll(frame) runInitialize(frame, 1) end
    function UIDropDownMenu_EnableDropDown(frame) UIDropDownMenu_SetDropDownEnabled(frame, true) end
    function UIDropDownMenu_DisableDropDown(frame) UIDropDownMenu_SetDropDownEnabled(frame, false) end
    function UIDropDownMenu_SetDropDownEnabled(frame, enabled)
      frame.isDisabled = not enabled
      if frame.Button then frame.Button:SetEnabled(enabled and true or false) end
    end
    function UIDropDownMenu_IsEnabled(frame) return not frame.isDisabled end
    function ToggleDropDownMenu(level, value, dropDownFrame, anchorName, xOffset, yOffset, menuList)
      level = level or 1
      local list = _G["DropDownList" .. level]
      local frame = dropDownFrame or UIDROPDOWNMENU_OPEN_MENU
      if type(list) ~= "table" or type(frame) ~= "table" then return end
      if list:IsShown() and UIDROPDOWNMENU_OPEN_MENU == frame then
        CloseDropDownMenus(level)
        return
      end
      UIDROPDOWNMENU_MENU_VALUE = value
      UIDROPDOWNMENU_OPEN_MENU = frame
      runInitialize(frame, level, menuList)
      list:Show()
    end

    -- The frames of Blizzard's start-up XML, as it has them; a top-level one
    -- that names no parent is UIParent's, as the panel manager keeps it.
    -- Each is a frame of its type with its mixins' functions, built from
    -- its carried XML as its file builds it (its templates, keyed and named
    -- parts at every depth, key values), so a frame within another is made
    -- with it. The chat frames, the loot roll frame and the frames made
    -- above are the world's own stand-ins.
    --
    -- Thousands of them, and most sessions read a handful: each is made when
    -- its name is first read (the global table's look-up builds it), its
    -- parent first, so a load pays only for the frames that its addons
    -- touch. Until then the name is not in the table itself: rawget and
    -- pairs see it once something has read it.
    local intrinsicBase = { DropdownButton = "Button" }
    local lazyGlobals = __SKV_BASE.lazyGlobals
    local locateNextFrame = __SKV_FRAME_MODEL.locateNextFrame
    -- Where the frames come from is this section, as when they were made
    -- with it, not the addon line whose read makes one.
    local here = __SKV_CallerLocation("LuaRuntime:1")
    -- What a frame's OnLoad sets that addons read, by frame.
    local loadedFields = {
      WorldMapFrame = function(frame) frame.pinPools = {} end,
      MirrorTimerContainer = function(frame) frame.mirrorTimers = {} end,
      UIParentBottomManagedFrameContainer = function(frame) frame.showingFrames = {} end,
      UIParentRightManagedFrameContainer = function(frame) frame.showingFrames = {} end,
      -- Its alert systems register in it; none does without Blizzard's UI.
      AlertFrame = function(frame) frame.alertFrameSubSystems = {} end,
    }
    -- The frame is the game's, whichever addon's read made it.
    local function asGame(fn, ...)
      local loading = rawget(_G, "__SKV_CURRENT_LOADING_ADDON")
      rawset(_G, "__SKV_CURRENT_LOADING_ADDON", nil)
      local ok, result = pcall(fn, ...)
      rawset(_G, "__SKV_CURRENT_LOADING_ADDON", loading)
      return ok, result
    end
    local function createAsGame(frameType, name, parent)
      locateNextFrame(here)
      local ok, frame = asGame(CreateFrame, intrinsicBase[frameType] or frameType, name, parent)
      if not ok then error(frame, 0) end
      return frame
    end
    function buildFrame(name, frameType, parentName, shown, strata, width, height, mixins, keys)
      local parent = readGlobal(parentName ~= "" and parentName or "UIParent")
      if type(parent) ~= "table" then return nil end
      -- A frame within its parent's XML is there once the parent is.
      local made = rawget(_G, name)
      if made ~= nil then return made end
      local frame = createAsGame(frameType, name, parent)
      if width > 0 or height > 0 then frame:SetSize(width, height) end
      if strata ~= "" then frame:SetFrameStrata(strata) end
      if not shown then frame:Hide() end
      -- A mixin's function never hides the frame's own method of that name
      -- (its type's methods are asked without the documented stubs behind
      -- them).
      local meta = getmetatable(frame)
      local methods = type(meta) == "table" and type(meta.__index) == "table" and meta.__index or {}
      for mixin in string.gmatch(mixins, "[^,]+") do
        local source = readGlobal(mixin)
        if type(source) == "table" then
          for key, value in pairs(source) do
            if rawget(frame, key) == nil and rawget(methods, key) == nil then frame[key] = value end
          end
        end
      end
      -- A part its XML fails to build is left out, never the frame.
      local xmlLine = carriedLine("#" .. name)
      if xmlLine then
        local ok, err = asGame(__SKV_FRAME_MODEL.xml.applyCarriedFrame, frame, xmlLine)
        if not ok then __host_ui_warn(string.match(xmlLine, "^[^\t]*"), name .. " is built without the rest of its XML: " .. tostring(err)) end
      end
      for key, child in string.gmatch(keys, "([^,=]+)=([^,]+)") do
        if rawget(frame, key) == nil then
          if string.sub(child, 1, 1) == "@" then
            frame[key] = readGlobal(string.sub(child, 2))
          else
            frame[key] = createAsGame(child, nil, frame)
          end
        end
      end
      if loadedFields[name] then loadedFields[name](frame) end
      return frame
    end
    -- Utilities whose functions addons call at load.
    lazyGlobals.EnumUtil = function()
      local util = buildGenerated("EnumUtil") or {}
      function util.MakeEnum(...) return tInvert({ ... }) end
      function util.IsValid(enumClass, enumValue) return tContains(enumClass, enumValue) end
      return util
    end

    -- The addons the client loads at start are loaded, as their names and
    -- frames are there.
    local atStart = {}
    for _, addon in ipairs(startup.addons) do atStart[addon] = true end
    local isLoaded = C_AddOns.IsAddOnLoaded
    function C_AddOns.IsAddOnLoaded(nameOrIndex)
      local loaded, finished = isLoaded(nameOrIndex)
      if not loaded and type(nameOrIndex) == "string" and atStart[nameOrIndex] then return true, true end
      return loaded, finished
    end
    -- The global is C_AddOns's function itself, so it follows the wrapper,
    -- and the section's end must not put the one it replaced back.
    if rawequal(rawget(_G, "IsAddOnLoaded"), isLoaded) then
      IsAddOnLoaded = C_AddOns.IsAddOnLoaded
      earlier.IsAddOnLoaded = C_AddOns.IsAddOnLoaded
    end


    -- Blizzard's XML templates of the start-up set, registered when first
    -- named; set after the templates the world writes in Lua, which stay
    -- its own, and before the frames below are built from their XML. The
    -- game tooltip's template is Blizzard's, as it is when its UI loads:
    -- a tooltip made from it has its named lines.
    __SKV_TEMPLATES.GameTooltipTemplate = nil
    -- An action button's hot key and count live in its text overlay, whose
    -- OnLoad gives the button its keys for them, as action bar libraries
    -- read them.
    ActionButtonTextOverlayContainerMixin = {}
    function ActionButtonTextOverlayContainerMixin:OnLoad()
      local button = self:GetParent()
      button.HotKey, button.Count = self.HotKey, self.Count
    end
    __SKV_FRAME_MODEL.xml.carryTemplates(carriedLine, startup.intrinsics, function(name, method)
      local value = rawget(_G, name)
      if method ~= nil then value = type(value) == "table" and rawget(value, method) or nil end
      return type(value) == "function" and not carriedStubs[value]
    end)

    -- The frames this section fills in get their behaviour when their
    -- first read makes them, as every carried frame is made.
    local mapLoaded = loadedFields.WorldMapFrame
    loadedFields.WorldMapFrame = function(WorldMapFrame)
      mapLoaded(WorldMapFrame)
      -- The map opens only when asked.
      WorldMapFrame:Hide()
      WorldMapFrame.ScrollContainer = CreateFrame("ScrollFrame", nil, WorldMapFrame)
      WorldMapFrame.ScrollContainer:SetAllPoints(WorldMapFrame)
      WorldMapFrame.ScrollContainer.Child = CreateFrame("Frame", nil, WorldMapFrame.ScrollContainer)
      WorldMapFrame.dataProviders = {}
      function WorldMapFrame:GetMapID()
        return self.mapID or C_Map.GetBestMapForUnit("player")
      end
      function WorldMapFrame:SetMapID(mapID)
        self.mapID = mapID
        for provider in pairs(self.dataProviders) do
          if provider.OnMapChanged then provider:OnMapChanged() end
        end
      end
      function WorldMapFrame:GetCanvas() return self.ScrollContainer.Child end
      function WorldMapFrame:GetCanvasContainer() return self.ScrollContainer end
      function WorldMapFrame:AddDataProvider(provider)
        self.dataProviders[provider] = true
        if provider.OnAdded then provider:OnAdded(self) end
      end
      function WorldMapFrame:RemoveDataProvider(provider)
        if provider.OnRemoved then provider:OnRemoved(self) end
        self.dataProviders[provider] = nil
      end
      function WorldMapFrame:RefreshAllDataProviders()
        for provider in pairs(self.dataProviders) do
          if provider.RefreshAllData then provider:RefreshAllData() end
        end
      end
      function WorldMapFrame:EnumeratePinsByTemplate() return function() return nil end end
      function WorldMapFrame:RemoveAllPinsByTemplate() end
      function WorldMapFrame.ScrollContainer:GetNormalizedCursorPosition() return 0.5, 0.5 end
    end
    MapCanvasDataProviderMixin = rawget(_G, "MapCanvasDataProviderMixin") or {}
    function MapCanvasDataProviderMixin:OnAdded(owningMap) self.owningMap = owningMap end
    function MapCanvasDataProviderMixin:OnRemoved() self.owningMap = nil end
    function MapCanvasDataProviderMixin:GetMap() return self.owningMap end
    function MapCanvasDataProviderMixin:RemoveAllData() end
    function MapCanvasDataProviderMixin:RefreshAllData() end
    function MapCanvasDataProviderMixin:OnMapChanged() self:RefreshAllData() end
    function MapCanvasDataProviderMixin:OnShow() end
    function MapCanvasDataProviderMixin:OnHide() end
    function MapCanvasDataProviderMixin:OnEvent() end

    -- The game tooltip is the world's own, and so are the comparison
    -- tooltips its OnLoad lists in the game, which addons read: plain
    -- tooltips as it is, made now, since building a carried frame from its
    -- XML asks the install's documentation, which a state set up ahead
    -- must not.
    if type(rawget(_G, "GameTooltip")) == "table" and rawget(GameTooltip, "shoppingTooltips") == nil then
      local shopping = {}
      for i = 1, 2 do
        local name = "ShoppingTooltip" .. i
        local tooltip = rawget(_G, name) or CreateFrame("GameTooltip", name, UIParent)
        tooltip:SetFrameStrata("TOOLTIP")
        shopping[i] = tooltip
      end
      GameTooltip.shoppingTooltips = shopping
    end

    -- The addon compartment lists the addons that register with it.
    loadedFields.AddonCompartmentFrame = function(AddonCompartmentFrame)
      AddonCompartmentFrame.registeredAddons = {}
      function AddonCompartmentFrame:RegisterAddon(info)
        if type(info) ~= "table" or type(info.text) ~= "string" then
          error("AddonCompartmentFrame:RegisterAddon(info): info.text must be a string", 2)
        end
        table.insert(self.registeredAddons, info)
        self:UpdateDisplay()
      end
      function AddonCompartmentFrame:UnregisterAddon(text)
        for i = #self.registeredAddons, 1, -1 do
          if self.registeredAddons[i].text == text then table.remove(self.registeredAddons, i) end
        end
        self:UpdateDisplay()
      end
      function AddonCompartmentFrame:UpdateDisplay()
        if self.SetText then self:SetText(tostring(#self.registeredAddons)) end
      end
    end

    __host_restore_globals(earlier)
  end
end
