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
    if rawget(self, "_backdropColor") == nil then self._backdropColor = { 1, 1, 1, 1 } end
    if rawget(self, "_backdropBorderColor") == nil then self._backdropBorderColor = { 1, 1, 1, 1 } end
  end
  function BackdropTemplateMixin:ClearBackdrop()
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

  NineSliceUtil = {}
  function NineSliceUtil.ApplyLayout(container, layout, textureKit)
    if type(container) ~= "table" or type(layout) ~= "table" then
      error("NineSliceUtil.ApplyLayout(container, layout[, textureKit]): container and layout must be tables", 2)
    end
    container._nineSliceLayout = layout._name or "CustomLayout"
    container._nineSliceTextureKit = textureKit
    changedFrames[container] = true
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
