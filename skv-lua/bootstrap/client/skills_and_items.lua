-- Client UI services: the Forever client's skills tab over a recorded
-- character's skill lines, and the item, auction, binding and aura answers
-- that only some clients document.
do
  local ui = __SKV_CLIENT_UI
  local callHost, warn = ui.callHost, ui.warn

  -- The skills tab. The record holds the rows as the character last saw
  -- them; collapsing and expanding is kept here per skill line, and once a
  -- header changed the recorded answers give way to the rows below.
  local skills = { collapsed = {}, changed = false, stubs = {} }
  function __SKV_SkillHeadersChanged() return skills.changed end

  local function stubAnswer(name, ...)
    local stub = skills.stubs[name]
    if not stub then
      stub = __SKV_MakeAutoStub("C_SkillInfo", name)
      skills.stubs[name] = stub
    end
    return stub(...)
  end

  -- The recorded rows in order, or nil unless the record holds the count
  -- and every row (keyed by the row index as text).
  local function recordedRows()
    local calls = __SKV_WORLD_STATE.characterCalls
    if type(calls) ~= "table" then return nil end
    local counts, infos = calls["C_SkillInfo.GetNumSkillLines"], calls["C_SkillInfo.GetSkillLineInfo"]
    local count = type(counts) == "table" and type(counts[""]) == "table" and counts[""][1] or nil
    if not ui.isWhole(count) or count < 0 or type(infos) ~= "table" then return nil end
    local rows = {}
    for i = 1, count do
      local packed = infos[tostring(i)]
      if type(packed) ~= "table" or type(packed[1]) ~= "table" then return nil end
      rows[i] = packed[1]
    end
    return rows
  end
  local function skillLineOf(row)
    if row.skillID ~= nil then return row.skillID end
    return row.skillName
  end
  -- Headers are not nested: a collapsed header hides the rows up to the next.
  local function visibleRows(rows)
    local visible, hiding = {}, false
    for _, row in ipairs(rows) do
      if row.isHeader then
        local collapsed = skills.collapsed[skillLineOf(row)]
        if collapsed == nil then collapsed = row.isCollapsed == true end
        visible[#visible + 1] = { row = row, collapsed = collapsed }
        hiding = collapsed
      elseif not hiding then
        visible[#visible + 1] = { row = row }
      end
    end
    return visible
  end
  local function setHeader(api, collapse, index)
    local rows = recordedRows()
    if not rows then return stubAnswer(api, index) end
    local entry = visibleRows(rows)[index]
    if not entry or not entry.row.isHeader then
      warn("C_SkillInfo." .. api, "nothing (not a header)", index)
      return
    end
    if not collapse and entry.row.isCollapsed == true then
      warn("C_SkillInfo." .. api,
        "expanded with no skills (the record has the header collapsed, so its skills weren't recorded)", index)
    end
    skills.collapsed[skillLineOf(entry.row)] = collapse
    skills.changed = true
    __SKV_FireEvent("SKILL_LINES_CHANGED")
  end

  local rows = {
    { "C_SkillInfo.GetNumSkillLines", fn = function(...)
      local recorded = recordedRows()
      if not recorded then return stubAnswer("GetNumSkillLines", ...) end
      return #visibleRows(recorded)
    end },
    { "C_SkillInfo.GetSkillLineInfo", fn = function(index, ...)
      local recorded = recordedRows()
      if not recorded then return stubAnswer("GetSkillLineInfo", index, ...) end
      local entry = visibleRows(recorded)[index]
      if not entry then return nil end
      local copy = ui.deepCopy(entry.row)
      if copy.isHeader then copy.isCollapsed = entry.collapsed end
      return copy
    end },
    { "C_SkillInfo.ExpandSkillHeader", fn = function(index) return setHeader("ExpandSkillHeader", false, index) end },
    { "C_SkillInfo.CollapseSkillHeader", fn = function(index) return setHeader("CollapseSkillHeader", true, index) end },

    -- Items and their account binding.
    { "C_Item.IsBoundToAccountUntilEquip", fn = function(location)
      local record
      if C_Item.DoesItemExist(location) then record = __SKV_KnownItem(C_Item.GetItemID(location)) end
      local bindType = type(record) == "table" and record.bindType or nil
      if bindType == nil then
        warn("C_Item.IsBoundToAccountUntilEquip", "false (SKV doesn't know this item)", location)
        return false
      end
      if bindType == __SKV_EnumValue("ItemBind", "ToBnetAccountUntilEquipped", nil) then return true end
      if bindType == __SKV_EnumValue("ItemBind", "OnEquip", nil) then
        warn("C_Item.IsBoundToAccountUntilEquip", "false (its account flag isn't read)", location)
      end
      return false
    end },
    { "C_AuctionHouse.GetItemKeySampleLink", fn = function(itemKey)
      if type(itemKey) ~= "table" or C_AuctionHouse.GetItemKeyInfo(itemKey) == nil then return nil end
      local function set(value) return (tonumber(value) or 0) ~= 0 end
      if set(itemKey.itemLevel) or set(itemKey.itemSuffix) or set(itemKey.battlePetSpeciesID) then
        warn("C_AuctionHouse.GetItemKeySampleLink", "the item's plain link (the key's level, suffix, or pet isn't in it)",
          itemKey)
      end
      return (select(2, C_Item.GetItemInfo(itemKey.itemID)))
    end },
    -- The global this replaces is protected, so insecure callers are refused.
    { "C_Spell.CancelItemTempEnchantment",
      fn = __SKV_ProtectedCall("C_Spell.CancelItemTempEnchantment", function() end) },
    { "UnitHasEffectivelyTankAura", fn = function(unit)
      if unit == nil then unit = "player" end
      local kind = __SKV_UnitKind(unit)
      local world = __SKV_WORLD_STATE
      local auras = (kind == "player" and world.playerAuras) or (kind == "target" and world.targetAuras) or nil
      if type(auras) == "table" and next(auras) ~= nil then
        warn("UnitHasEffectivelyTankAura", "false (which auras make a tank isn't in the install)", unit)
      end
      return false
    end },
    { "C_KeyBindings.GetCustomBindingType", fn = function(index)
      local command = GetBinding(index)
      if type(command) ~= "string" then return nil end
      local kind = callHost("__host_custom_binding_type", command)
      if type(kind) ~= "string" then return nil end
      return __SKV_EnumValue("CustomBindingType", kind, nil)
    end },
  }
  for _, row in ipairs(rows) do row.when = "documented" end
  ui.defineRows(rows)
end
