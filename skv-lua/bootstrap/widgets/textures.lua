-- Section 12: drawable regions (textures, mask textures, lines) and the
-- status bar and scroll frame, whose content the engine places itself: a
-- bar's fill and a scroll frame's child get placement records instead of
-- anchors.
do
  -- Asked on every object the UI builds: upvalues, not look-ups in the
  -- global table, which Blizzard's UI fills with tens of thousands of names.
  local type, rawget, tonumber, tostring, pairs, ipairs = type, rawget, tonumber, tostring, pairs, ipairs
  local model = __SKV_FRAME_MODEL
  local widgets = model.widgets
  local num, fire, merge = widgets.num, widgets.fire, widgets.merge

  -- A getter of a value never set whose client default isn't documented.
  local function noisy(self, method, default, answer)
    __host_unimplemented_api_warn(tostring(rawget(self, "_type")) .. ":" .. method, __SKV_CallerLocation("Console:1"), "",
      (answer or tostring(default)) .. " (never set; the client's default isn't documented)")
    return default
  end
  widgets.noisy = noisy

  function __SKV_SetWrapModes(region, horizontal, vertical)
    changedFrames[region] = true
    if horizontal ~= nil then region._wrapH = string.upper(tostring(horizontal)) end
    if vertical ~= nil then region._wrapV = string.upper(tostring(vertical)) end
  end
  local setWrapModes = __SKV_SetWrapModes
  function __SKV_SetDesaturation(texture, strength)
    local s = math.max(0, math.min(1, type(tonumber(strength)) == "number" and tonumber(strength) or 0))
    texture._desaturation = s
    changedFrames[texture] = true
    texture._desaturated = s > 0
  end
  local function knownAtlas(name)
    if type(name) ~= "string" or name == "" then return nil end
    local info = rawget(_G, "__host_atlas_info")
    if type(info) ~= "function" then return nil end
    local ok, entry = pcall(info, name)
    if ok and type(entry) == "table" then return entry end
    return nil
  end
  function __SKV_SetTextureAsset(texture, asset)
    if knownAtlas(asset) then
      texture:SetAtlas(asset)
    else
      texture:SetTexture(asset)
    end
  end

  local textureMethods = {}
  function textureMethods.SetToDefaults(self)
    changedFrames[self] = true
    __SKV_SetRegionToDefaults(self)
  end
  function textureMethods.SetTexture(self, file, wrapH, wrapV)
    changedFrames[self] = true
    setWrapModes(self, wrapH, wrapV)
    if type(file) == "number" then
      self._texture = string.format("%d", math.floor(file))
    elseif type(file) == "string" and file ~= "" then
      self._texture = file
    else
      self._texture = nil
    end
    self._atlas, self._colorTexture = nil, nil
    return self._texture ~= nil
  end
  function textureMethods.GetTexture(self)
    local texture = rawget(self, "_texture")
    if type(texture) == "string" and string.match(texture, "^%d+$") then return tonumber(texture) end
    return texture
  end
  function textureMethods.GetTextureFileID(self)
    local texture = rawget(self, "_texture")
    if type(texture) == "string" and string.match(texture, "^%d+$") then return tonumber(texture) end
    return nil
  end
  function textureMethods.GetTextureFilePath(self) return rawget(self, "_texture") end
  function textureMethods.SetAtlas(self, name, useAtlasSize, _, _, wrapH, wrapV)
    -- Blizzard's UI sets the same atlas again on a timer (the micro menu's
    -- buttons, every second): a texture that stays as it was leaves the
    -- window's picture alone.
    if type(name) == "string" and name ~= "" and not useAtlasSize and wrapH == nil and wrapV == nil
      and rawget(self, "_atlas") == name and rawget(self, "_texture") == nil and rawget(self, "_colorTexture") == nil then
      return
    end
    changedFrames[self] = true
    setWrapModes(self, wrapH, wrapV)
    if name == nil or name == "" then
      self._atlas = nil
      return
    end
    if type(name) ~= "string" then error("Usage: Texture:SetAtlas(atlasName [, useAtlasSize, filterMode])", 2) end
    self._atlas = name
    self._texture, self._colorTexture = nil, nil
    if useAtlasSize then
      local entry = knownAtlas(name)
      if entry then
        self._width, self._height = tonumber(entry.width) or 0, tonumber(entry.height) or 0
      end
    end
  end
  function textureMethods.GetAtlas(self) return rawget(self, "_atlas") end
  function textureMethods.SetColorTexture(self, r, g, b, a)
    changedFrames[self] = true
    self._colorTexture = { num(r, 1), num(g, 1), num(b, 1), num(a, 1) }
    self._texture, self._atlas = nil, nil
  end
  function textureMethods.SetTexCoord(self, ...)
    changedFrames[self] = true
    local count = select("#", ...)
    -- The four-number form is what backdrops and nine-slice borders call
    -- for every piece: it reads its arguments without a list.
    if count == 4 then
      local left, right, top, bottom = ...
      self._texCoord = { tonumber(left) or 0, tonumber(right) or 0, tonumber(top) or 0, tonumber(bottom) or 0 }
      self._texQuad = nil
      return
    end
    local v = {}
    for i = 1, count do v[i] = tonumber((select(i, ...))) or 0 end
    if count == 8 then
      self._texQuad = v
      self._texCoord = { math.min(v[1], v[3]), math.max(v[5], v[7]), math.min(v[2], v[6]), math.max(v[4], v[8]) }
    else
      error("Usage: Texture:SetTexCoord(left, right, top, bottom) or (ULx, ULy, LLx, LLy, URx, URy, LRx, LRy)", 2)
    end
  end
  function textureMethods.GetTexCoord(self)
    local quad = rawget(self, "_texQuad")
    if type(quad) == "table" then return unpack(quad, 1, 8) end
    local c = rawget(self, "_texCoord") or { 0, 1, 0, 1 }
    return c[1], c[3], c[1], c[4], c[2], c[3], c[2], c[4]
  end
  function textureMethods.SetSpriteSheetCell(self, cell, rows, columns, cellWidth, cellHeight)
    changedFrames[self] = true
    if cellWidth ~= nil or cellHeight ~= nil then
      local parts = {}
      for i, v in ipairs({ tostring(cell), tostring(rows), tostring(columns), tostring(cellWidth), tostring(cellHeight) }) do
        parts[i] = v
      end
      __host_unimplemented_api_warn("Texture:SetSpriteSheetCell", __SKV_CallerLocation("Console:1"),
        table.concat(parts, ", "), "whole cells (the docs don't say what cellWidth and cellHeight measure)")
    end
    rows = math.max(1, math.floor(num(rows, 1)))
    columns = math.max(1, math.floor(num(columns, 1)))
    local index = math.floor(num(cell, 1)) - 1
    local row, column = math.floor(index / columns), index % columns
    self._texCoord = { column / columns, (column + 1) / columns, row / rows, (row + 1) / rows }
    self._texQuad = nil
  end
  function textureMethods.SetHorizTile(self, b)
    changedFrames[self] = true
    self._horizTile = b and true or false
  end
  function textureMethods.GetHorizTile(self) return rawget(self, "_horizTile") == true end
  function textureMethods.SetVertTile(self, b)
    changedFrames[self] = true
    self._vertTile = b and true or false
  end
  function textureMethods.GetVertTile(self) return rawget(self, "_vertTile") == true end
  function textureMethods.SetDesaturated(self, b)
    changedFrames[self] = true
    __SKV_SetDesaturation(self, b and 1 or 0)
  end
  function textureMethods.IsDesaturated(self)
    local s = rawget(self, "_desaturation")
    if type(s) == "number" then return s > 0 end
    return rawget(self, "_desaturated") == true
  end
  function textureMethods.SetDesaturation(self, s)
    changedFrames[self] = true
    __SKV_SetDesaturation(self, s)
  end
  function textureMethods.GetDesaturation(self)
    local s = rawget(self, "_desaturation")
    if type(s) == "number" then return s end
    return rawget(self, "_desaturated") and 1 or 0
  end
  function textureMethods.SetBlendMode(self, mode)
    changedFrames[self] = true
    self._blendMode = mode
  end
  function textureMethods.GetBlendMode(self) return rawget(self, "_blendMode") or "BLEND" end
  local function colourOf(c)
    local function part(key, i)
      local v = c[key]
      if v == nil then v = c[i] end
      return num(v, 1)
    end
    return { part("r", 1), part("g", 2), part("b", 3), part("a", 4) }
  end
  function textureMethods.SetGradient(self, orientation, minColor, maxColor)
    changedFrames[self] = true
    orientation = type(orientation) == "string" and string.upper(orientation) or nil
    if (orientation ~= "HORIZONTAL" and orientation ~= "VERTICAL") or type(minColor) ~= "table"
      or type(maxColor) ~= "table" then
      error("Usage: Texture:SetGradient(orientation, minColorMixin, maxColorMixin)", 2)
    end
    self._gradient = { orientation, colourOf(minColor), colourOf(maxColor) }
  end
  function textureMethods.SetVertexColor(self, r, g, b, a)
    r, g, b, a = num(r, 1), num(g, 1), num(b, 1), num(a, 1)
    local color = rawget(self, "_color")
    if type(color) == "table" and rawget(self, "_gradient") == nil and color[1] == r and color[2] == g
      and color[3] == b and color[4] == a then
      return
    end
    changedFrames[self] = true
    self._color = { r, g, b, a }
    self._gradient = nil
  end
  function textureMethods.SetRotation(self, radians, pivot)
    changedFrames[self] = true
    self._rotation = num(radians, 0)
    if type(pivot) == "table" and type(pivot.x) == "number" and type(pivot.y) == "number" then
      self._rotationPivot = { pivot.x, pivot.y }
    end
  end
  function textureMethods.GetRotation(self)
    local pivot = rawget(self, "_rotationPivot") or { 0.5, 0.5 }
    local make = rawget(_G, "CreateVector2D")
    local vector = type(make) == "function" and make(pivot[1], pivot[2]) or { x = pivot[1], y = pivot[2] }
    return rawget(self, "_rotation") or 0, vector
  end
  function textureMethods.SetSnapToPixelGrid(self, b)
    changedFrames[self] = true
    self._snapToPixelGrid = b and true or false
  end
  function textureMethods.IsSnappingToPixelGrid(self) return rawget(self, "_snapToPixelGrid") == true end
  function textureMethods.SetTexelSnappingBias(self, bias)
    changedFrames[self] = true
    self._texelSnappingBias = num(bias, 0)
  end
  function textureMethods.GetTexelSnappingBias(self) return rawget(self, "_texelSnappingBias") or 0 end

  local function masksOf(self)
    local masks = rawget(self, "_masks")
    if type(masks) ~= "table" then
      masks = {}
      self._masks = masks
    end
    return masks
  end
  local function removeMask(self, mask)
    local masks = masksOf(self)
    for i = #masks, 1, -1 do
      if masks[i] == mask then table.remove(masks, i) end
    end
  end
  local function addMask(self, mask)
    local masks = masksOf(self)
    for i = 1, #masks do
      if masks[i] == mask then return end
    end
    masks[#masks + 1] = mask
  end
  function textureMethods.SetMask(self, file)
    changedFrames[self] = true
    if file == nil or file == "" then
      local mask = rawget(self, "_fileMask")
      if mask then removeMask(self, mask) end
      return
    end
    local mask = rawget(self, "_fileMask")
    if type(mask) ~= "table" then
      local parent = rawget(self, "_parentFrame")
      if type(parent) ~= "table" then return end
      mask = CreateFrame("MaskTexture", nil, parent)
      mask:SetAllPoints(self)
      self._fileMask = mask
    end
    mask:SetTexture(file)
    addMask(self, mask)
  end

  local radialFields = { Percent = "percent", StartOffset = "startOffset", EndOffset = "endOffset", Feather = "feather" }
  local function radial(self)
    local bar = rawget(self, "_radialProgressBar")
    if type(bar) ~= "table" then
      bar = {}
      self._radialProgressBar = bar
    end
    return bar
  end
  for suffix, field in pairs(radialFields) do
    textureMethods["SetRadialProgressBar" .. suffix] = function(self, value)
      changedFrames[self] = true
      radial(self)[field] = num(value, 0)
    end
    textureMethods["GetRadialProgressBar" .. suffix] = function(self)
      local bar = rawget(self, "_radialProgressBar")
      local value = type(bar) == "table" and bar[field] or nil
      if value == nil then return noisy(self, "GetRadialProgressBar" .. suffix, 0) end
      return value
    end
  end
  function textureMethods.SetRadialProgressBarReverse(self, b)
    changedFrames[self] = true
    radial(self).reverse = b and true or false
  end
  function textureMethods.GetRadialProgressBarReverse(self)
    local bar = rawget(self, "_radialProgressBar")
    local value = type(bar) == "table" and bar.reverse or nil
    if value == nil then return noisy(self, "GetRadialProgressBarReverse", false) end
    return value
  end
  function textureMethods.ClearRadialProgressBar(self)
    changedFrames[self] = true
    self._radialProgressBar = nil
  end

  local maskMethods = merge({}, textureMethods)
  function textureMethods.AddMaskTexture(self, mask)
    changedFrames[self] = true
    if type(mask) ~= "table" or string.lower(tostring(rawget(mask, "_type"))) ~= "masktexture" then
      error("Usage: Texture:AddMaskTexture(mask)", 2)
    end
    addMask(self, mask)
  end
  function textureMethods.RemoveMaskTexture(self, mask)
    changedFrames[self] = true
    removeMask(self, mask)
  end
  function textureMethods.GetNumMaskTextures(self) return #masksOf(self) end
  function textureMethods.GetMaskTexture(self, index) return masksOf(self)[tonumber(index) or 0] end

  -- Lines: each end is a point of an object plus an offset.
  local lineMethods = merge({}, textureMethods)
  local function lineEnd(self, key, relativePoint, relativeTo, x, y)
    if type(relativeTo) == "string" then relativeTo = rawget(_G, relativeTo) end
    if relativeTo == nil then relativeTo = rawget(self, "_parentFrame") end
    self[key] = { point = relativePoint == nil and "CENTER" or string.upper(tostring(relativePoint)),
      relativeTo = relativeTo, x = num(x, 0), y = num(y, 0) }
  end
  local function getEnd(self, key)
    local e = rawget(self, key)
    if type(e) ~= "table" then return end
    return e.point, e.relativeTo, e.x, e.y
  end
  function lineMethods.SetStartPoint(self, ...)
    changedFrames[self] = true
    lineEnd(self, "_lineStart", ...)
  end
  function lineMethods.SetEndPoint(self, ...)
    changedFrames[self] = true
    lineEnd(self, "_lineEnd", ...)
  end
  function lineMethods.GetStartPoint(self) return getEnd(self, "_lineStart") end
  function lineMethods.GetEndPoint(self) return getEnd(self, "_lineEnd") end
  function lineMethods.SetThickness(self, t)
    changedFrames[self] = true
    self._thickness = num(t, 0)
  end
  function lineMethods.GetThickness(self) return rawget(self, "_thickness") or 1 end
  function lineMethods.ClearAllPoints(self)
    changedFrames[self] = true
    self._points = {}
    self._lineStart, self._lineEnd = nil, nil
  end

  __SKV_WIDGET_TYPES.Texture = { methods = textureMethods }
  __SKV_WIDGET_TYPES.MaskTexture = { methods = maskMethods }
  __SKV_WIDGET_TYPES.Line = { methods = lineMethods }

  -- Status bars.
  local barMethods = {}
  local function applyBarLook(bar, texture)
    changedFrames[texture] = true
    local colour = rawget(bar, "_barColor")
    if type(colour) == "table" then texture._color = { colour[1], colour[2], colour[3], colour[4] } end
    local s = rawget(bar, "_barDesaturation")
    if s ~= nil then __SKV_SetDesaturation(texture, s) end
  end
  local function ensureBarTexture(bar)
    local texture = rawget(bar, "_barTexture")
    if type(texture) == "table" then return texture end
    texture = bar:CreateTexture(nil, rawget(bar, "_barLayer") or "ARTWORK")
    bar._barTexture = texture
    texture._statusBar = bar
    changedFrames[texture] = true
    applyBarLook(bar, texture)
    return texture
  end
  function barMethods.SetStatusBarTexture(self, asset, layer)
    changedFrames[self] = true
    local texture
    if type(asset) == "table" then
      texture = asset
    else
      texture = rawget(self, "_barTexture")
      if type(texture) ~= "table" then texture = self:CreateTexture(nil, layer or rawget(self, "_barLayer") or "ARTWORK") end
      if asset ~= nil then __SKV_SetTextureAsset(texture, asset) end
    end
    self._barTexture = texture
    texture._statusBar = self
    applyBarLook(self, texture)
  end
  function barMethods.SetStatusBarAtlas(self, atlas)
    changedFrames[self] = true
    ensureBarTexture(self):SetAtlas(atlas)
  end
  function barMethods.GetStatusBarTexture(self) return rawget(self, "_barTexture") end
  function barMethods.SetStatusBarColor(self, r, g, b, a)
    changedFrames[self] = true
    self._barColor = { num(r, 1), num(g, 1), num(b, 1), num(a, 1) }
    local texture = rawget(self, "_barTexture")
    if type(texture) == "table" then applyBarLook(self, texture) end
  end
  function barMethods.GetStatusBarColor(self)
    local c = rawget(self, "_barColor") or { 1, 1, 1, 1 }
    return c[1], c[2], c[3], c[4]
  end
  function barMethods.SetColorFill(self, r, g, b, a)
    changedFrames[self] = true
    ensureBarTexture(self):SetColorTexture(num(r, 0), num(g, 0), num(b, 0), num(a, 1))
  end
  local function setBarDesaturation(self, s)
    self._barDesaturation = math.max(0, math.min(1, num(s, 0)))
    local texture = rawget(self, "_barTexture")
    if type(texture) == "table" then applyBarLook(self, texture) end
  end
  function barMethods.SetStatusBarDesaturated(self, b)
    changedFrames[self] = true
    setBarDesaturation(self, b and 1 or 0)
  end
  function barMethods.SetStatusBarDesaturation(self, s)
    changedFrames[self] = true
    setBarDesaturation(self, s)
  end
  local function clamp(self, v)
    local min, max = rawget(self, "_sbMin") or 0, rawget(self, "_sbMax") or 0
    if v < min then return min end
    if v > max then return max end
    return v
  end
  function barMethods.SetMinMaxValues(self, min, max)
    changedFrames[self] = true
    self._sbMin, self._sbMax = num(min, 0), num(max, 0)
    self._sbVal = clamp(self, rawget(self, "_sbVal") or 0)
  end
  function barMethods.GetMinMaxValues(self) return rawget(self, "_sbMin") or 0, rawget(self, "_sbMax") or 0 end
  function barMethods.SetValue(self, v)
    changedFrames[self] = true
    v = clamp(self, num(v, 0))
    if v == rawget(self, "_sbVal") then return end
    self._sbVal = v
    fire(self, "OnValueChanged", v)
  end
  function barMethods.GetValue(self) return rawget(self, "_sbVal") or 0 end
  function barMethods.SetOrientation(self, o)
    changedFrames[self] = true
    self._orientation = string.upper(tostring(o or "HORIZONTAL"))
  end
  function barMethods.GetOrientation(self) return rawget(self, "_orientation") or "HORIZONTAL" end
  function barMethods.SetReverseFill(self, b)
    changedFrames[self] = true
    self._reverseFill = b and true or false
  end
  function barMethods.GetReverseFill(self) return rawget(self, "_reverseFill") == true end
  function barMethods.SetRotatesTexture(self, b)
    changedFrames[self] = true
    self._rotatesTexture = b and true or false
  end
  function barMethods.GetRotatesTexture(self) return rawget(self, "_rotatesTexture") == true end
  function barMethods.SetFillStyle(self, style)
    changedFrames[self] = true
    self._fillStyle = style
  end
  function barMethods.GetFillStyle(self) return rawget(self, "_fillStyle") or "STANDARD" end
  __SKV_WIDGET_TYPES.StatusBar = { methods = barMethods, onCreate = function(self)
    self._sbMin, self._sbMax, self._sbVal = 0, 0, 0
  end }

  -- Scroll frames.
  local scrollMethods = {}
  function scrollMethods.SetScrollChild(self, child)
    changedFrames[self] = true
    local old = rawget(self, "_scrollChild")
    if type(old) == "table" and old ~= child and rawget(old, "_scrollFrame") == self then
      old._scrollFrame = nil
      changedFrames[old] = true
    end
    self._scrollChild = child
    if type(child) == "table" then
      if rawget(child, "_parentFrame") ~= self and type(child.SetParent) == "function" then child:SetParent(self) end
      child._scrollFrame = self
      changedFrames[child] = true
    end
  end
  function scrollMethods.GetScrollChild(self) return rawget(self, "_scrollChild") end
  function scrollMethods.SetVerticalScroll(self, offset)
    changedFrames[self] = true
    offset = num(offset, 0)
    if offset == (rawget(self, "_vScroll") or 0) then return end
    self._vScroll = offset
    fire(self, "OnVerticalScroll", offset)
  end
  function scrollMethods.SetHorizontalScroll(self, offset)
    changedFrames[self] = true
    offset = num(offset, 0)
    if offset == (rawget(self, "_hScroll") or 0) then return end
    self._hScroll = offset
    fire(self, "OnHorizontalScroll", offset)
  end
  function scrollMethods.GetVerticalScroll(self) return rawget(self, "_vScroll") or 0 end
  function scrollMethods.GetHorizontalScroll(self) return rawget(self, "_hScroll") or 0 end
  function scrollMethods.GetVerticalScrollRange(self)
    local child = rawget(self, "_scrollChild")
    if type(child) ~= "table" then return 0 end
    return math.max(0, child:GetHeight() - self:GetHeight())
  end
  function scrollMethods.GetHorizontalScrollRange(self)
    local child = rawget(self, "_scrollChild")
    if type(child) ~= "table" then return 0 end
    return math.max(0, child:GetWidth() - self:GetWidth())
  end
  function scrollMethods.UpdateScrollChildRect() end
  __SKV_WIDGET_TYPES.ScrollFrame = { methods = scrollMethods, onCreate = function(self)
    self._vScroll, self._hScroll = 0, 0
    self._clipsChildren = true
  end }
end
