-- Section 12: the ScrollBox: the scroll position as a percentage of the
-- derived scroll range, updates that drive the view, scroll-to-element
-- operations, smooth scrolling, snapping and the callback events. Unlike
-- the game, where an update waits for the box's next frame, every update
-- here runs at once.
do
  local model = __SKV_FRAME_MODEL
  local scroll = model.scroll
  local NEARLY = 0.000001

  ScrollBoxConstants = {
    UpdateQueued = false, UpdateImmediately = true, NoScrollInterpolation = true, RetainScrollPosition = true,
    DiscardScrollPosition = false, AlignBegin = 0, AlignCenter = 0.5, AlignEnd = 1, AlignNearest = -1,
    ScrollBegin = NEARLY, ScrollEnd = 1 - NEARLY, StopIteration = true, ContinueIteration = false, FillExtent = 0,
  }
  local constants = ScrollBoxConstants
  local function saturate(v)
    if v < 0 then return 0 end
    if v > 1 then return 1 end
    return v
  end
  local function nearly(a, b) return math.abs(a - b) < NEARLY end

  local box = CreateFromMixins(CallbackRegistryMixin)
  ScrollBoxBaseMixin = box
  box.Directions = { Increase = 1, Decrease = -1 }

  function box:GetView() return self.view end
  function box:HasView() return self.view ~= nil end
  function box:GetScrollTarget() return self.ScrollTarget end
  local function padding(self)
    local view = self.view
    return view and view.padding or nil
  end
  function box:GetPadding() return padding(self) end
  function box:SetPadding(p)
    if self.view then self.view.padding = p end
  end
  function box:GetLeftPadding() local p = padding(self) return p and p.left or 0 end
  function box:GetTopPadding() local p = padding(self) return p and p.top or 0 end
  function box:GetRightPadding() local p = padding(self) return p and p.right or 0 end
  function box:GetBottomPadding() local p = padding(self) return p and p.bottom or 0 end
  function box:GetExtentPadding() return self:GetTopPadding() + self:GetBottomPadding() end
  function box:GetUpperPadding() return self:GetTopPadding() end
  function box:GetLowerPadding() return self:GetBottomPadding() end

  -- Derived measures.
  function box:GetVisibleExtent() return math.floor(self:GetHeight() + 0.5) end
  function box:GetDerivedExtent() return self.view and self.view:GetExtent() or 0 end
  function box:GetDerivedScrollRange() return math.max(0, self:GetDerivedExtent() - self:GetVisibleExtent()) end
  function box:GetDerivedScrollOffset() return self:GetDerivedScrollRange() * self:GetScrollPercentage() end
  function box:GetVisibleExtentPercentage()
    local extent = self:GetDerivedExtent()
    if extent == 0 then return 0 end
    return self:GetVisibleExtent() / extent
  end
  function box:GetExtent() return self.ScrollTarget:GetHeight() end
  function box:RecalculateDerivedExtent()
    if self.view then self.view:RecalculateExtent(self) end
  end
  function box:GetPanExtent() return self.view and self.view:GetPanExtent() or 0 end
  function box:SetPanExtent(extent)
    if self.view then self.view:SetPanExtent(extent) end
  end
  function box:CalculatePanExtentPercentage()
    local range = self:GetDerivedScrollRange()
    if range == 0 then return 0 end
    return self:GetPanExtent() / range
  end
  function box:CalculateScrollPercentage()
    local range = self:GetDerivedScrollRange()
    if range == 0 then return 0 end
    return self:GetDerivedScrollOffset() / range
  end
  local function recomputePan(self)
    self.panExtentPercentage = saturate(self:CalculatePanExtentPercentage())
  end
  function box:GetPanExtentPercentage() return self.panExtentPercentage or 0 end
  function box:SetPanExtentPercentage(p) self.panExtentPercentage = saturate(tonumber(p) or 0) end
  function box:GetWheelPanPercentage() return saturate(self:GetPanExtentPercentage() * (self.wheelPanScalar or 2)) end
  function box:GetIntervalRange()
    local v = self:GetVisibleExtentPercentage()
    if v > 0 then return math.floor(1 / v + NEARLY) - 1 end
    return 0
  end
  function box:HasScrollableExtent()
    local v = self:GetVisibleExtentPercentage()
    return v > NEARLY and v < 1 - NEARLY
  end
  function box:GetScrollPercentage() return self.scrollPercentage or 0 end
  function box:IsAtBegin() return nearly(self:GetScrollPercentage(), 0) end
  function box:IsAtEnd() return nearly(self:GetScrollPercentage(), 1) end
  function box:CanInterpolateScroll() return self.canInterpolateScroll end
  function box:SetInterpolateScroll(b) self.canInterpolateScroll = b end
  function box:IsScrollAllowed() return self.allowScroll end
  function box:SetScrollAllowed(b)
    local changed = self.allowScroll ~= b
    self.allowScroll = b
    self:Update()
    if changed then self:TriggerEvent("OnAllowScrollChanged", b) end
  end
  function box:SetUpdateLocked(b) self.updateLock = b end
  function box:IsUpdateLocked() return self.updateLock end
  function box:EnableSnapToInterval() self.snapToInterval = true end
  function box:SetAlignmentOverlapIgnored(b) self.alignmentOverlapIgnored = b end
  function box:IsAlignmentOverlapIgnored() return self.alignmentOverlapIgnored end
  function box:SetEdgeFadeLength() end
  for _, name in ipairs({ "SetUseShadowsForEdgeFade", "SetLowerShadowAtlas", "SetUpperShadowAtlas", "SetShadowsShown",
    "SetShadowsFrameLevel", "SetShadowsScale" }) do
    box[name] = function()
      scroll.warnUnimplemented("ScrollBox:" .. name, "nothing (SKV doesn't draw ScrollBox shadows)")
    end
  end

  function box:GetFrames() return self.view and self.view:GetFrames() or {} end
  function box:GetFrameCount() return self.view and self.view:GetFrameCount() or 0 end
  function box:FindFrame(elementData) return self.view and self.view:FindFrame(elementData) or nil end
  function box:FindFrameByPredicate(predicate) return self.view and self.view:FindFrameByPredicate(predicate) or nil end

  -- Placement of the scroll target.
  function box:Layout()
    self.view:Layout()
    self.ScrollTarget:SetHeight(1)
  end
  function box:SetScrollTargetOffset(offset)
    local target = self.ScrollTarget
    target:ClearAllPoints()
    target:SetPoint("TOPLEFT", self, "TOPLEFT", self:GetLeftPadding(), offset)
    target:SetPoint("TOPRIGHT", self, "TOPRIGHT", -self:GetRightPadding(), offset)
    self:TriggerEvent("OnScroll", self:GetScrollPercentage(), self:GetVisibleExtentPercentage(),
      self:GetPanExtentPercentage())
  end
  local function placeTarget(self)
    self:SetScrollTargetOffset(self:GetDerivedScrollOffset() - self.view:GetDataScrollOffset(self))
  end

  -- Updates run under the update lock: a nested update (an initializer or a
  -- callback that scrolls again) does nothing and the outer one finishes.
  function box:Update(forceLayout)
    if self.updateLock or not self.view then return end
    self.updateLock = true
    local ok, err = pcall(self.UpdateUnderLock, self, forceLayout)
    self.updateLock = nil
    if not ok then error(err, 0) end
  end
  function box:FullUpdate()
    local view = self.view
    if not view then return end
    local old = self:GetDerivedScrollOffset()
    view:RecalculateExtent(self)
    local range = self:GetDerivedScrollRange()
    if range > 0 then
      self:SetScrollPercentageInternal(self:GetScrollPercentage() - (self:GetDerivedScrollOffset() - old) / range)
    else
      self:ScrollToBegin(true)
    end
    recomputePan(self)
    self:Update(true)
    self:TriggerEvent("OnLayout")
  end

  -- The scroll position.
  function box:SetScrollPercentageInternal(p)
    local range = self.snapToInterval and self:GetIntervalRange() or 0
    if range > 0 then p = math.floor(p * range + 0.5) / range end
    self.scrollPercentage = saturate(p)
    self:Update()
  end
  local function stopSmoothScroll(self)
    local ticker = self._interpolateTicker
    if ticker then ticker:Cancel() end
    self._interpolateTicker = nil
    self._interpolateTo = nil
  end
  local function smoothScroll(self, target)
    if self._interpolateTo ~= nil and nearly(self:GetScrollPercentage(), target) then return end
    local ticker = self._interpolateTicker
    if ticker then ticker:Cancel() end
    self._interpolateTicker = nil
    self._interpolateTo = target
    local from, elapsed = self:GetScrollPercentage(), 0
    local function step()
      elapsed = elapsed + (tonumber(GetTickTime()) or 0)
      local u = saturate(elapsed / 0.11)
      local eased = math.sin(u * math.pi / 2)
      self:SetScrollPercentageInternal(from * (1 - eased) + target * eased)
      if u < 1 then return true end
      stopSmoothScroll(self)
      return false
    end
    if step() then self._interpolateTicker = C_Timer.NewTicker(0, step) end
  end
  function box:SetScrollPercentage(p, noInterpolation)
    p = tonumber(p) or 0
    if nearly(p, self:GetScrollPercentage()) then return end
    if self.canInterpolateScroll and not noInterpolation then
      smoothScroll(self, p)
    else
      self:SetScrollPercentageInternal(p)
    end
  end
  function box:ScrollToBegin(noInterpolation) self:SetScrollPercentage(0, noInterpolation) end
  function box:ScrollToEnd(noInterpolation) self:SetScrollPercentage(1, noInterpolation) end
  function box:ScrollInDirection(percentage, direction)
    if not self.allowScroll then return end
    local step = tonumber(percentage) or 0
    local range = self:GetIntervalRange()
    if self.snapToInterval and range > 0 then step = math.max(step, 1 / range) end
    self:SetScrollPercentage(saturate(self:GetScrollPercentage() + step * direction))
    self:Update()
  end
  function box:ScrollIncrease(panFactor)
    self:ScrollInDirection(self:GetWheelPanPercentage() * (panFactor or 1), 1)
  end
  function box:ScrollDecrease(panFactor)
    self:ScrollInDirection(self:GetWheelPanPercentage() * (panFactor or 1), -1)
  end
  function box:OnMouseWheel(value)
    if (tonumber(value) or 0) < 0 then
      self:ScrollIncrease(1)
    else
      self:ScrollDecrease(1)
    end
  end
  function box:OnSizeChanged(width, height)
    if self.view and self.view:HasBiaxalLayout() then
      self:FullUpdate()
    else
      self:Update(true)
    end
    self:TriggerEvent("OnSizeChanged", width, height, self:GetVisibleExtentPercentage())
  end
  function box:SanitizeAlignment(alignment, extent)
    if not self.alignmentOverlapIgnored and extent > self:GetVisibleExtent() then return 0 end
    if alignment == nil then return 0.5 end
    return saturate(alignment)
  end
  function box:ScrollToOffsetWithAdjustment(offset, frameExtent, alignment, noInterpolation)
    local a = self:SanitizeAlignment(alignment, frameExtent)
    self:ScrollToOffset(offset + frameExtent * a - self:GetVisibleExtent() * a, noInterpolation)
  end
  function box:ScrollToOffset(offset, noInterpolation)
    local range = self:GetDerivedScrollRange()
    if range > 0 then self:SetScrollPercentage(offset / range, noInterpolation) end
  end
  -- A frame's layout offset counts from where the first frame in view
  -- starts, which lies at the view's data scroll offset in the content.
  function box:ScrollToFrame(frame, alignment, noInterpolation)
    if not self.view or type(frame) ~= "table" then return end
    local offset = self.view:GetDataScrollOffset(self) + (rawget(frame, "_scrollLayoutOffset") or 0)
    self:ScrollToOffsetWithAdjustment(offset, frame:GetHeight(), alignment, noInterpolation)
  end

  local function checkView(view)
    if view == nil then scroll.usageError("ScrollBoxBaseMixin:SetView requires a valid view.") end
    if type(view.SetScrollBox) ~= "function" or type(view.IsHorizontal) ~= "function" then
      scroll.usageError("ScrollBoxBaseMixin:SetView requires a ScrollBoxViewMixin-compatible view.")
    end
  end
  local function attachView(self, view)
    local old = self.view
    local provider = old and old.dataProvider or nil
    if old then old:Flush() end
    self.view = view
    view:SetScrollBox(self)
    if provider ~= nil and type(view.SetDataProvider) == "function" then view:SetDataProvider(provider) end
    if old then self:FullUpdate() end
  end

  -- A list box over a data provider.
  local listBox = CreateFromMixins(box)
  ScrollBoxListMixin = listBox
  function listBox:SetView(view)
    checkView(view)
    attachView(self, view)
  end
  function listBox:Init(view)
    if self.view then self.view:Flush() end
    self:SetView(view)
    self:ScrollToBegin(true)
    self:FullUpdate()
  end
  function listBox:UpdateUnderLock(forceLayout)
    local view = self.view
    local changed = view:ValidateDataRange(self)
    if changed or forceLayout then self:Layout() end
    placeTarget(self)
    recomputePan(self)
    if changed then
      view:InvokeInitializers()
      self:TriggerEvent("OnDataRangeChanged", view.dataIndexBegin, view.dataIndexEnd)
    end
    self:TriggerEvent("OnUpdate")
  end
  for _, name in ipairs({ "Flush", "ForEachFrame", "ReverseForEachFrame", "ForEachElementData", "ReverseForEachElementData",
    "EnumerateFrames", "ReinitializeFrames", "EnumerateDataProviderEntireRange", "EnumerateDataProvider",
    "ReverseEnumerateDataProviderEntireRange", "ReverseEnumerateDataProvider", "FindElementData",
    "FindElementDataByPredicate", "FindElementDataIndex", "FindElementDataIndexByPredicate", "FindByPredicate",
    "FindFrameElementDataIndex", "ContainsElementDataByPredicate", "GetDataProvider", "HasDataProvider",
    "RemoveDataProvider", "FlushDataProvider", "GetDataIndexBegin", "GetDataIndexEnd", "IsVirtualized",
    "GetElementExtent", "IsScrollToDataIndexSafe" }) do
    listBox[name] = function(self, ...)
      local view = self.view
      if not view then return nil end
      return view[name](view, ...)
    end
  end
  function listBox:GetExtentUntil(dataIndex)
    return self.view:GetExtentUntil(self, dataIndex) + self:GetTopPadding()
  end
  function listBox:SetDataProvider(provider, retainScrollPosition)
    if not self.view then scroll.usageError("A view is required before assigning the data provider.") end
    self.view:SetDataProvider(provider)
    if not retainScrollPosition then self:ScrollToBegin(true) end
  end
  function listBox:GetDataProviderSize() return self.view and self.view:GetDataProviderSize() or 0 end
  function listBox:Rebuild(retainScrollPosition)
    self:SetDataProvider(self.view and self.view.dataProvider, retainScrollPosition)
  end
  function listBox:IsAcquireLocked() return false end
  function listBox:ScrollToElementDataIndex(dataIndex, alignment, offset, noInterpolation)
    local view = self.view
    if not view then return end
    local elementData = view:FindElementData(dataIndex)
    if elementData == nil then return nil end
    offset = offset or 0
    alignment = alignment or constants.AlignCenter
    local before = self:GetExtentUntil(dataIndex)
    local extent = view:GetElementExtent(dataIndex)
    if alignment == constants.AlignNearest then
      local top = self:GetDerivedScrollOffset()
      if before + extent > top + self:GetVisibleExtent() then
        alignment = constants.AlignEnd
      elseif before < top then
        alignment = constants.AlignBegin
      else
        return
      end
    end
    self:ScrollToOffsetWithAdjustment(before - offset, extent, alignment, noInterpolation)
    return elementData
  end
  function listBox:ScrollToElementData(elementData, alignment, offset, noInterpolation)
    local view = self.view
    if not view then return end
    view:PrepareScrollToElementData(elementData)
    local index = view:FindElementDataIndex(elementData)
    if index then return self:ScrollToElementDataIndex(index, alignment, offset, noInterpolation) end
  end
  function listBox:ScrollToElementDataByPredicate(predicate, alignment, offset, noInterpolation)
    local view = self.view
    if not view then return end
    view:PrepareScrollToElementDataByPredicate(predicate)
    local index = view:FindElementDataIndexByPredicate(predicate)
    if index then return self:ScrollToElementDataIndex(index, alignment, offset, noInterpolation) end
  end
  function listBox:ScrollToNearest(dataIndex, offset, noInterpolation)
    return self:ScrollToElementDataIndex(dataIndex, constants.AlignNearest, offset, noInterpolation)
  end
  function listBox:ScrollToNearestByPredicate(predicate, offset, noInterpolation)
    return self:ScrollToElementDataByPredicate(predicate, constants.AlignNearest, offset, noInterpolation)
  end

  -- A box over its own scrollable children.
  local childrenBox = CreateFromMixins(box)
  ScrollBoxMixin = childrenBox
  function childrenBox:SetView(view)
    checkView(view)
    attachView(self, view)
    view:ReparentScrollChildren(self:GetChildren())
    self:Update(true)
  end
  function childrenBox:Init(view)
    self:SetView(view)
    self:ScrollToBegin(true)
    self:FullUpdate()
  end
  function childrenBox:UpdateUnderLock(forceLayout)
    if forceLayout then self:Layout() end
    placeTarget(self)
  end

  local listEvents = { "OnScroll", "OnSizeChanged", "OnAllowScrollChanged", "OnLayout", "OnAcquiredFrame",
    "OnInitializedFrame", "OnReleasedFrame", "OnDataRangeChanged", "OnUpdate", "OnDataProviderReassigned" }
  local boxEvents = { "OnScroll", "OnSizeChanged", "OnAllowScrollChanged", "OnLayout" }
  local function setUpBox(frame, events)
    frame:GenerateCallbackEvents(events)
    frame._isScrollBox = true
    changedFrames[frame] = true
    frame.isScrollController = true
    frame.scrollPercentage = 0
    frame.panExtentPercentage = 0.1
    if frame.wheelPanScalar == nil then frame.wheelPanScalar = 2 end
    frame.allowScroll = true
    if frame.canInterpolateScroll == nil then frame.canInterpolateScroll = false end
    local target = CreateFrame("Frame", nil, frame)
    target:SetSize(1, 1)
    target:SetPoint("TOPLEFT", frame, "TOPLEFT", 0, 0)
    frame.ScrollTarget = target
    frame:SetClipsChildren(true)
    frame:EnableMouseWheel(true)
    frame:SetScript("OnMouseWheel", function(self, delta) self:OnMouseWheel(delta) end)
    frame:SetScript("OnSizeChanged", function(self, width, height) self:OnSizeChanged(width, height) end)
  end
  __SKV_TEMPLATES.WowScrollBoxList = { mixin = ScrollBoxListMixin, onCreate = function(frame)
    setUpBox(frame, listEvents)
  end }
  __SKV_TEMPLATES.WowScrollBox = { mixin = ScrollBoxMixin, onCreate = function(frame)
    setUpBox(frame, boxEvents)
    if frame.panExtent == nil then frame.panExtent = 3 end
  end }

  -- Scroll bars follow the box registered with them.
  local bar = CreateFromMixins(CallbackRegistryMixin)
  function bar:SetScrollPercentage(p)
    local registered = self._scrollBox
    if registered then
      registered:SetScrollPercentage(p)
    else
      self._keptPercentage = p
    end
  end
  function bar:GetScrollPercentage()
    local registered = self._scrollBox
    if registered then return registered:GetScrollPercentage() end
    return self._keptPercentage or 0
  end
  function bar:GetVisibleExtentPercentage()
    local registered = self._scrollBox
    if registered then return registered:GetVisibleExtentPercentage() end
    return 1
  end
  function bar:HasScrollableExtent()
    local registered = self._scrollBox
    return registered ~= nil and registered:HasScrollableExtent()
  end
  function bar:SetHideIfUnscrollable() end
  function bar:SetPanExtent() end
  function bar:SetInterpolateScroll(b) self._interpolate = b end
  function bar:CanInterpolateScroll() return self._interpolate end
  local barTemplate = { mixin = bar, onCreate = function(frame) frame:GenerateCallbackEvents({ "OnScroll" }) end }
  __SKV_TEMPLATES.MinimalScrollBar = barTemplate
  __SKV_TEMPLATES.WowTrimScrollBar = barTemplate
  __SKV_TEMPLATES.WowClassicScrollBar = barTemplate

  ScrollUtil = rawget(_G, "ScrollUtil") or {}
  function ScrollUtil.RegisterScrollBoxWithScrollBar(scrollBox, scrollBar)
    scrollBox._scrollBar = scrollBar
    scrollBar._scrollBox = scrollBox
  end
  function ScrollUtil.InitScrollBoxListWithScrollBar(scrollBox, scrollBar, view)
    ScrollUtil.RegisterScrollBoxWithScrollBar(scrollBox, scrollBar)
    scrollBox:Init(view)
  end
  ScrollUtil.InitScrollBoxWithScrollBar = ScrollUtil.InitScrollBoxListWithScrollBar
  function ScrollUtil.AddManagedScrollBarVisibilityBehavior() return {} end
  function ScrollUtil.AddResizableChildrenBehavior() return {} end
end
