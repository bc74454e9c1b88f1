-- Client UI services: spell flyouts from the install's tables. Which
-- flyouts and spells the character knows is the character's own and isn't
-- recorded, so nothing counts as known.
do
  local ui = __SKV_CLIENT_UI
  local callHost, warn = ui.callHost, ui.warn
  local NOT_KNOWN = "isKnown false (which flyouts and spells the character knows isn't recorded)"

  -- The install's flyout, or nil after warning what stood in for it.
  local function flyoutOf(api, flyoutID, ...)
    local flyout = type(flyoutID) == "number" and callHost("__host_spell_flyout", flyoutID) or nil
    if type(flyout) == "table" then return flyout end
    if flyout == false then
      warn(api, "the default (the install's SpellFlyout table isn't loaded)", flyoutID, ...)
    else
      warn(api, "the default (the install has no such flyout)", flyoutID, ...)
    end
    return nil
  end

  local function info(api, flyoutID)
    local flyout = flyoutOf(api, flyoutID)
    if not flyout then return "", "", 0, false end
    warn(api, NOT_KNOWN, flyoutID)
    local spells = type(flyout.spells) == "table" and flyout.spells or {}
    return flyout.name or "", flyout.description or "", #spells, false
  end

  local function slot(api, flyoutID, slotIndex)
    local flyout = flyoutOf(api, flyoutID, slotIndex)
    local spellID = flyout and type(flyout.spells) == "table" and flyout.spells[tonumber(slotIndex) or 0] or nil
    if spellID == nil then
      if flyout then warn(api, "the default (the flyout has no such slot)", flyoutID, slotIndex) end
      return 0, 0, false, nil
    end
    warn(api, NOT_KNOWN, flyoutID, slotIndex)
    local spell = callHost("__host_spell_info", spellID)
    return spellID, spellID, false, type(spell) == "table" and spell.name or nil
  end

  function GetFlyoutInfo(flyoutID) return info("GetFlyoutInfo", flyoutID) end
  function GetFlyoutSlotInfo(flyoutID, slotIndex)
    local spellID, override, known, name = slot("GetFlyoutSlotInfo", flyoutID, slotIndex)
    return spellID, override, known, name, nil
  end

  ui.defineRows({
    { "C_Flyout.GetFlyoutInfo", when = "documented", fn = function(flyoutID)
      local name, description, numSlots, isKnown = info("C_Flyout.GetFlyoutInfo", flyoutID)
      return { name = name, description = description, numSlots = numSlots, isKnown = isKnown }
    end },
    { "C_Flyout.GetFlyoutSlotInfo", when = "documented", fn = function(flyoutID, slotIndex)
      local spellID, override, known, name = slot("C_Flyout.GetFlyoutSlotInfo", flyoutID, slotIndex)
      return { spellID = spellID, overrideSpellID = override, name = name, isKnown = known }
    end },
    { "C_Flyout.FlyoutHasSpell", when = "documented", fn = function(flyoutID, spellID)
      local flyout = type(flyoutID) == "number" and callHost("__host_spell_flyout", flyoutID) or nil
      if type(flyout) ~= "table" then return false end
      for _, id in ipairs(type(flyout.spells) == "table" and flyout.spells or {}) do
        if id == spellID then return true end
      end
      return false
    end },
    { "C_Flyout.GetFlyoutTexture", when = "documented", fn = function(flyoutID)
      local flyout = type(flyoutID) == "number" and callHost("__host_spell_flyout", flyoutID) or nil
      if type(flyout) ~= "table" then return 0 end
      if flyout.icon == nil or flyout.icon == 0 then
        warn("C_Flyout.GetFlyoutTexture", "0 (the flyout's row names no icon)", flyoutID)
        return 0
      end
      return flyout.icon
    end },
  })
end
