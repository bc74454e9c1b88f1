-- Auras, spells and tooltip data. Auras are the ones typed into the world
-- for the player and the target; spells come from the install, and a spell
-- it lacks is known only as one of the typed auras.
do
  local QUESTION_MARK = 134400
  local noisy, argumentsText, catalogId = __SKV_WORLD.noisyAnswer, __SKV_WORLD.argumentsText, __SKV_WORLD.catalogId

  local warn = __SKV_WORLD.reportAnswer
  local namespace, enumValue = __SKV_WORLD.namespace, __SKV_EnumValue

  -- Only the player and the target carry auras.
  local function aurasOf(unit)
    local kind = __SKV_UnitKind(unit)
    local world = __SKV_WORLD_STATE
    local list
    if kind == "player" then list = world.playerAuras elseif kind == "target" then list = world.targetAuras end
    if type(list) ~= "table" then return nil end
    return list
  end

  C_UnitAuras = namespace("C_UnitAuras")
  function C_UnitAuras.GetAuraDataByIndex(unit, index)
    local list = aurasOf(unit)
    return list and list[tonumber(index)] or nil
  end
  function C_UnitAuras.GetAuraDataBySlot(unit, slot)
    local list = aurasOf(unit)
    return list and list[tonumber(slot)] or nil
  end
  C_UnitAuras.GetAuraDataByAuraInstanceID = C_UnitAuras.GetAuraDataBySlot

  -- A typed aura says only whether it helps or harms: any other filter word
  -- asks something it cannot answer.
  function C_UnitAuras.GetAuraSlots(unit, filter, maxSlots, continuationToken)
    local harmful, others = false, {}
    for word in string.gmatch(string.upper(tostring(filter or "HELPFUL")), "[%w_]+") do
      if word == "HARMFUL" then
        harmful = true
      elseif word ~= "HELPFUL" then
        others[#others + 1] = word
      end
    end
    local slots = {}
    for slot, aura in ipairs(aurasOf(unit) or {}) do
      local helpful = type(aura) == "table" and aura.isHelpful and true or false
      if helpful ~= harmful then slots[#slots + 1] = slot end
    end
    if #slots > 0 and #others > 0 then
      warn("C_UnitAuras.GetAuraSlots", argumentsText(unit, filter),
        "no slots (a typed aura doesn't say " .. table.concat(others, ", ") .. ")")
      return nil
    end
    -- The continuation token is the last slot a call returned; the next call
    -- goes on after it.
    local after = tonumber(continuationToken) or 0
    local limit = tonumber(maxSlots)
    local answer, remaining = {}, false
    for _, slot in ipairs(slots) do
      if slot > after then
        if limit and #answer >= limit then
          remaining = true
          break
        end
        answer[#answer + 1] = slot
      end
    end
    local token = nil
    if remaining then token = answer[#answer] or after end
    return token, unpack(answer)
  end

  local function none() return nil end
  C_UnitAuras.GetAuraCasterGUID, C_UnitAuras.GetRefreshCarryOverDuration = none, none

  __SKV_PRIVATE_AURA_ANCHORS = {}
  local nextAnchorId = 0
  function C_UnitAuras.AddPrivateAuraAnchor(args)
    nextAnchorId = nextAnchorId + 1
    __SKV_PRIVATE_AURA_ANCHORS[nextAnchorId] = args
    return nextAnchorId
  end
  function C_UnitAuras.RemovePrivateAuraAnchor(id)
    if id ~= nil then __SKV_PRIVATE_AURA_ANCHORS[id] = nil end
  end
  function C_UnitAuras.SetPrivateWarningTextAnchor(parent, anchor)
    __SKV_PRIVATE_WARNING_ANCHOR = { parent = parent, anchor = anchor }
  end
  function C_UnitAuras.ClearBlockedAuras() end
  function C_UnitAuras.SwitchAuraDataProvider()
    __SKV_FireEvent("AURA_DATA_PROVIDER_SWITCH", false)
  end
  function C_UnitAuras.ResetAuraDataProvider()
    __SKV_FireEvent("AURA_DATA_PROVIDER_SWITCH", true)
  end
  function C_UnitAuras.WantsAlteredForm(unit)
    local _, race = UnitRace(unit)
    if race ~= nil and race ~= "Worgen" and race ~= "Dracthyr" then return false end
    return noisy("C_UnitAuras.WantsAlteredForm", argumentsText(unit), false,
      "the player's choice; the companion addon records it")
  end

  -- Spells: the install's first, then the typed auras (player, then target).
  local function findSpell(spell)
    local id = tonumber(spell)
    if id ~= nil then
      local catalog = catalogId(id)
      local record = catalog and __host_spell_info(catalog)
      if record then return record end
    end
    local world = __SKV_WORLD_STATE
    for _, list in ipairs({ world.playerAuras or {}, world.targetAuras or {} }) do
      for _, aura in ipairs(list) do
        if type(aura) == "table" then
          local matches
          if id ~= nil then matches = aura.spellId == id else matches = spell ~= nil and aura.name == spell end
          if matches then return { name = aura.name, spellID = aura.spellId } end
        end
      end
    end
    return nil
  end
  local function spellNamesLoaded()
    return __host_has_spell_names() == true
  end

  C_Spell = namespace("C_Spell")
  function C_Spell.GetSpellInfo(spell)
    local record = findSpell(spell)
    if not record then return nil end
    local gaps = {}
    local icon = record.icon
    if icon == nil or icon == 0 then
      icon = QUESTION_MARK
      gaps[#gaps + 1] = "no icon in the install: the question mark"
    end
    local castTime = record.castTime
    if castTime == nil then
      castTime = 0
      gaps[#gaps + 1] = "no cast time in the install: 0"
    end
    local minRange, maxRange
    if record.enemyMaxRange == nil then
      minRange, maxRange = 0, 0
      gaps[#gaps + 1] = "no range in the install: 0"
    else
      minRange, maxRange = record.enemyMinRange or 0, record.enemyMaxRange
      if record.enemyMinRange ~= record.friendlyMinRange or record.enemyMaxRange ~= record.friendlyMaxRange then
        gaps[#gaps + 1] = "its enemy and friendly ranges differ: the enemy one"
      end
    end
    if #gaps > 0 then
      warn("C_Spell.GetSpellInfo", argumentsText(spell), "the spell's info (" .. table.concat(gaps, "; ") .. ")")
    end
    return {
      name = record.name,
      iconID = icon,
      originalIconID = icon,
      castTime = castTime,
      minRange = minRange,
      maxRange = maxRange,
      spellID = record.spellID,
    }
  end
  function C_Spell.GetSpellName(spell)
    local record = findSpell(spell)
    return record and record.name or nil
  end
  function C_Spell.GetSpellTexture(spell)
    local record = findSpell(spell)
    if not record then return nil end
    local icon = record.icon
    if icon == nil or icon == 0 then
      noisy("C_Spell.GetSpellTexture", argumentsText(spell), QUESTION_MARK, "no icon in the install: the question mark")
      return QUESTION_MARK, QUESTION_MARK
    end
    return icon, icon
  end
  function C_Spell.DoesSpellExist(spell)
    return findSpell(spell) ~= nil
  end
  function C_Spell.GetSpellCooldown()
    return { startTime = 0, duration = 0, isEnabled = true, modRate = 1.0 }
  end
  function C_Spell.GetSpellLossOfControlCooldownInfo(spell)
    if findSpell(spell) then
      return { startTime = 0, duration = 0, modRate = 1.0, isActive = false, shouldReplaceNormalCooldown = false }
    end
    if not spellNamesLoaded() then
      warn("C_Spell.GetSpellLossOfControlCooldownInfo", argumentsText(spell),
        "nil (without the install's spell names SKV can't tell whether the spell exists)")
    end
    return nil
  end
  function C_Spell.IsSpellDataCached(spell)
    if findSpell(spell) then return true end
    if not spellNamesLoaded() then
      warn("C_Spell.IsSpellDataCached", argumentsText(spell), "false (the install's spell names aren't loaded)")
    end
    return false
  end
  function C_Spell.RequestLoadSpellData(spell)
    local record = findSpell(spell)
    local id = record and record.spellID or tonumber(spell)
    if not record and not spellNamesLoaded() then
      warn("C_Spell.RequestLoadSpellData", argumentsText(spell),
        "nothing (the install's spell names aren't loaded, so no SPELL_DATA_LOAD_RESULT)")
      return
    end
    if id == nil then
      warn("C_Spell.RequestLoadSpellData", argumentsText(spell),
        "nothing (no spell SKV knows has that name, so there's no ID to answer with)")
      return
    end
    local known = record ~= nil
    __SKV_API.fireNextTick("SPELL_DATA_LOAD_RESULT", id, known)
  end
  local function no() return false end
  C_Spell.TargetSpellChecksItemCondition, C_Spell.TargetSpellIsEnchanting = no, no
  C_Spell.TargetSpellJumpsUpgradeTrack, C_Spell.TargetSpellReplacesBonusTree = no, no

  -- Tooltip data: only the name line of an item or a spell is simulated.
  local function color(r, g, b)
    local create = rawget(_G, "CreateColor")
    if type(create) == "function" then return create(r, g, b) end
    return { r = r, g = g, b = b }
  end
  local function tooltipData(kind, id, lineKind, text, lineColor, hyperlink)
    return {
      type = enumValue("TooltipDataType", kind),
      id = id,
      hyperlink = hyperlink,
      lines = { { type = enumValue("TooltipDataLineType", lineKind), leftText = text, leftColor = lineColor } },
    }
  end

  local function itemTooltip(api, argument)
    local item = __SKV_KnownItem(argument)
    if not item or item.name == nil then
      warn(api, argumentsText(argument), "nil (SKV doesn't know the item)")
      return nil
    end
    local hex = __SKV_WORLD.qualityHex(item.quality or 1)
    local r, g, b = tonumber(string.sub(hex, 1, 2), 16) / 255, tonumber(string.sub(hex, 3, 4), 16) / 255, tonumber(string.sub(hex, 5, 6), 16) / 255
    local id = item.id or item.itemID or tonumber(string.match(tostring(argument), "%d+"))
    warn(api, argumentsText(argument), "the item's name line only (its other lines aren't simulated)")
    return tooltipData("Item", id, "ItemName", item.name, color(r, g, b), item.link)
  end
  local function spellTooltip(api, argument, spell)
    local id = catalogId(spell)
    local name = id and __host_spell_name(id)
    if name == nil then name = C_Spell.GetSpellName(spell) end
    if name == nil then
      warn(api, argumentsText(argument), "nil (the install has no spell " .. tostring(spell) .. ")")
      return nil
    end
    warn(api, argumentsText(argument),
      "the spell's name line only (descriptions, costs, and cast times aren't simulated)")
    return tooltipData("Spell", tonumber(spell), "SpellName", name, color(1, 1, 1))
  end

  -- The kind of tooltip data each of the documented getters answers,
  -- named as in TooltipDataType. A getter whose kind depends on what it
  -- points at (an action slot, the thing under the cursor) has none until
  -- the world holds something there, which it never does.
  local tooltipKinds = {}
  local function kindOf(kind, getters)
    for getter in string.gmatch(getters, "%S+") do tooltipKinds[getter] = kind end
  end
  kindOf("Item", "GetArtifactItem GetBagItem GetBagItemChild GetBuybackItem GetExistingSocketGem GetGuildBankItem "
    .. "GetHeirloomByItemID GetInboxItem GetInventoryItem GetInventoryItemByID GetItemByGUID GetItemByID "
    .. "GetItemByItemModifiedAppearanceID GetItemInteractionItem GetItemKey GetLFGDungeonReward "
    .. "GetLFGDungeonShortageReward GetLootItem GetLootRollItem GetMerchantCostItem GetMerchantItem GetOwnedItemByID "
    .. "GetQuestItem GetQuestLogItem GetQuestLogSpecialItem GetRecipeReagentItem GetRecipeResultItem "
    .. "GetRecipeResultItemForOrder GetRuneforgeResultItem GetSendMailItem GetSlottedKeystone GetSocketGem "
    .. "GetSocketedItem GetSocketedRelic GetTradePlayerItem GetTradeTargetItem GetTransmogrifyItem GetUpgradeItem "
    .. "GetVoidDepositItem GetVoidItem GetVoidWithdrawalItem GetWeeklyReward GetWorldLootObject")
  kindOf("Currency", "GetBackpackToken GetCurrencyByID GetCurrencyToken GetLootCurrency GetQuestCurrency "
    .. "GetQuestLogCurrency")
  kindOf("Spell", "GetArtifactPowerByID GetAzeritePower GetConduit GetPossession GetPvpTalent GetShapeshift "
    .. "GetSpellBookItem GetSpellByID GetTalent GetTraitEntry GetTrainerService")
  kindOf("UnitAura", "GetUnitAura GetUnitBuff GetUnitBuffByAuraInstanceID GetUnitDebuff GetUnitDebuffByAuraInstanceID")
  kindOf("AzeriteEssence", "GetAzeriteEssence GetAzeriteEssenceSlot")
  for kind, getter in pairs({ Achievement = "GetAchievementByID", CompanionPet = "GetCompanionPet",
    EnhancedConduit = "GetEnhancedConduit", EquipmentSet = "GetEquipmentSet",
    InstanceLock = "GetInstanceLockEncountersComplete", PvPBrawl = "GetPvpBrawl", RecipeRankInfo = "GetRecipeRankInfo",
    Totem = "GetTotem", Toy = "GetToyByItemID", Unit = "GetUnit", MinimapMouseover = "GetMinimapMouseover",
    Mount = "GetMountBySpellID", PetAction = "GetPetAction", QuestPartyProgress = "GetQuestPartyProgress" }) do
    tooltipKinds[getter] = kind
  end
  -- The answer of a getter the world has nothing for, as the documented
  -- stubs give it: tooltip data, which the documentation says is never
  -- nil, of the getter's kind and without lines. Blizzard's tooltip code
  -- and addons walk its lines.
  function __SKV_WORLD.emptyTooltipData(getter)
    local kind = tooltipKinds[getter]
    local value = kind and enumValue("TooltipDataType", kind)
    if type(value) == "number" then return "{ type = " .. value .. ", lines = {} }" end
    return "{ lines = {} }"
  end

  C_TooltipInfo = namespace("C_TooltipInfo")
  function C_TooltipInfo.GetItemByID(itemID)
    return itemTooltip("C_TooltipInfo.GetItemByID", itemID)
  end
  function C_TooltipInfo.GetSpellByID(spellID)
    return spellTooltip("C_TooltipInfo.GetSpellByID", spellID, spellID)
  end
  function C_TooltipInfo.GetHyperlink(link)
    local text = tostring(link)
    local kind, id = string.match(text, "|H(%a+):(%d+)")
    if not kind then kind, id = string.match(text, "^(%a+):(%d+)") end
    if kind == "item" then return itemTooltip("C_TooltipInfo.GetHyperlink", link) end
    if kind == "spell" then return spellTooltip("C_TooltipInfo.GetHyperlink", link, id) end
    warn("C_TooltipInfo.GetHyperlink", argumentsText(link),
      "nil (SKV has no tooltip for " .. (kind or "this kind of") .. " links)")
    return nil
  end
end
