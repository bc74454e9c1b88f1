-- Section 12: tooltips. A tooltip keeps its lines as plain records on its
-- frame table; the game screen reads them and draws the tooltip itself. The
-- lines are also written into the global font strings that the game's code
-- reads (GameTooltipTextLeft1 and so on).
do
  RETRIEVING_ITEM_INFO = "Retrieving item information"
  RETRIEVING_SPELL_INFO = "Retrieving spell information"

  local function text(value)
    if value == nil then return "" end
    return tostring(value)
  end
  local function part(value, default)
    return tonumber(value) or default
  end
  local function line(left, lr, lg, lb, right, rr, rg, rb)
    return { left = text(left), right = right, lr = part(lr, 1.0), lg = part(lg, 0.82), lb = part(lb, 0.0),
      rr = part(rr, 1.0), rg = part(rg, 1.0), rb = part(rb, 1.0) }
  end

  -- Mirrors the lines into the tooltip's named font strings.
  local function writeLineStrings(tooltip)
    local name = rawget(tooltip, "_name")
    local prefix = (type(name) == "string" and name ~= "") and name or "GameTooltip"
    for i, record in ipairs(tooltip._ttLines) do
      for side, value in pairs({ Left = record.left, Right = record.right or "" }) do
        local globalName = prefix .. "Text" .. side .. i
        local fontString = rawget(_G, globalName)
        if type(fontString) ~= "table" then fontString = tooltip:CreateFontString(globalName) end
        fontString:SetText(value)
      end
    end
  end

  local methods = {}
  function methods:SetOwner(owner, anchorType)
    self._owner = owner
    self._anchorType = tostring(anchorType or "ANCHOR_RIGHT")
    self._ttLines = {}
    changedFrames[self] = true
  end
  function methods:GetOwner() return self._owner end
  function methods:IsOwned(frame) return self._owner == frame and self._shown == true end
  function methods:ClearLines()
    self._ttLines = {}
    changedFrames[self] = true
  end
  function methods:SetText(value, r, g, b)
    self._ttLines = { line(value, r, g, b) }
    changedFrames[self] = true
    writeLineStrings(self)
  end
  function methods:AddLine(value, r, g, b)
    local lines = self._ttLines
    lines[#lines + 1] = line(value, r, g, b)
    changedFrames[self] = true
    writeLineStrings(self)
  end
  function methods:AddDoubleLine(left, right, lr, lg, lb, rr, rg, rb)
    local lines = self._ttLines
    lines[#lines + 1] = line(left, lr, lg, lb, text(right), rr, rg, rb)
    changedFrames[self] = true
    writeLineStrings(self)
  end
  function methods:SetItemByID(itemID)
    local item = rawget(_G, "C_Item")
    local name, level
    if type(item) == "table" and type(item.GetItemInfo) == "function" then
      local results = { item.GetItemInfo(itemID) }
      name, level = results[1], results[4]
    end
    if name then
      self:SetText(name, 0.64, 0.21, 0.93)
      self:AddLine("Item Level " .. tostring(level), 1.0, 0.82, 0.0)
    else
      self:SetText(RETRIEVING_ITEM_INFO, 1.0, 0.1, 0.1)
    end
    self:Show()
  end
  function methods:SetSpellByID(spellID)
    local spell = rawget(_G, "C_Spell")
    local name = type(spell) == "table" and type(spell.GetSpellName) == "function" and spell.GetSpellName(spellID) or nil
    if name then
      self:SetText(name, 1.0, 1.0, 1.0)
    else
      self:SetText(RETRIEVING_SPELL_INFO, 1.0, 0.1, 0.1)
    end
    self:Show()
  end
  function methods:SetHyperlink(link)
    link = text(link)
    local item = string.match(link, "item:(%d+)")
    if item then return self:SetItemByID(tonumber(item)) end
    local spell = string.match(link, "spell:(%d+)")
    if spell then return self:SetSpellByID(tonumber(spell)) end
    self:SetText(link, 1.0, 0.82, 0.0)
    self:Show()
  end
  function methods:SetUnitAura(unit, index, filter)
    local auras = rawget(_G, "C_UnitAuras")
    if type(auras) ~= "table" or type(auras.GetAuraDataByIndex) ~= "function" then return end
    local aura = auras.GetAuraDataByIndex(unit or "player", tonumber(index) or 1, filter)
    if type(aura) == "table" then self:SetSpellByID(aura.spellId) end
  end
  -- The index-th of the unit's helpful (buff) or harmful (debuff) auras,
  -- and an aura by its instance ID.
  local function auraOfKind(unit, index, harmful)
    local auras = rawget(_G, "C_UnitAuras")
    if type(auras) ~= "table" or type(auras.GetAuraDataByIndex) ~= "function" then return nil end
    local wanted, seen = tonumber(index) or 1, 0
    for i = 1, 255 do
      local aura = auras.GetAuraDataByIndex(unit or "player", i)
      if type(aura) ~= "table" then return nil end
      if (aura.isHarmful == true) == harmful then
        seen = seen + 1
        if seen == wanted then return aura end
      end
    end
  end
  local function auraByInstanceID(unit, id)
    local auras = rawget(_G, "C_UnitAuras")
    if type(auras) ~= "table" or type(auras.GetAuraDataByAuraInstanceID) ~= "function" then return nil end
    return auras.GetAuraDataByAuraInstanceID(unit or "player", id)
  end
  local function showAura(tooltip, aura)
    if type(aura) == "table" then tooltip:SetSpellByID(aura.spellId) end
  end
  function methods:SetUnitBuff(unit, index) showAura(self, auraOfKind(unit, index, false)) end
  function methods:SetUnitDebuff(unit, index) showAura(self, auraOfKind(unit, index, true)) end
  function methods:SetUnitBuffByAuraInstanceID(unit, id) showAura(self, auraByInstanceID(unit, id)) end
  function methods:SetUnitDebuffByAuraInstanceID(unit, id) showAura(self, auraByInstanceID(unit, id)) end
  function methods:SetInventoryItem() return false end
  function methods:SetPadding(right, bottom, left, top)
    self._ttPadding = { tonumber(right) or 0, tonumber(bottom) or 0, tonumber(left) or 0, tonumber(top) or 0 }
    changedFrames[self] = true
  end
  function methods:GetPadding()
    local p = self._ttPadding or { 0, 0, 0, 0 }
    return p[1], p[2], p[3], p[4]
  end
  function methods:ClearPadding()
    self._ttPadding = nil
    changedFrames[self] = true
  end
  function methods:SetMinimumWidth(width, force)
    self._ttMinimumWidth, self._ttMinimumWidthForced = width, force
  end
  function methods:GetMinimumWidth() return self._ttMinimumWidth or 0, self._ttMinimumWidthForced end
  function methods:SetCustomLineSpacing(spacing) self._ttLineSpacing = tonumber(spacing) end
  function methods:GetCustomLineSpacing() return self._ttLineSpacing end
  function methods:GetNumLines() return #self._ttLines end
  methods.NumLines = methods.GetNumLines

  __SKV_WIDGET_TYPES.GameTooltip = {
    onCreate = function(tooltip)
      tooltip._shown = false
      __SKV_FRAME_SHOWN_MOVES.count = __SKV_FRAME_SHOWN_MOVES.count + 1
      tooltip._owner = nil
      tooltip._anchorType = "ANCHOR_RIGHT"
      tooltip._ttLines = {}
      changedFrames[tooltip] = true
      for name, fn in pairs(methods) do rawset(tooltip, name, fn) end
    end,
  }
  __SKV_TEMPLATES.GameTooltipTemplate = {}

  function __SKV_FRAME_MODEL.createDefaultTooltips()
    if __SKV_BLIZZARD_UI then return end
    for _, name in ipairs({ "GameTooltip", "ItemRefTooltip" }) do
      local tooltip = CreateFrame("GameTooltip", name, UIParent)
      tooltip:SetFrameStrata("TOOLTIP")
    end
  end
end
