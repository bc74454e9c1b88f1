-- Section 3, table helpers: the globals of the client's table utilities that
-- every addon may use at load. The install's own utility file replaces them
-- when it loads; without it these are what addons get.
do
  -- Copies the values that are tables as well, unless `shallow`. A table met
  -- twice is copied once, so a table that holds itself can't recurse forever.
  function CopyTable(settings, shallow)
    local copies = {}
    local function copy(source)
      local result = {}
      copies[source] = result
      for k, v in pairs(source) do
        if type(v) == "table" and not shallow then
          result[k] = copies[v] or copy(v)
        else
          result[k] = v
        end
      end
      return result
    end
    return copy(settings)
  end

  function tInvert(tbl)
    local inverted = {}
    for k, v in pairs(tbl) do inverted[v] = k end
    return inverted
  end

  function tIndexOf(tbl, item)
    for i = 1, #tbl do
      if tbl[i] == item then return i end
    end
  end

  -- Removes every element of the list equal to `item`, keeping the order.
  function tDeleteItem(tbl, item)
    return table.removevalue(tbl, item)
  end

  function tInsertUnique(tbl, item)
    if not tContains(tbl, item) then table.insert(tbl, item) end
  end

  function tAppendAll(tbl, addedArray)
    for i = 1, #addedArray do table.insert(tbl, addedArray[i]) end
  end

  function tUnorderedRemove(tbl, index)
    return table.removeunordered(tbl, index)
  end

  -- A new table of the entries `predicate` keeps; a list stays a list.
  function tFilter(tbl, predicate, isIndexTable)
    local kept = {}
    for k, v in pairs(tbl) do
      if predicate(v) then
        if isIndexTable then kept[#kept + 1] = v else kept[k] = v end
      end
    end
    return kept
  end

  -- Equal values, or tables whose entries compare equal down to `depth`
  -- levels of nested tables (default 1).
  function tCompare(lhs, rhs, depth)
    depth = depth or 1
    if type(lhs) ~= "table" or type(rhs) ~= "table" then return lhs == rhs end
    for k, v in pairs(lhs) do
      local other = rhs[k]
      if type(v) == "table" and type(other) == "table" and depth > 1 then
        if not tCompare(v, other, depth - 1) then return false end
      elseif v ~= other then
        return false
      end
    end
    for k in pairs(rhs) do
      if lhs[k] == nil then return false end
    end
    return true
  end

  function MergeTable(destination, source)
    for k, v in pairs(source) do destination[k] = v end
    return destination
  end

  function CountTable(tbl)
    return table.count(tbl)
  end

  function TableIsEmpty(tbl)
    return next(tbl) == nil
  end
  function TableHasAnyEntries(tbl)
    return next(tbl) ~= nil
  end

  function SafePack(...)
    return { n = select("#", ...), ... }
  end
  function SafeUnpack(tbl)
    return unpack(tbl, 1, tbl.n or #tbl)
  end

  function GetKeysArray(tbl)
    return table.keys(tbl)
  end
  function GetValuesArray(tbl)
    return table.values(tbl)
  end

  function CopyValuesAsKeys(tbl)
    local keys = {}
    for _, v in pairs(tbl) do keys[v] = true end
    return keys
  end

  function GetOrCreateTableEntry(tbl, key, defaultValue)
    local value = tbl[key]
    if value == nil then
      value = defaultValue
      if value == nil then value = {} end
      tbl[key] = value
    end
    return value
  end

  function SwapTableEntries(tbl, key1, key2)
    tbl[key1], tbl[key2] = tbl[key2], tbl[key1]
  end

  function GetRandomArrayEntry(tbl)
    if #tbl == 0 then return nil end
    return tbl[math.random(#tbl)]
  end

  function ContainsIf(tbl, predicate)
    for _, v in pairs(tbl) do
      if predicate(v) then return true end
    end
    return false
  end
  function FindInTableIf(tbl, predicate)
    for k, v in pairs(tbl) do
      if predicate(v) then return k, v end
    end
  end
  function FindValueInTableIf(tbl, predicate)
    for _, v in pairs(tbl) do
      if predicate(v) then return v end
    end
  end

  -- Iterates a list from its last element to its first.
  function ipairs_reverse(tbl)
    return function(t, i)
      i = i - 1
      if i > 0 then return i, t[i] end
    end, tbl, #tbl + 1
  end

  -- Iterates the list elements from minIndex (default 1) to maxIndex
  -- (default the length).
  function CreateTableEnumerator(tbl, minIndex, maxIndex)
    minIndex, maxIndex = minIndex or 1, maxIndex or #tbl
    return function(t, i)
      i = i + 1
      if i <= maxIndex then
        local value = t[i]
        if value ~= nil then return i, value end
      end
    end, tbl, minIndex - 1
  end
end
