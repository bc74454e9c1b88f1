-- Section 12: ScrollBox views. A view decides how tall a list's content is,
-- which elements are in view, which frames show them (taken from pools per
-- template) and where those frames stand on the box's scroll target. Every
-- view scrolls vertically only.
do
  local model = __SKV_FRAME_MODEL
  local scroll = {}
  model.scroll = scroll

  local function warnUnimplemented(name, answer)
    __host_unimplemented_api_warn(name, __SKV_CallerLocation("Console:1"), "", answer)
  end
  scroll.warnUnimplemented = warnUnimplemented
  -- Usage errors point at the addon's line, wherever in the bootstrap the
  -- call came through.
  local function usageError(message)
    error(__SKV_CallerLocation("LuaRuntime:1") .. ": " .. message, 0)
  end
  scroll.usageError = usageError

  -- Padding objects.
  local paddingFields = { "top", "bottom", "left", "right", "spacing", "horizontalSpacing", "verticalSpacing" }
  local PaddingMixin = {}
  for _, field in ipairs(paddingFields) do
    local suffix = string.upper(string.sub(field, 1, 1)) .. string.sub(field, 2)
    PaddingMixin["Get" .. suffix] = function(self) return self[field] end
    PaddingMixin["Set" .. suffix] = function(self, value) self[field] = value end
  end
  local function padding(top, bottom, left, right, spacing, horizontalSpacing, verticalSpacing)
    local p = CreateFromMixins(PaddingMixin)
    p.top, p.bottom, p.left, p.right = tonumber(top) or 0, tonumber(bottom) or 0, tonumber(left) or 0, tonumber(right) or 0
    p.spacing = tonumber(spacing) or 0
    p.horizontalSpacing, p.verticalSpacing = tonumber(horizontalSpacing) or 0, tonumber(verticalSpacing) or 0
    return p
  end
  function CreateScrollBoxPadding(top, bottom, left, right, spacing)
    return padding(top, bottom, left, right, spacing)
  end
  function CreateScrollBoxBiaxalPadding(top, bottom, left, right, horizontalSpacing, verticalSpacing)
    return padding(top, bottom, left, right, 0, horizontalSpacing, verticalSpacing)
  end

  local function topPadding(view) return view.padding and view.padding.top or 0 end
  local function bottomPadding(view) return view.padding and view.padding.bottom or 0 end

  -- Methods of every view.
  local base = {}
  ScrollBoxViewMixin = base
  function base:SetPadding(top, ...)
    if type(top) == "table" then
      self.padding = top
    elseif self.isGrid then
      local bottom, left, right, horizontalSpacing, verticalSpacing = ...
      self.padding = padding(top, bottom, left, right, 0, horizontalSpacing, verticalSpacing)
    else
      local bottom, left, right, spacing = ...
      self.padding = padding(top, bottom, left, right, spacing)
    end
  end
  function base:GetPadding() return self.padding end
  function base:GetSpacing() return self.padding and self.padding.spacing or 0 end
  function base:GetExtentSpacing()
    if self.isGrid then return self.padding and self.padding.verticalSpacing or 0 end
    return self:GetSpacing()
  end
  function base:SetPanExtent(extent) self.panExtent = extent end
  function base:SetMaxPanExtent(extent) self.maxPanExtent = extent end
  function base:IsHorizontal() return false end
  function base:SetHorizontal(horizontal)
    if horizontal == true then
      warnUnimplemented("ScrollBoxView:SetHorizontal", "nothing (SKV's ScrollBox views scroll vertically only)")
    end
  end
  function base:IsInitialized() return true end
  function base:SetFrameLevelPolicy(policy) self.frameLevelPolicy = policy end
  function base:GetFrameLevelPolicy() return self.frameLevelPolicy end
  function base:SetElementStretchDisabled(disabled) self.elementStretchDisabled = disabled end
  function base:IsElementStretchDisabled() return self.elementStretchDisabled end
  function base:SetElementIndentCalculator(fn) self.elementIndentCalculator = fn end
  function base:SetScrollBox(box) self.scrollBox = box end
  function base:GetScrollBox() return self.scrollBox end
  function base:GetScrollTarget()
    local box = self.scrollBox
    return box and box:GetScrollTarget() or nil
  end
  function base:GetExtent() return self.extent or 0 end
  function base:SetExtent(extent) self.extent = extent end
  function base:GetFrames() return self.frames end
  function base:GetFrameCount() return #self.frames end
  function base:EnumerateFrames()
    local index, frames = 0, self.frames
    return function()
      index = index + 1
      local frame = frames[index]
      if frame == nil then return nil end
      return index, frame
    end
  end
  function base:FindFrameByPredicate(predicate)
    for _, frame in ipairs(self.frames) do
      if predicate(frame, rawget(frame, "_elementData")) then return frame end
    end
  end
  function base:FindFrame(elementData)
    for _, frame in ipairs(self.frames) do
      if rawequal(rawget(frame, "_elementData"), elementData) then return frame end
    end
  end
  local function fireBox(view, event, ...)
    local box = view.scrollBox
    if type(box) == "table" and type(box.TriggerEvent) == "function" then box:TriggerEvent(event, ...) end
  end

  -- List views over a data provider.
  local list = CreateFromMixins(base)
  ScrollBoxListViewMixin = list

  local function listed(view)
    local provider = view.dataProvider
    if provider == nil then return {} end
    if type(provider.GetFlattened) == "function" then return provider:GetFlattened(true) end
    if type(provider.collection) == "table" then return provider.collection end
    local elements = {}
    if type(provider.Enumerate) == "function" then
      for _, element in provider:Enumerate() do elements[#elements + 1] = element end
    end
    return elements
  end
  scroll.listed = listed

  function list:SetElementInitializer(template, initializer)
    self.elementFactory = function(pick) pick(template, initializer) end
  end
  function list:SetElementFactory(factory) self.elementFactory = factory end
  function list:SetElementResetter(fn) self.frameResetter = fn end
  function list:SetFrameFactoryResetter(fn) self.frameFactoryResetter = fn end
  function list:SetElementExtent(extent)
    self.elementExtent = math.max(tonumber(extent) or 1, 1)
  end
  function list:HasElementExtent() return self.elementExtent ~= nil end
  function list:SetElementExtentCalculator(fn)
    self.elementExtentCalculator = fn
    self.elementExtent = nil
  end
  function list:GetElementExtentCalculator() return self.elementExtentCalculator end
  function list:SetVirtualized(virtualized) self.virtualized = virtualized and true or false end
  function list:IsVirtualized() return self.virtualized end
  function list:HasBiaxalLayout() return false end
  function list:GetStride() return 1 end
  function list:ForEachFrame(fn)
    for _, frame in ipairs(self.frames) do
      if fn(frame, rawget(frame, "_elementData")) then return end
    end
  end
  function list:ReverseForEachFrame(fn)
    for i = #self.frames, 1, -1 do
      local frame = self.frames[i]
      if fn(frame, rawget(frame, "_elementData")) then return end
    end
  end
  function list:GetDataProvider() return self.dataProvider end
  function list:HasDataProvider() return self.dataProvider ~= nil end
  function list:GetDataProviderSize() return #listed(self) end
  function list:FindElementData(index) return listed(self)[index] end
  function list:FindByPredicate(pred)
    for index, element in ipairs(listed(self)) do
      if pred(element) then return index, element end
    end
  end
  function list:FindElementDataIndex(elementData)
    for index, element in ipairs(listed(self)) do
      if rawequal(element, elementData) then return index end
    end
  end
  function list:FindElementDataByPredicate(pred)
    local _, element = self:FindByPredicate(pred)
    return element
  end
  function list:FindElementDataIndexByPredicate(pred)
    local index = self:FindByPredicate(pred)
    return index
  end
  function list:ContainsElementDataByPredicate(pred) return self:FindByPredicate(pred) ~= nil end
  function list:FindFrameElementDataIndex(frame) return self:FindElementDataIndex(rawget(frame, "_elementData")) end
  local function enumerateRange(elements, first, last, step)
    local index = first - step
    return function()
      index = index + step
      if (step > 0 and index > last) or (step < 0 and index < last) then return nil end
      local element = elements[index]
      if element == nil then return nil end
      return index, element
    end
  end
  function list:EnumerateDataProvider(indexBegin, indexEnd)
    local elements = listed(self)
    return enumerateRange(elements, tonumber(indexBegin) or 1, tonumber(indexEnd) or #elements, 1)
  end
  function list:EnumerateDataProviderEntireRange() return self:EnumerateDataProvider() end
  function list:ReverseEnumerateDataProvider(indexBegin, indexEnd)
    local elements = listed(self)
    return enumerateRange(elements, tonumber(indexEnd) or #elements, tonumber(indexBegin) or 1, -1)
  end
  function list:ReverseEnumerateDataProviderEntireRange() return self:ReverseEnumerateDataProvider() end
  function list:ForEachElementData(fn)
    for _, element in ipairs(listed(self)) do
      if fn(element) then return end
    end
  end
  function list:ReverseForEachElementData(fn)
    local elements = listed(self)
    for i = #elements, 1, -1 do
      if fn(elements[i]) then return end
    end
  end
  function list:TranslateElementDataToUnderlyingData(elementData) return elementData end
  function list:PrepareScrollToElementData() end
  function list:PrepareScrollToElementDataByPredicate() end
  function list:IsScrollToDataIndexSafe() return true end
  function list:GetDataIndexBegin() return self.dataIndexBegin end
  function list:GetDataIndexEnd() return self.dataIndexEnd end
  function list:GetDataRange() return self.dataIndexBegin, self.dataIndexEnd end
  function list:IsDataIndexWithinRange(i)
    return i ~= nil and self.dataIndexBegin > 0 and i >= self.dataIndexBegin and i <= self.dataIndexEnd
  end
  function list:GetFactoryDataFromElementData(elementData)
    local template, initializer
    local factory = self.elementFactory
    if type(factory) == "function" then
      factory(function(t, i) template, initializer = t, i end, elementData)
    end
    return template, initializer
  end

  -- The height of the last named XML template with a <Size> height.
  local function templateSize(template)
    local width, height = 0, 0
    if type(template) ~= "string" then return 0, 0 end
    for name in string.gmatch(template, "[^,%s]+") do
      local info = C_XMLUtil.GetTemplateInfo(name)
      if info and (tonumber(info.height) or 0) > 0 then width, height = tonumber(info.width) or 0, info.height end
    end
    return width, height
  end
  function list:CalculateFrameExtent(dataIndex, elementData)
    local extent = self.elementExtent
    if extent == nil and self.elementExtentCalculator then
      extent = self.elementExtentCalculator(dataIndex, elementData)
    elseif extent == nil then
      local template = self:GetFactoryDataFromElementData(elementData)
      local _, height = templateSize(template)
      if height <= 0 then
        error(string.format("ScrollBox: element %d has no extent: its template '%s' has no <Size> height. Call "
          .. "SetElementExtent() or SetElementExtentCalculator() on the view.", dataIndex, tostring(template)), 0)
      end
      extent = height
    end
    if type(extent) ~= "number" then
      error(string.format("CalculateFrameExtent expected a numeric result at data index %d.", dataIndex), 0)
    end
    return extent
  end
  function list:GetElementExtent(dataIndex) return self.extents[dataIndex] or 0 end
  function list:RecalculateExtent(box)
    local extents = {}
    self.extents = extents
    if self.isGrid then self.sizes = {} end
    for index, element in ipairs(listed(self)) do extents[index] = self:CalculateFrameExtent(index, element) end
    self.extent = self:GetExtentTo(box, #extents) + topPadding(self) + bottomPadding(self)
  end
  function list:GetExtentTo(box, i)
    local stride, spacing = self:GetStride(), self:GetExtentSpacing()
    local sum, count = 0, 0
    local index = i
    while index >= 1 do
      sum = sum + (self.extents[index] or 0)
      count = count + 1
      index = index - stride
    end
    return math.max(0, sum + spacing * (count - 1))
  end
  function list:GetExtentUntil(box, i)
    local stride, spacing = self:GetStride(), self:GetExtentSpacing()
    local sum, count = 0, 0
    local index = i - stride
    while index >= 1 do
      sum = sum + (self.extents[index] or 0)
      count = count + 1
      index = index - stride
    end
    return sum + spacing * count
  end
  function list:GetPanExtent()
    if self.panExtent == nil then
      local first = listed(self)[1]
      if first ~= nil then
        local extent = self:CalculateFrameExtent(1, first)
        if extent > 0 then self.panExtent = extent end
      end
    end
    if self.panExtent == nil then return 0 end
    local pan = self.panExtent + self:GetExtentSpacing()
    if self.maxPanExtent ~= nil then pan = math.min(pan, self.maxPanExtent) end
    return pan
  end

  function list:CalculateDataIndices(box)
    local extents = self.extents
    local count = #extents
    local visible = box:GetVisibleExtent()
    if count == 0 or visible == 0 then return 0, 0 end
    if not self.virtualized then return 1, count end
    local offset = math.floor(box:GetDerivedScrollOffset() + 0.5)
    local stride, spacing = self:GetStride(), self:GetExtentSpacing()
    local edge = topPadding(self)
    local first = 1 - stride
    repeat
      first = first + stride
      edge = edge + (extents[first] or 0) + spacing
    until edge > offset or first > count
    if spacing > 0 and edge - spacing < offset then
      first = first + stride
      edge = edge + (extents[first] or 0) + spacing
    end
    local last = first
    while last < count and edge < offset + visible do
      last = last + stride
      local height = extents[last] or 0
      if height == 0 then break end
      edge = edge + height + spacing
    end
    if stride > 1 then
      last = math.min(last - (last % stride) + stride, count)
    else
      last = math.min(last, count)
    end
    if last < first then
      error(string.format("CheckDataIndicesReturn encountered an invalid range [%d, %d): end index must not be less "
        .. "than begin index.", first, last), 0)
    end
    if last - first >= 1000 then
      error(string.format("CheckDataIndicesReturn encountered an unsupported index range [%d, %d) with size %d/1000. "
        .. "This can happen when frame extents are invalid or not initialized.", first, last, last - first), 0)
    end
    return first, last
  end
  function list:GetDataScrollOffset(box)
    return self:GetExtentUntil(box, self.dataIndexBegin) + topPadding(self)
  end

  -- Element frames.
  local plainTypes = { frame = true, button = true, checkbutton = true, editbox = true, slider = true, statusbar = true }
  local accessorNames = { "GetElementData", "GetElementDataIndex", "GetData", "ElementDataMatches", "GetOrderIndex",
    "SetOrderIndex" }
  local function giveAccessors(view, frame)
    frame.GetElementData = function(self) return rawget(self, "_elementData") end
    frame.GetElementDataIndex = function(self) return view:FindElementDataIndex(rawget(self, "_elementData")) end
    frame.GetData = function(self) return view:TranslateElementDataToUnderlyingData(rawget(self, "_elementData")) end
    frame.ElementDataMatches = function(self, elementData) return rawequal(rawget(self, "_elementData"), elementData) end
    frame.GetOrderIndex = function(self) return rawget(self, "_dataIndex") end
    frame.SetOrderIndex = function(self, index) self._dataIndex = index end
  end
  function list:ResizeFrame(frame, dataIndex)
    if self.isGrid then
      local size = self.sizes[dataIndex]
      if size then frame:SetSize(size[1], size[2]) end
    else
      frame:SetHeight(self.extents[dataIndex] or 0)
    end
  end
  local function acquire(view, dataIndex, elementData)
    local template, initializer = view:GetFactoryDataFromElementData(elementData)
    if type(template) ~= "string" then
      error("ScrollBox: A frame was not returned from the element initializer or factory. Verify the factory object "
        .. "was called with a valid template.", 0)
    end
    local pool = view.pools[template]
    if not pool then
      pool = {}
      view.pools[template] = pool
    end
    local frame = table.remove(pool)
    local isNew = frame == nil
    if isNew then
      local target = view:GetScrollTarget()
      if plainTypes[string.lower(template)] then
        frame = CreateFrame(template, nil, target)
      else
        local frameType = "Button"
        local firstName = string.match(template, "[^,%s]+")
        local info = firstName and C_XMLUtil.GetTemplateInfo(firstName)
        if info and type(info.type) == "string" then frameType = info.type end
        frame = CreateFrame(frameType, nil, target, template)
      end
    end
    frame._poolTemplate = template
    frame._elementData = elementData
    frame._dataIndex = dataIndex
    view.frames[#view.frames + 1] = frame
    view:ResizeFrame(frame, dataIndex)
    giveAccessors(view, frame)
    frame:Show()
    view.initializers[frame] = initializer or false
    fireBox(view, "OnAcquiredFrame", frame, elementData, isNew)
    return frame
  end
  function list:Release(frame)
    local elementData = rawget(frame, "_elementData")
    if self.frameResetter then runAttributed(frame, self.frameResetter, elementData) end
    fireBox(self, "OnReleasedFrame", frame, elementData)
    for i = #self.frames, 1, -1 do
      if self.frames[i] == frame then table.remove(self.frames, i) end
    end
    frame:Hide()
    frame:ClearAllPoints()
    local template = rawget(frame, "_poolTemplate")
    local pool = self.pools[template]
    if not pool then
      pool = {}
      self.pools[template] = pool
    end
    if self.frameFactoryResetter then
      __SKV_RunCharged(rawget(frame, "_addon"), self.frameFactoryResetter, pool, frame, false)
    end
    pool[#pool + 1] = frame
    for _, name in ipairs(accessorNames) do rawset(frame, name, nil) end
    frame._elementData, frame._dataIndex = nil, nil
    self.initializers[frame] = nil
  end

  function list:ValidateDataRange(box)
    local first, last = self:CalculateDataIndices(box)
    if not self.invalidated and first == self.dataIndexBegin and last == self.dataIndexEnd then return false end
    self.dataIndexBegin, self.dataIndexEnd = first, last
    local recyclable = not self.reassigned
    for _, frame in ipairs(self.frames) do
      if type(rawget(frame, "_elementData")) ~= "table" then recyclable = false end
    end
    local remembered = {}
    if recyclable then
      for _, frame in ipairs(self.frames) do remembered[rawget(frame, "_elementData")] = frame end
    end
    local elements = listed(self)
    local kept, toAcquire = {}, {}
    if first > 0 then
      for index = first, last do
        local element = elements[index]
        local frame = element ~= nil and remembered[element] or nil
        if frame and not kept[frame] then
          frame._dataIndex = index
          kept[frame] = true
        else
          toAcquire[#toAcquire + 1] = index
        end
      end
    end
    for i = #self.frames, 1, -1 do
      local frame = self.frames[i]
      if not kept[frame] then self:Release(frame) end
    end
    for _, index in ipairs(toAcquire) do acquire(self, index, elements[index]) end
    self.invalidated, self.reassigned = false, false
    table.sort(self.frames, function(a, b) return (rawget(a, "_dataIndex") or 0) < (rawget(b, "_dataIndex") or 0) end)
    return true
  end
  function list:InvokeInitializers()
    local pending = self.initializers
    self.initializers = {}
    for _, frame in ipairs(self.frames) do
      local initializer = pending[frame]
      if initializer ~= nil then
        local elementData = rawget(frame, "_elementData")
        if initializer then runAttributed(frame, initializer, elementData) end
        fireBox(self, "OnInitializedFrame", frame, elementData)
      end
    end
  end
  function list:ReinitializeFrames()
    for _, frame in ipairs(self.frames) do
      local _, initializer = self:GetFactoryDataFromElementData(rawget(frame, "_elementData"))
      self.initializers[frame] = initializer or false
    end
    self:InvokeInitializers()
  end
  local function indentOf(view, frame)
    local elementData = rawget(frame, "_elementData")
    local indent
    if view.elementIndentCalculator then indent = view.elementIndentCalculator(elementData) end
    if indent == nil and view.isTree and type(elementData) == "table" and type(elementData.GetDepth) == "function" then
      indent = (elementData:GetDepth() - 1) * view.indent
    end
    return tonumber(indent) or 0
  end
  local function stackFrames(view, frames)
    local target = view:GetScrollTarget()
    local offset, spacing = 0, view:GetSpacing()
    for _, frame in ipairs(frames) do
      frame:ClearAllPoints()
      frame:SetPoint("TOPLEFT", target, "TOPLEFT", indentOf(view, frame), -offset)
      if not view.elementStretchDisabled then frame:SetPoint("TOPRIGHT", target, "TOPRIGHT", 0, -offset) end
      frame._scrollLayoutOffset = offset
      offset = offset + frame:GetHeight() + spacing
    end
  end
  function list:Layout()
    stackFrames(self, self.frames)
  end

  -- State changes of the provider.
  local function rebuild(view)
    view.invalidated = true
    local box = view.scrollBox
    if type(box) == "table" and type(box.FullUpdate) == "function" then box:FullUpdate() end
  end
  scroll.rebuild = rebuild
  local function detach(view)
    local provider = view.dataProvider
    if type(provider) == "table" and type(provider.UnregisterCallback) == "function" then
      provider:UnregisterCallback("OnSizeChanged", view)
      provider:UnregisterCallback("OnSort", view)
    end
    view.dataProvider = nil
  end
  function list:SetDataProvider(provider)
    if provider == nil then
      usageError("SetDataProvider() dataProvider was nil. Call RemoveDataProvider() if this was your intent.")
    end
    if self.elementFactory == nil then
      usageError("SetDataProvider() elementFactory was nil. Call SetElementFactory() before setting the data provider.")
    end
    detach(self)
    self.dataProvider = provider
    if type(provider.RegisterCallback) == "function" then
      provider:RegisterCallback("OnSizeChanged", function(view, pendingSort)
        if not pendingSort then rebuild(view) end
      end, self)
      provider:RegisterCallback("OnSort", function(view) rebuild(view) end, self)
    end
    self.reassigned = true
    fireBox(self, "OnDataProviderReassigned")
    rebuild(self)
  end
  function list:RemoveDataProvider()
    detach(self)
    rebuild(self)
  end
  function list:FlushDataProvider()
    local provider = self.dataProvider
    if provider then provider:Flush() end
  end
  function list:Flush()
    for i = #self.frames, 1, -1 do self:Release(self.frames[i]) end
    detach(self)
    self.dataIndexBegin, self.dataIndexEnd = 0, 0
    self.invalidated = true
  end

  local function initList(view)
    view.frames = {}
    view.extents = {}
    view.pools = {}
    view.initializers = {}
    view.virtualized = true
    view.dataIndexBegin, view.dataIndexEnd = 0, 0
    view.invalidated = true
    view.reassigned = false
    view.extent = 0
  end
  function CreateScrollBoxListLinearView(top, bottom, left, right, spacing)
    local view = CreateFromMixins(list)
    initList(view)
    view.padding = padding(top, bottom, left, right, spacing)
    return view
  end

  -- Tree list view.
  local treeView = CreateFromMixins(list)
  ScrollBoxListTreeListViewMixin = treeView
  function treeView:SetElementIndent(indent) self.indent = tonumber(indent) or 10 end
  function treeView:GetElementIndent() return self.indent end
  function treeView:TranslateElementDataToUnderlyingData(elementData)
    if type(elementData) == "table" and type(elementData.GetData) == "function" then return elementData:GetData() end
    return elementData
  end
  local function expandAncestors(node)
    local parent = type(node) == "table" and node.parent or nil
    local steps = 0
    while type(parent) == "table" and steps < 1000 do
      if parent.collapsed then parent:SetCollapsed(false) end
      parent = parent.parent
      steps = steps + 1
    end
  end
  function treeView:PrepareScrollToElementData(node) expandAncestors(node) end
  function treeView:PrepareScrollToElementDataByPredicate(predicate)
    local provider = self.dataProvider
    if type(provider) ~= "table" or type(provider.GetFlattened) ~= "function" then return end
    for _, node in ipairs(provider:GetFlattened()) do
      if predicate(node) then
        expandAncestors(node)
        return
      end
    end
  end
  function CreateScrollBoxListTreeListView(indent, top, bottom, left, right, spacing)
    local view = CreateFromMixins(treeView)
    initList(view)
    view.isTree = true
    view.indent = tonumber(indent) or 10
    view.padding = padding(top, bottom, left, right, spacing)
    return view
  end

  -- Grid list view.
  local grid = CreateFromMixins(list)
  ScrollBoxListGridViewMixin = grid
  function grid:HasBiaxalLayout() return true end
  function grid:SetStride(n) self.stride = n end
  function grid:SetStrideExtent(extent)
    if extent ~= nil and type(extent) ~= "number" then usageError("SetStrideExtent expected a numeric extent or nil.") end
    if extent ~= nil and extent <= 0 then usageError("SetStrideExtent expected extent > 0.") end
    self.strideExtent = extent
  end
  function grid:GetStrideExtent() return self.strideExtent end
  function grid:GetHorizontalSpacing() return self.padding and self.padding.horizontalSpacing or 0 end
  function grid:GetVerticalSpacing() return self.padding and self.padding.verticalSpacing or 0 end
  function grid:GetStride()
    local extent = self.strideExtent
    -- A stride below one would stop the row walks from ever ending.
    if extent == nil then return math.max(1, math.floor(tonumber(self.stride) or 1)) end
    local box = self.scrollBox
    local width = 0
    if type(box) == "table" then
      local p = self.padding
      width = box:GetWidth() - (p and p.left or 0) - (p and p.right or 0)
    end
    local stride = math.max(1, math.floor(width / extent))
    local spacing = self:GetHorizontalSpacing()
    while stride > 1 and stride * extent + (stride - 1) * spacing > width do stride = stride - 1 end
    return stride
  end
  function grid:SetGridLayoutDirection(direction)
    self.direction = direction
    warnUnimplemented("ScrollBoxListGridView:SetGridLayoutDirection", "nothing (SKV lays grids out from the top left, row by row)")
  end
  function grid:SetElementExtent()
    usageError("SetElementExtent is unsupported in ScrollBoxListBiaxalViewMixin. Use SetElementSize(width, height) or "
      .. "SetElementSizeCalculator().")
  end
  function grid:SetElementSize(width, height)
    self.elementSize = { math.max(tonumber(width) or 1, 1), math.max(tonumber(height) or 1, 1) }
    self.elementSizeCalculator = nil
  end
  function grid:SetElementSizeCalculator(fn)
    self.elementSizeCalculator = fn
    self.elementSize = nil
  end
  function grid:GetElementSizeCalculator() return self.elementSizeCalculator end
  function grid:CalculateFrameSize(dataIndex, elementData)
    local width, height
    if self.elementSize then
      width, height = self.elementSize[1], self.elementSize[2]
    elseif self.elementSizeCalculator then
      width, height = self.elementSizeCalculator(dataIndex, elementData)
    else
      local template = self:GetFactoryDataFromElementData(elementData)
      width, height = templateSize(template)
      if width <= 0 or height <= 0 then
        error(string.format("ScrollBox: element %d has no size: its template '%s' has no <Size>. Call SetElementSize() "
          .. "or SetElementSizeCalculator() on the view.", dataIndex, tostring(template)), 0)
      end
    end
    if type(width) ~= "number" or type(height) ~= "number" then
      error(string.format("CalculateFrameSize expected numeric width and height at data index %d.", dataIndex), 0)
    end
    return width, height
  end
  function grid:CalculateFrameExtent(dataIndex, elementData)
    local width, height = self:CalculateFrameSize(dataIndex, elementData)
    if self.sizes then self.sizes[dataIndex] = { width, height } end
    return height
  end
  function grid:GetElementSize(dataIndex)
    local size = self.sizes and self.sizes[dataIndex]
    if not size then return 0, 0 end
    return size[1], size[2]
  end
  function grid:Layout()
    local frames = self.frames
    local first = frames[1]
    if not first then return end
    local target = self:GetScrollTarget()
    local stride = self:GetStride()
    local width, height = first:GetWidth(), first:GetHeight()
    local h, v = self:GetHorizontalSpacing(), self:GetVerticalSpacing()
    for i, frame in ipairs(frames) do
      local column, row = (i - 1) % stride, math.floor((i - 1) / stride)
      frame:ClearAllPoints()
      frame:SetPoint("TOPLEFT", target, "TOPLEFT", column * (width + h), -(row * (height + v)))
      frame._scrollLayoutOffset = row * (height + v)
    end
  end
  function CreateScrollBoxListGridView(stride, top, bottom, left, right, horizontalSpacing, verticalSpacing)
    local view = CreateFromMixins(grid)
    initList(view)
    view.isGrid = true
    view.sizes = {}
    view.stride = tonumber(stride) or 1
    view.padding = padding(top, bottom, left, right, 0, horizontalSpacing, verticalSpacing)
    return view
  end

  -- The linear view of a box's own scrollable children.
  local children = CreateFromMixins(base)
  ScrollBoxLinearViewMixin = children
  function children:HasBiaxalLayout() return true end
  function children:ReparentScrollChildren(...)
    local target = self:GetScrollTarget()
    for i = 1, select("#", ...) do
      local frame = select(i, ...)
      if type(frame) == "table" and frame.scrollable then
        frame:SetParent(target)
        self.frames[#self.frames + 1] = frame
      end
    end
  end
  function children:RecalculateExtent(box)
    local sum = 0
    for _, frame in ipairs(self.frames) do sum = sum + frame:GetHeight() end
    self.extent = sum + math.max(0, #self.frames - 1) * self:GetSpacing() + topPadding(self) + bottomPadding(self)
  end
  function children:GetPanExtent()
    if self.panExtent == nil then
      local first = self.frames[1]
      if first == nil then return 0 end
      self.panExtent = first:GetHeight()
    end
    local pan = self.panExtent + self:GetSpacing()
    if self.maxPanExtent ~= nil then pan = math.min(pan, self.maxPanExtent) end
    return pan
  end
  function children:GetDataScrollOffset() return topPadding(self) end
  function children:Layout() stackFrames(self, self.frames) end
  function children:Flush() end
  function CreateScrollBoxLinearView(top, bottom, left, right, spacing)
    local view = CreateFromMixins(children)
    view.frames = {}
    view.extent = 0
    view.padding = padding(top, bottom, left, right, spacing)
    return view
  end
end
