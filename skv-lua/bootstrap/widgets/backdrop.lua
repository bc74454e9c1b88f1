-- Section 12c: BackdropTemplate and a small stand-in for the game's
-- nine-slice utilities. The backdrop description and colours stay on the
-- frame, where the frame bridge reads them for drawing; an XML
-- BackdropTemplate from the game's shared XML wins over this Lua one.
do
  local function backdrop(bg, edge, size, left, right, top, bottom)
    return { bgFile = bg, edgeFile = edge, tile = true, tileEdge = true, tileSize = size, edgeSize = size,
      insets = { left = left, right = right, top = top, bottom = bottom } }
  end
  BACKDROP_TOOLTIP_16_16_5555 = backdrop("Interface\\Tooltips\\UI-Tooltip-Background",
    "Interface\\Tooltips\\UI-Tooltip-Border", 16, 5, 5, 5, 5)
  BACKDROP_DIALOG_32_32 = backdrop("Interface\\DialogFrame\\UI-DialogBox-Background",
    "Interface\\DialogFrame\\UI-DialogBox-Border", 32, 11, 12, 12, 11)
  BACKDROP_SLIDER_8_8 = backdrop("Interface\\Buttons\\UI-SliderBar-Background",
    "Interface\\Buttons\\UI-SliderBar-Border", 8, 3, 3, 6, 6)

  -- Nested tables copied once each, so shared parts stay shared.
  local deepCopy = __SKV_WORLD.deepCopy
  local function colour(r, g, b, a)
    local function one(v) return type(v) == "number" and v or 1 end
    return { one(r), one(g), one(b), one(a) }
  end

  -- The textures a backdrop is made of in the game, under the keys its
  -- code and addons use (frame.Center, frame.TopEdge ...): the corners at
  -- the frame's corners, each edge between two of them, the centre inside
  -- the insets. They stay hidden: the game screen draws the backdrop from
  -- its description, and shown pieces would draw it a second time.
  local backdropCorners = { { "TopLeftCorner", "TOPLEFT" }, { "TopRightCorner", "TOPRIGHT" },
    { "BottomLeftCorner", "BOTTOMLEFT" }, { "BottomRightCorner", "BOTTOMRIGHT" } }
  local backdropEdges = { { "TopEdge", "TopLeftCorner", "TopRightCorner", "TOPRIGHT", "BOTTOMLEFT" },
    { "BottomEdge", "BottomLeftCorner", "BottomRightCorner", "TOPRIGHT", "BOTTOMLEFT" },
    { "LeftEdge", "TopLeftCorner", "BottomLeftCorner", "BOTTOMLEFT", "TOPRIGHT" },
    { "RightEdge", "TopRightCorner", "BottomRightCorner", "BOTTOMLEFT", "TOPRIGHT" } }
  local DEFAULT_EDGE_SIZE = 39
  local function backdropPiece(frame, name, layer)
    local piece = rawget(frame, name)
    if type(piece) ~= "table" then
      piece = frame:CreateTexture(nil, layer)
      frame[name] = piece
    end
    piece:Hide()
    piece:ClearAllPoints()
    return piece
  end
  local function buildBackdropPieces(frame, info)
    local edgeSize = tonumber(info.edgeSize) or 0
    if edgeSize <= 0 then edgeSize = DEFAULT_EDGE_SIZE end
    for _, corner in ipairs(backdropCorners) do
      local piece = backdropPiece(frame, corner[1], "BORDER")
      piece:SetTexture(info.edgeFile)
      piece:SetSize(edgeSize, edgeSize)
      piece:SetPoint(corner[2], frame, corner[2])
    end
    for _, edge in ipairs(backdropEdges) do
      local piece = backdropPiece(frame, edge[1], "BORDER")
      piece:SetTexture(info.edgeFile)
      piece:SetPoint("TOPLEFT", rawget(frame, edge[2]), edge[4])
      piece:SetPoint("BOTTOMRIGHT", rawget(frame, edge[3]), edge[5])
    end
    local center = backdropPiece(frame, "Center", "BACKGROUND")
    center:SetTexture(info.bgFile)
    local insets = type(info.insets) == "table" and info.insets or {}
    local function inset(side) return tonumber(insets[side]) or 0 end
    center:SetPoint("TOPLEFT", frame, "TOPLEFT", inset("left"), -inset("top"))
    center:SetPoint("BOTTOMRIGHT", frame, "BOTTOMRIGHT", -inset("right"), inset("bottom"))
  end
  local function clearBackdropPieces(frame)
    for _, list in ipairs({ backdropCorners, backdropEdges, { { "Center" } } }) do
      for _, entry in ipairs(list) do
        local piece = rawget(frame, entry[1])
        if type(piece) == "table" and type(piece.SetTexture) == "function" then piece:SetTexture(nil) end
      end
    end
  end

  BackdropTemplateMixin = {}
  function BackdropTemplateMixin:OnBackdropLoaded()
    if self.backdropInfo then self:ApplyBackdrop() end
  end
  function BackdropTemplateMixin:OnBackdropSizeChanged() end
  function BackdropTemplateMixin:SetBackdrop(backdropInfo)
    if backdropInfo ~= nil and type(backdropInfo) ~= "table" then
      error("Usage: " .. tostring(rawget(self, "_name")) .. ":SetBackdrop(backdropInfo or nil)", 2)
    end
    self.backdropInfo = backdropInfo
    changedFrames[self] = true
    if backdropInfo then self:ApplyBackdrop() else self:ClearBackdrop() end
  end
  function BackdropTemplateMixin:GetBackdrop()
    if self.backdropInfo == nil then return end
    return deepCopy(self.backdropInfo, {})
  end
  function BackdropTemplateMixin:HasBackdropInfo(info)
    return self.backdropInfo == info
  end
  function BackdropTemplateMixin:ApplyBackdrop()
    if not self.backdropInfo then return end
    self._backdropApplied = true
    changedFrames[self] = true
    if type(self.backdropInfo) == "table" then buildBackdropPieces(self, self.backdropInfo) end
    if rawget(self, "_backdropColor") == nil then self._backdropColor = { 1, 1, 1, 1 } end
    if rawget(self, "_backdropBorderColor") == nil then self._backdropBorderColor = { 1, 1, 1, 1 } end
  end
  function BackdropTemplateMixin:ClearBackdrop()
    if rawget(self, "_backdropApplied") then clearBackdropPieces(self) end
    self._backdropApplied = false
    self._backdropColor, self._backdropBorderColor = nil, nil
    changedFrames[self] = true
  end
  function BackdropTemplateMixin:SetBackdropColor(r, g, b, a)
    if rawget(self, "_backdropApplied") then self._backdropColor = colour(r, g, b, a) end
    changedFrames[self] = true
  end
  function BackdropTemplateMixin:SetBackdropBorderColor(r, g, b, a)
    if rawget(self, "_backdropApplied") then self._backdropBorderColor = colour(r, g, b, a) end
    changedFrames[self] = true
  end
  function BackdropTemplateMixin:GetBackdropColor()
    local c = rawget(self, "_backdropApplied") and rawget(self, "_backdropColor")
    if c then return c[1], c[2], c[3], c[4] end
  end
  function BackdropTemplateMixin:GetBackdropBorderColor()
    local c = rawget(self, "_backdropApplied") and rawget(self, "_backdropBorderColor")
    if c then return c[1], c[2], c[3], c[4] end
  end
  __SKV_TEMPLATES.BackdropTemplate = { mixin = BackdropTemplateMixin }

  local layoutNames = { "ButtonFrameTemplateNoPortrait", "Dialog", "IdenticalCornersLayout", "InsetFrameTemplate",
    "PortraitFrameTemplate", "SimplePanelTemplate", "TooltipDefaultDarkLayout", "TooltipDefaultLayout",
    "UniqueCornersLayout" }
  NineSliceLayouts = {}
  for _, name in ipairs(layoutNames) do NineSliceLayouts[name] = { _name = name } end

  -- The pieces a layout may name, in the order they are laid out: the
  -- corners at the container's corners, each edge between its two corners,
  -- the centre between the top-left and bottom-right corners.
  local pieceOrder = {
    { "TopLeftCorner", "TOPLEFT" }, { "TopRightCorner", "TOPRIGHT" }, { "BottomLeftCorner", "BOTTOMLEFT" },
    { "BottomRightCorner", "BOTTOMRIGHT" },
    { "TopEdge", "TOPLEFT", "TOPRIGHT", "TopLeftCorner", "TopRightCorner" },
    { "BottomEdge", "BOTTOMLEFT", "BOTTOMRIGHT", "BottomLeftCorner", "BottomRightCorner" },
    { "LeftEdge", "TOPLEFT", "BOTTOMLEFT", "TopLeftCorner", "BottomLeftCorner" },
    { "RightEdge", "TOPRIGHT", "BOTTOMRIGHT", "TopRightCorner", "BottomRightCorner" },
    { "Center", "TOPLEFT", "BOTTOMRIGHT", "TopLeftCorner", "BottomRightCorner", "BOTTOMRIGHT", "TOPLEFT" },
  }
  -- The container's piece: its own look-up's, else its key's, else a new
  -- texture under that key.
  local function pieceOf(container, name)
    if type(container.GetNineSlicePiece) == "function" then
      local piece = container:GetNineSlicePiece(name)
      if piece then return piece, true end
    end
    local piece = rawget(container, name)
    if piece then return piece, true end
    piece = container:CreateTexture()
    container[name] = piece
    return piece, false
  end
  local function layOutPiece(container, layout, entry, textureKit)
    local name, point, relativePoint, first, second = entry[1], entry[2], entry[3], entry[4], entry[5]
    local pieceLayout = layout[name]
    if type(pieceLayout) ~= "table" then return end
    local piece, existed = pieceOf(container, name)
    if not existed then
      piece:SetDrawLayer(container.layoutTextureLayer or pieceLayout.layer or "BORDER",
        container.layoutTextureSubLevel or pieceLayout.subLevel)
    end
    piece:ClearAllPoints()
    if not first then
      piece:SetPoint(pieceLayout.point or point, container, pieceLayout.relativePoint or point, pieceLayout.x, pieceLayout.y)
    else
      piece:SetPoint(point, (pieceOf(container, first)), entry[6] or relativePoint, pieceLayout.x, pieceLayout.y)
      piece:SetPoint(relativePoint, (pieceOf(container, second)), entry[7] or point, pieceLayout.x1, pieceLayout.y1)
    end
    -- The art is the install's: a piece whose atlas it doesn't know (or
    -- whose kit doesn't fit its name) keeps none.
    local finalName = rawget(_G, "GetFinalNameFromTextureKit")
    if type(pieceLayout.atlas) == "string" and type(finalName) == "function" then
      local ok, atlas = pcall(finalName, pieceLayout.atlas, textureKit)
      local info = ok and type(atlas) == "string" and C_Texture and C_Texture.GetAtlasInfo
        and C_Texture.GetAtlasInfo(atlas)
      if info then piece:SetAtlas(atlas, true) end
    end
  end

  NineSliceUtil = {}
  function NineSliceUtil.ApplyLayout(container, layout, textureKit)
    if type(container) ~= "table" or type(layout) ~= "table" then
      error("NineSliceUtil.ApplyLayout(container, layout[, textureKit]): container and layout must be tables", 2)
    end
    container._nineSliceLayout = layout._name or "CustomLayout"
    container._nineSliceTextureKit = textureKit
    changedFrames[container] = true
    for _, entry in ipairs(pieceOrder) do layOutPiece(container, layout, entry, textureKit) end
  end
  function NineSliceUtil.ApplyLayoutByName(container, name, textureKit)
    local layout = NineSliceLayouts[name]
    if not layout then
      error("NineSliceUtil.ApplyLayoutByName: unknown layout '" .. tostring(name) .. "' (SKV knows: "
        .. table.concat(layoutNames, ", ") .. ")", 2)
    end
    NineSliceUtil.ApplyLayout(container, layout, textureKit)
  end
  function NineSliceUtil.ApplyUniqueCornersLayout(container, textureKit)
    NineSliceUtil.ApplyLayout(container, NineSliceLayouts.UniqueCornersLayout, textureKit)
  end
  function NineSliceUtil.ApplyIdenticalCornersLayout(container, textureKit)
    NineSliceUtil.ApplyLayout(container, NineSliceLayouts.IdenticalCornersLayout, textureKit)
  end
  function NineSliceUtil.GetLayout(name)
    return NineSliceLayouts[name]
  end
  function NineSliceUtil.DisableSharpening() end

  if not __SKV_BLIZZARD_UI then
    function GetFinalNameFromTextureKit(format, textureKits)
      if textureKits == nil then return format end
      if type(textureKits) == "table" then return string.format(format, unpack(textureKits)) end
      return string.format(format, textureKits)
    end
  end

  function __SKV_RegisterNineSliceTemplates()
    local mixin = rawget(_G, "NineSlicePanelMixin")
    if type(mixin) ~= "table" then return end
    local function runOwnOnLoad(frame)
      frame:SetScript("OnLoad", function(self) if type(self.OnLoad) == "function" then self:OnLoad() end end)
    end
    __SKV_TEMPLATES.NineSliceCodeTemplate = { mixin = mixin, onCreate = runOwnOnLoad }
    __SKV_TEMPLATES.NineSlicePanelTemplate = {
      mixin = mixin,
      onCreate = function(frame)
        runOwnOnLoad(frame)
        frame:SetFrameLevel(500)
        frame:SetAllPoints()
      end,
    }
  end

  -- Without Blizzard's UI and before the install's nine-slice code runs
  -- (without an install, for good), the panel mixin of the nine-slice
  -- templates is this one: it lays out the panel its own or its parent's
  -- layout names.
  if not __SKV_BLIZZARD_UI then
    local pieces = { "TopLeftCorner", "TopRightCorner", "BottomLeftCorner", "BottomRightCorner", "TopEdge",
      "BottomEdge", "LeftEdge", "RightEdge" }
    local panel = {}
    function panel:GetFrameLayoutType()
      return self.layoutType or self:GetParent().layoutType
    end
    function panel:GetFrameLayoutTextureKit()
      return self.layoutTextureKit or self:GetParent()[self.atlasKey or "layoutTextureKit"]
    end
    function panel:OnLoad()
      local layout = NineSliceUtil.GetLayout(self:GetFrameLayoutType())
      if layout then NineSliceUtil.ApplyLayout(self, layout, self:GetFrameLayoutTextureKit()) end
    end
    function panel:SetCenterColor(r, g, b, a)
      if self.Center then self.Center:SetVertexColor(r, g, b, a or 1) end
    end
    function panel:GetCenterColor()
      if self.Center then return self.Center:GetVertexColor() end
    end
    function panel:SetBorderColor(r, g, b, a)
      for _, piece in ipairs(pieces) do
        if self[piece] then self[piece]:SetVertexColor(r, g, b, a or 1) end
      end
    end
    function panel:GetBorderColor()
      if self.TopLeftCorner then return self.TopLeftCorner:GetVertexColor() end
    end
    NineSlicePanelMixin = panel
    __SKV_RegisterNineSliceTemplates()
  end
end
