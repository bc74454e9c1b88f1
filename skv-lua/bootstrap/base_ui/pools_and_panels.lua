-- Client UI services: object pools and the default panel template, which the
-- game always loads. Blizzard's UI brings its own; without it the world keeps
-- these.
do
  if not rawget(_G, "__SKV_BLIZZARD_UI") then
    -- A pool hands out released objects again before it makes new ones. The
    -- resetter also runs on a new object, so every acquired object starts
    -- the same way (a pooled frame starts hidden with no anchors).
    ObjectPoolMixin = {}
    function ObjectPoolMixin:Init(createFunc, resetFunc, capacity)
      self.createFunc, self.resetFunc = createFunc, resetFunc
      self.activeObjects, self.inactiveObjects, self.activeCount = {}, {}, 0
      self.capacity = tonumber(capacity) or math.huge
    end
    -- A full pool hands out nothing.
    function ObjectPoolMixin:Acquire()
      if self.activeCount >= (self.capacity or math.huge) then return nil end
      local inactive = self.inactiveObjects
      local object = table.remove(inactive)
      local isNew = object == nil
      if isNew then
        object = self.createFunc(self)
        if self.resetFunc then self.resetFunc(self, object, true) end
      end
      self.activeObjects[object] = true
      self.activeCount = self.activeCount + 1
      return object, isNew
    end
    function ObjectPoolMixin:Release(object)
      if not self.activeObjects[object] then return false end
      if self.resetFunc then self.resetFunc(self, object, false) end
      self.activeObjects[object] = nil
      self.activeCount = self.activeCount - 1
      table.insert(self.inactiveObjects, object)
      return true
    end
    function ObjectPoolMixin:ReleaseAll()
      for object in pairs(self.activeObjects) do self:Release(object) end
    end
    function ObjectPoolMixin:EnumerateActive()
      return pairs(self.activeObjects)
    end
    function ObjectPoolMixin:GetNextActive(current)
      return (next(self.activeObjects, current))
    end
    function ObjectPoolMixin:IsActive(object)
      return self.activeObjects[object] == true
    end
    function ObjectPoolMixin:GetNumActive()
      return self.activeCount
    end

    function CreateObjectPool(createFunc, resetFunc)
      return CreateAndInitFromMixin(ObjectPoolMixin, createFunc, resetFunc)
    end

    function Pool_HideAndClearAnchors(_, region)
      region:Hide()
      region:ClearAllPoints()
    end

    function CreateFramePool(frameType, parent, template, resetFunc, forbidden, frameInitializer)
      local pool = CreateObjectPool(function()
        local frame = CreateFrame(frameType, nil, parent, template)
        if frameInitializer then frameInitializer(frame) end
        return frame
      end, resetFunc or Pool_HideAndClearAnchors)
      pool.frameType, pool.parent, pool.frameTemplate = frameType, parent, template
      return pool
    end
    -- Textures and font strings pool alike: made on the parent in a layer,
    -- each kind keeping its template under its own key.
    local function regionPool(method, templateKey, parent, layer, subLayer, template, resetFunc)
      local pool = CreateObjectPool(function()
        return parent[method](parent, nil, layer, template, subLayer)
      end, resetFunc or Pool_HideAndClearAnchors)
      pool.parent, pool.layer, pool.subLayer, pool[templateKey] = parent, layer, subLayer, template
      return pool
    end
    function CreateTexturePool(parent, layer, subLayer, template, resetFunc)
      return regionPool("CreateTexture", "textureTemplate", parent, layer, subLayer, template, resetFunc)
    end
    function CreateFontStringPool(parent, layer, subLayer, template, resetFunc)
      return regionPool("CreateFontString", "fontStringTemplate", parent, layer, subLayer, template, resetFunc)
    end

    -- The unsecured pools: the same pools, each of them answering the
    -- template its objects are made from.
    function CreateUnsecuredObjectPool(createFunc, resetFunc, capacity)
      return CreateAndInitFromMixin(ObjectPoolMixin, createFunc, resetFunc, capacity)
    end
    function CreateUnsecuredRegionPoolInstance(template, createFunc, resetFunc, capacity)
      local pool = CreateUnsecuredObjectPool(createFunc, resetFunc or Pool_HideAndClearAnchors, capacity)
      function pool.GetTemplate() return template end
      return pool
    end
    function CreateUnsecuredTexturePool(parent, layer, subLayer, template, resetFunc, capacity)
      return CreateUnsecuredRegionPoolInstance(template, function()
        return parent:CreateTexture(nil, layer, template, subLayer)
      end, resetFunc, capacity)
    end
    function CreateUnsecuredFontStringPool(parent, layer, subLayer, template, resetFunc, capacity)
      return CreateUnsecuredRegionPoolInstance(template, function()
        return parent:CreateFontString(nil, layer, template, subLayer)
      end, resetFunc, capacity)
    end
    function CreateUnsecuredFramePool(frameType, parent, template, resetFunc, capacity)
      return CreateUnsecuredRegionPoolInstance(template, function()
        return CreateFrame(frameType, nil, parent, template)
      end, resetFunc, capacity)
    end

    -- A frame pool per template, each made on first use.
    local FramePoolCollectionMixin = {}
    function FramePoolCollectionMixin:Init()
      self.pools = {}
    end
    function FramePoolCollectionMixin:GetPool(template)
      return self.pools[template or ""]
    end
    function FramePoolCollectionMixin:CreatePool(frameType, parent, template, resetFunc, forbidden, frameInitializer)
      local pool = CreateFramePool(frameType, parent, template, resetFunc, forbidden, frameInitializer)
      self.pools[template or ""] = pool
      return pool
    end
    function FramePoolCollectionMixin:GetOrCreatePool(frameType, parent, template, resetFunc, forbidden,
                                                      frameInitializer)
      return self:GetPool(template)
        or self:CreatePool(frameType, parent, template, resetFunc, forbidden, frameInitializer)
    end
    function FramePoolCollectionMixin:Acquire(template)
      local pool = self:GetPool(template)
      if not pool then error("Attempted to acquire a frame from a pool that doesn't exist: " .. tostring(template), 2) end
      return pool:Acquire()
    end
    function FramePoolCollectionMixin:Release(object)
      for _, pool in pairs(self.pools) do
        if pool:IsActive(object) then return pool:Release(object) end
      end
      return false
    end
    function FramePoolCollectionMixin:ReleaseAll()
      for _, pool in pairs(self.pools) do pool:ReleaseAll() end
    end
    function FramePoolCollectionMixin:ReleaseAllByTemplate(template)
      local pool = self:GetPool(template)
      if pool then pool:ReleaseAll() end
    end
    function FramePoolCollectionMixin:EnumerateActiveByTemplate(template)
      local pool = self:GetPool(template)
      if pool then return pool:EnumerateActive() end
      return next, {}, nil
    end
    function FramePoolCollectionMixin:EnumerateActive()
      local objects = {}
      for _, pool in pairs(self.pools) do
        for object in pool:EnumerateActive() do objects[object] = true end
      end
      return pairs(objects)
    end
    function FramePoolCollectionMixin:GetNumActive()
      local count = 0
      for _, pool in pairs(self.pools) do count = count + pool:GetNumActive() end
      return count
    end
    function CreateFramePoolCollection()
      return CreateAndInitFromMixin(FramePoolCollectionMixin)
    end
    CreateUnsecuredFramePoolCollection = CreateFramePoolCollection

    -- The default panel: a background, a title bar with its text, and a
    -- nine-slice border.
    TitledPanelMixin = {}
    function TitledPanelMixin:GetTitleText()
      return self.TitleContainer.TitleText
    end
    function TitledPanelMixin:SetTitleColor(color)
      self:GetTitleText():SetTextColor(color:GetRGBA())
    end
    function TitledPanelMixin:SetTitle(title)
      self:GetTitleText():SetText(title)
    end
    function TitledPanelMixin:SetTitleFormatted(fmt, ...)
      self:GetTitleText():SetFormattedText(fmt, ...)
    end
    function TitledPanelMixin:SetTitleMaxLinesAndHeight(maxLines, height)
      local text = self:GetTitleText()
      text:SetMaxLines(maxLines)
      text:SetHeight(height)
    end
    function TitledPanelMixin:SetTitleOffsets(leftOffset, rightOffset)
      local text = self:GetTitleText()
      text:ClearAllPoints()
      text:SetPoint("TOPLEFT", self.TitleContainer, "TOPLEFT", leftOffset or 0, -1)
      text:SetPoint("TOPRIGHT", self.TitleContainer, "TOPRIGHT", -(rightOffset or 0), -1)
    end
    DefaultPanelMixin = CreateFromMixins(TitledPanelMixin)

    local function childName(frame, suffix)
      local name = rawget(frame, "_name")
      if name == nil or name == "" then return nil end
      return name .. suffix
    end
    -- The background and title bar that the default panel and the portrait
    -- frames share, their children named after the frame as the templates
    -- name them.
    local function buildTitledBackground(frame)
      local bg = frame:CreateTexture(childName(frame, "Bg"), "BACKGROUND", nil, -1)
      bg:SetPoint("TOPLEFT", frame, "TOPLEFT", 2, -21)
      bg:SetPoint("BOTTOMRIGHT", frame, "BOTTOMRIGHT", -2, 2)
      bg:SetColorTexture(0.1, 0.1, 0.1, 0.9)
      frame.Bg = bg
      local titleBar = CreateFrame("Frame", nil, frame)
      titleBar:SetPoint("TOPLEFT", frame, "TOPLEFT", 58, -1)
      titleBar:SetPoint("TOPRIGHT", frame, "TOPRIGHT", -24, -1)
      titleBar:SetHeight(20)
      frame.TitleContainer = titleBar
      local title = titleBar:CreateFontString(childName(frame, "TitleText"), "OVERLAY", "GameFontNormal")
      title:SetPoint("TOP", titleBar, "TOP", 0, -5)
      title:SetPoint("LEFT", titleBar, "LEFT")
      title:SetPoint("RIGHT", titleBar, "RIGHT")
      titleBar.TitleText = title
    end
    -- The base UI folder's shared builders.
    __SKV_BASE_UI = { childName = childName, buildTitledBackground = buildTitledBackground }
    local function buildDefaultPanel(frame)
      buildTitledBackground(frame)
      local border = CreateFrame("Frame", nil, frame, __SKV_TEMPLATES.NineSlicePanelTemplate and "NineSlicePanelTemplate"
        or nil)
      border:SetAllPoints(frame)
      border.layoutType = "ButtonFrameTemplateNoPortrait"
      NineSliceUtil.ApplyLayoutByName(border, "ButtonFrameTemplateNoPortrait")
      frame.NineSlice = border
    end
    local panelTemplate = { mixin = DefaultPanelMixin, onCreate = buildDefaultPanel }
    __SKV_TEMPLATES.DefaultPanelBaseTemplate = panelTemplate
    __SKV_TEMPLATES.DefaultPanelTemplate = panelTemplate
    __SKV_TEMPLATES.DefaultPanelFlatTemplate = panelTemplate
  end
end
