-- Section 12: data providers, the ordered collections that fill scrolling
-- lists: the flat provider, tree nodes and the tree provider. Each is a
-- callback registry that announces insertions, removals, sorts and size
-- changes to the list views listening to it.
do
  local events = { OnSizeChanged = "OnSizeChanged", OnInsert = "OnInsert", OnRemove = "OnRemove", OnSort = "OnSort" }

  local flat = CreateFromMixins(CallbackRegistryMixin)
  DataProviderMixin = flat
  flat.Event = events

  local function enumerate(list, indexBegin, indexEnd)
    local index = (tonumber(indexBegin) or 1) - 1
    local last = tonumber(indexEnd) or #list
    return function()
      index = index + 1
      if index > last then return nil end
      local element = list[index]
      if element == nil then return nil end
      return index, element
    end
  end

  function flat:Init(tbl)
    self.collection = {}
    if tbl then self:InsertTable(tbl) end
  end
  function flat:GetSize() return #self.collection end
  function flat:IsEmpty() return #self.collection == 0 end
  function flat:GetCollection() return self.collection end
  function flat:Enumerate(indexBegin, indexEnd) return enumerate(self.collection, indexBegin, indexEnd) end
  function flat:EnumerateEntireRange() return self:Enumerate() end
  function flat:ForEach(fn)
    for _, element in ipairs(self.collection) do fn(element) end
  end
  function flat:Find(index) return self.collection[index] end
  function flat:FindIndex(elementData)
    for index, element in ipairs(self.collection) do
      if rawequal(element, elementData) then return index end
    end
    return nil
  end
  function flat:FindByPredicate(pred)
    for index, element in ipairs(self.collection) do
      if pred(element) then return index, element end
    end
  end
  function flat:FindElementDataByPredicate(pred)
    local _, element = self:FindByPredicate(pred)
    return element
  end
  function flat:FindIndexByPredicate(pred)
    local index = self:FindByPredicate(pred)
    return index
  end
  function flat:ContainsByPredicate(pred) return self:FindByPredicate(pred) ~= nil end

  local function append(self, list, count)
    if count == 0 then return end
    local hasSort = self.sortComparator ~= nil
    local collection = self.collection
    for i = 1, count do
      collection[#collection + 1] = list[i]
      self:TriggerEvent(events.OnInsert, #collection, list[i], hasSort)
    end
    if hasSort then self:Sort() end
    self:TriggerEvent(events.OnSizeChanged, hasSort)
  end
  function flat:Insert(...)
    append(self, { ... }, select("#", ...))
  end
  function flat:InsertTable(tbl) append(self, tbl, #tbl) end
  function flat:InsertAtIndex(elementData, index)
    table.insert(self.collection, index, elementData)
    self:TriggerEvent(events.OnInsert, index, elementData, false)
    self:TriggerEvent(events.OnSizeChanged, false)
  end
  function flat:RemoveIndex(index)
    local element = self.collection[index]
    if element == nil then return nil end
    table.remove(self.collection, index)
    self:TriggerEvent(events.OnRemove, element, index)
    self:TriggerEvent(events.OnSizeChanged, false)
    return element
  end
  function flat:RemoveByPredicate(pred)
    local removed = 0
    local collection = self.collection
    for index = #collection, 1, -1 do
      local element = collection[index]
      if pred(element) then
        table.remove(collection, index)
        removed = removed + 1
        self:TriggerEvent(events.OnRemove, element, index)
      end
    end
    if removed > 0 then self:TriggerEvent(events.OnSizeChanged, false) end
    return removed
  end
  function flat:Remove(...)
    local targets = { ... }
    local count = select("#", ...)
    return self:RemoveByPredicate(function(element)
      for i = 1, count do
        if rawequal(element, targets[i]) then return true end
      end
      return false
    end)
  end
  function flat:Flush()
    local had = #self.collection > 0
    self.collection = {}
    if had then self:TriggerEvent(events.OnSizeChanged, false) end
  end
  function flat:SetSortComparator(comparator, skipSort)
    self.sortComparator = comparator
    if not skipSort then self:Sort() end
  end
  function flat:ClearSortComparator() self.sortComparator = nil end
  function flat:HasSortComparator() return self.sortComparator ~= nil end
  function flat:Sort()
    if not self.sortComparator then return end
    table.sort(self.collection, self.sortComparator)
    self:TriggerEvent(events.OnSort)
  end

  function CreateDataProvider(tbl)
    return CreateAndInitFromMixin(DataProviderMixin, tbl)
  end
  function CreateIndexRangeDataProvider(size)
    local list = {}
    local n = tonumber(size)
    if n then
      for i = 1, math.floor(n) do list[i] = i end
    end
    return CreateDataProvider(list)
  end

  -- Tree nodes notify their provider of every change.
  local node = {}
  TreeNodeMixin = node
  local function notify(self)
    local provider = self.provider
    if type(provider) == "table" and type(provider.TriggerEvent) == "function" then
      provider:TriggerEvent(events.OnSizeChanged, false)
    end
  end
  function node:Init(parent, data, provider)
    self.parent, self.data, self.provider = parent, data, provider
    self.nodes = {}
    self.collapsed = false
  end
  function node:GetData() return self.data end
  function node:GetParent() return self.parent end
  function node:GetNodes() return self.nodes end
  function node:GetSize() return #self.nodes end
  function node:GetDepth()
    local depth, parent = 0, self.parent
    while parent ~= nil and depth < 1000 do
      depth = depth + 1
      parent = parent.parent
    end
    return depth
  end
  function node:Insert(data)
    local child = CreateAndInitFromMixin(TreeNodeMixin, self, data, self.provider)
    self.nodes[#self.nodes + 1] = child
    notify(self)
    return child
  end
  function node:Remove(child)
    for i, candidate in ipairs(self.nodes) do
      if candidate == child then
        table.remove(self.nodes, i)
        notify(self)
        return child
      end
    end
  end
  function node:Flush()
    self.nodes = {}
    notify(self)
  end
  function node:SetCollapsed(collapsed)
    collapsed = collapsed and true or false
    if collapsed == self.collapsed then return end
    self.collapsed = collapsed
    notify(self)
  end
  function node:IsCollapsed() return self.collapsed end
  function node:ToggleCollapsed()
    self:SetCollapsed(not self.collapsed)
    return self.collapsed
  end

  local tree = CreateFromMixins(CallbackRegistryMixin)
  TreeDataProviderMixin = tree
  tree.Event = events
  function tree:Init()
    self.node = CreateAndInitFromMixin(TreeNodeMixin, nil, nil, self)
  end
  function tree:GetRootNode() return self.node end
  function tree:Insert(data) return self.node:Insert(data) end
  function tree:Remove(child)
    local parent = type(child) == "table" and child.parent or nil
    if parent then return parent:Remove(child) end
  end
  function tree:Flush() self.node:Flush() end
  function tree:IsEmpty() return #self.node.nodes == 0 end
  function tree:GetFlattened(excludeCollapsed)
    local list = {}
    local function walk(parent, depth)
      if depth > 200 then return end
      for _, child in ipairs(parent.nodes) do
        list[#list + 1] = child
        if not (excludeCollapsed == true and child.collapsed) then walk(child, depth + 1) end
      end
    end
    walk(self.node, 1)
    return list
  end
  function tree:GetSize(excludeCollapsed) return #self:GetFlattened(excludeCollapsed) end
  function tree:Find(index, excludeCollapsed) return self:GetFlattened(excludeCollapsed)[index] end
  function tree:Enumerate(indexBegin, indexEnd, excludeCollapsed)
    return enumerate(self:GetFlattened(excludeCollapsed), indexBegin, indexEnd)
  end
  function tree:ForEach(fn, excludeCollapsed)
    for _, child in ipairs(self:GetFlattened(excludeCollapsed)) do fn(child) end
  end
  function CreateTreeDataProvider()
    return CreateAndInitFromMixin(TreeDataProviderMixin)
  end
end
