-- The companion's window: buttons for what it records on demand and one
-- row per data type with its count, opened by /skvcompanion, the Addon
-- Compartment or its minimap button.
local addonName, ns = ...

local ACCENT = "|cff38bdf8"
local PREFIX = ns.PREFIX
local WIDTH, HEIGHT, BUTTON_HEIGHT, ROW_HEIGHT, DEFAULT_ANGLE = 340, 450, 22, 18, 200
local FOOTNOTE = "|cffff9933*|r Recorded this session and not saved yet. The game writes it at logout or /reload, "
  .. "and SKV reads it then."

local window, captureButton, achievementsButton, footnote, rowBox
local rows = {}
local refreshQueued = false

local function counted(n, word)
  return n .. " " .. word .. (n == 1 and "" or "s")
end

local KNOWN = {
  { id = "cvarDefaults", label = "CVar defaults",
    count = function(p) return counted(ns.Count(p.values), "default") end },
  { id = "engineValues", label = "Engine values", count = function(p)
    return counted(ns.Count(p.values), "value") .. ", " .. counted(ns.Count(p.constants), "constant") .. ", "
      .. counted(ns.Count(p.allLocales), "locale")
  end },
  { id = "characters", label = "Characters", count = function(p)
    local withAchievements = 0
    for _, record in pairs(p.characters) do
      if record.achievements then withAchievements = withAchievements + 1 end
    end
    return string.format("%d, %d with achievements", ns.Count(p.characters), withAchievements)
  end },
  { id = "keyBindings", label = "Key bindings",
    count = function(p) return counted(ns.Count(p.characters), "character") end },
  { id = "encounterTimelines", label = "Encounter timelines",
    count = function(p) return string.format("%d of %d kept", #p.recordings, ns.MAX_RECORDINGS) end },
}

local function dataRows()
  local list, known = {}, {}
  for _, row in ipairs(KNOWN) do
    list[#list + 1] = row
    known[row.id] = true
  end
  local others = {}
  for id in pairs(SKV_CompanionDB.data or {}) do
    if not known[id] then others[#others + 1] = id end
  end
  table.sort(others)
  for _, id in ipairs(others) do list[#list + 1] = { id = id, label = id, count = function() return "recorded" end } end
  return list
end

local function refresh()
  if not window then return end
  if ns.RecordingAchievements() then
    achievementsButton:SetText("Recording achievements...")
    achievementsButton:Disable()
  else
    achievementsButton:SetText("Record achievements")
    achievementsButton:Enable()
  end
  local capturing, events = ns.CaptureState()
  captureButton:SetText(capturing and ("Stop encounter capture (" .. counted(events, "event") .. ")")
    or "Start encounter capture")
  local anyUnsaved = false
  local list = dataRows()
  for index, entry in ipairs(list) do
    local row = rows[index]
    if not row then
      row = CreateFrame("Frame", nil, rowBox)
      row:SetSize(WIDTH - 48, ROW_HEIGHT)
      row:SetPoint("TOPLEFT", rowBox, "TOPLEFT", 0, -(index - 1) * ROW_HEIGHT)
      row.label = row:CreateFontString(nil, "OVERLAY", "GameFontHighlight")
      row.label:SetPoint("LEFT")
      row.count = row:CreateFontString(nil, "OVERLAY", "GameFontHighlightSmall")
      row.count:SetPoint("RIGHT")
      rows[index] = row
    end
    local unsavedNow = ns.IsUnsaved(entry.id)
    anyUnsaved = anyUnsaved or unsavedNow
    row.label:SetText(entry.label .. (unsavedNow and " |cffff9933*|r" or ""))
    local envelope = ns.GetData(entry.id)
    if envelope and envelope.payload then
      local ok, text = pcall(entry.count, envelope.payload)
      row.count:SetText(ok and text or "|cffff5555unreadable|r")
    else
      row.count:SetText("|cff808080Not recorded|r")
    end
    row:Show()
  end
  for index = #list + 1, #rows do rows[index]:Hide() end
  footnote:SetShown(anyUnsaved)
end

local function savePosition(frame)
  local point, _, relativePoint, x, y = frame:GetPoint(1)
  SKV_CompanionDB.ui = SKV_CompanionDB.ui or {}
  local ui = SKV_CompanionDB.ui
  ui.point, ui.relativePoint, ui.x, ui.y = point, relativePoint, x, y
end

local function createWindow()
  window = CreateFrame("Frame", "SKVCompanionFrame", UIParent, "ButtonFrameTemplate")
  ButtonFrameTemplate_HidePortrait(window)
  ButtonFrameTemplate_HideAttic(window)
  ButtonFrameTemplate_HideButtonBar(window)
  window:SetSize(WIDTH, HEIGHT)
  local version = C_AddOns.GetAddOnMetadata(addonName, "Version")
  window:SetTitle(ACCENT .. "SKV Companion|r " .. tostring(version))
  window:SetFrameStrata("HIGH")
  window:SetToplevel(true)
  window:SetClampedToScreen(true)
  window:SetMovable(true)
  window:EnableMouse(true)
  window:RegisterForDrag("LeftButton")
  window:SetDontSavePosition(true)
  window:SetScript("OnDragStart", window.StartMoving)
  window:SetScript("OnDragStop", function(self)
    self:StopMovingOrSizing()
    savePosition(self)
  end)
  window:SetScript("OnShow", refresh)
  tinsert(UISpecialFrames, "SKVCompanionFrame")
  local ui = SKV_CompanionDB.ui
  if ui and ui.point then
    window:SetPoint(ui.point, UIParent, ui.relativePoint or ui.point, ui.x or 0, ui.y or 0)
  else
    window:SetPoint("CENTER")
  end
  local inset = window.Inset or window
  local header = window:CreateFontString(nil, "OVERLAY", "GameFontNormal")
  header:SetPoint("TOPLEFT", inset, "TOPLEFT", 12, -10)
  header:SetText("Record")
  local buttons = {
    { "Record CVar defaults", function() ns.RecordCVarDefaults() end },
    { "Record engine values", function() ns.RecordEngineValues() end },
    { "Record this character", function()
      ns.RecordCharacter(true)
      ns.RecordCollections(true)
    end },
    { "Record key bindings", function() ns.RecordKeyBindings() end },
    { "Record achievements", function() ns.RecordAchievements() end },
    { "Start encounter capture", function()
      if ns.CaptureState() then ns.StopCapture() else ns.StartCapture() end
    end },
    { "Reload UI to save", function() ReloadUI() end },
  }
  local previous = header
  for index, spec in ipairs(buttons) do
    local button = CreateFrame("Button", nil, window, "UIPanelButtonTemplate")
    button:SetSize(WIDTH - 48, BUTTON_HEIGHT)
    button:SetPoint("TOPLEFT", previous, "BOTTOMLEFT", 0, index == 1 and -6 or -4)
    button:SetText(spec[1])
    button:SetScript("OnClick", function()
      spec[2]()
      refresh()
    end)
    if index == 5 then achievementsButton = button end
    if index == 6 then captureButton = button end
    previous = button
  end
  local dataHeader = window:CreateFontString(nil, "OVERLAY", "GameFontNormal")
  dataHeader:SetPoint("TOPLEFT", previous, "BOTTOMLEFT", 0, -16)
  dataHeader:SetText("Collected data")
  rowBox = CreateFrame("Frame", nil, window)
  rowBox:SetSize(WIDTH - 48, ROW_HEIGHT * 7)
  rowBox:SetPoint("TOPLEFT", dataHeader, "BOTTOMLEFT", 0, -6)
  footnote = window:CreateFontString(nil, "OVERLAY", "GameFontDisableSmall")
  footnote:SetJustifyH("LEFT")
  footnote:SetPoint("BOTTOMLEFT", inset, "BOTTOMLEFT", 12, 10)
  footnote:SetPoint("BOTTOMRIGHT", inset, "BOTTOMRIGHT", -12, 10)
  footnote:SetText(FOOTNOTE)
  footnote:Hide()
  window:Hide()
end

function ns.ToggleWindow()
  if not window then createWindow() end
  if window:IsShown() then window:Hide() else window:Show() end
end

ns.OnChange(function()
  if not window or not window:IsShown() or refreshQueued then return end
  refreshQueued = true
  C_Timer.After(0, function()
    refreshQueued = false
    refresh()
  end)
end)

local function showTooltip(owner)
  GameTooltip:SetOwner(owner, "ANCHOR_LEFT")
  GameTooltip:SetText(ACCENT .. "SKV Companion|r")
  GameTooltip:AddLine("Records what SKV can't read from the install. Click to open.", 1, 1, 1, true)
  GameTooltip:Show()
end

function SKV_Companion_OnAddonCompartmentClick()
  ns.ToggleWindow()
end

function SKV_Companion_OnAddonCompartmentEnter(_, menuButton)
  showTooltip(menuButton)
end

function SKV_Companion_OnAddonCompartmentLeave()
  GameTooltip:Hide()
end

SLASH_SKVCOMPANION1 = "/skvcompanion"
SlashCmdList["SKVCOMPANION"] = function(message)
  local command = strtrim(message or "")
  if command == "" then
    ns.ToggleWindow()
  elseif command == "achievements" then
    ns.RecordAchievements()
  else
    print(PREFIX .. "Usage: /skvcompanion (open the window) | /skvcompanion achievements (record this character's "
      .. "achievements again)")
  end
end

local function placeMinimapButton(button, angle)
  local radius = Minimap:GetWidth() / 2 + 10
  local radians = math.rad(angle)
  button:ClearAllPoints()
  button:SetPoint("CENTER", Minimap, "CENTER", math.cos(radians) * radius, math.sin(radians) * radius)
end

local function createMinimapButton()
  local button = CreateFrame("Button", "SKVCompanionMinimapButton", Minimap)
  button:SetSize(31, 31)
  button:SetFrameStrata("MEDIUM")
  button:SetFrameLevel(8)
  button:RegisterForClicks("AnyUp")
  button:RegisterForDrag("LeftButton")
  button:SetHighlightTexture("Interface\\Minimap\\UI-Minimap-ZoomButton-Highlight")
  local border = button:CreateTexture(nil, "OVERLAY")
  border:SetTexture("Interface\\Minimap\\MiniMap-TrackingBorder")
  border:SetSize(53, 53)
  border:SetPoint("TOPLEFT")
  local background = button:CreateTexture(nil, "BACKGROUND")
  background:SetTexture("Interface\\Minimap\\UI-Minimap-Background")
  background:SetSize(20, 20)
  background:SetPoint("TOPLEFT", 7, -5)
  local icon = button:CreateTexture(nil, "ARTWORK")
  icon:SetTexture("Interface\\Icons\\Trade_Engineering")
  icon:SetSize(17, 17)
  icon:SetPoint("TOPLEFT", 7, -6)
  button:SetScript("OnClick", function() ns.ToggleWindow() end)
  button:SetScript("OnEnter", showTooltip)
  button:SetScript("OnLeave", function() GameTooltip:Hide() end)
  button:SetScript("OnDragStart", function(self)
    GameTooltip:Hide()
    self:SetScript("OnUpdate", function()
      local x, y = GetCursorPosition()
      local scale = Minimap:GetEffectiveScale()
      local centerX, centerY = Minimap:GetCenter()
      local angle = math.deg(math.atan2(y / scale - centerY, x / scale - centerX))
      SKV_CompanionDB.ui = SKV_CompanionDB.ui or {}
      SKV_CompanionDB.ui.minimapAngle = angle
      placeMinimapButton(self, angle)
    end)
  end)
  button:SetScript("OnDragStop", function(self) self:SetScript("OnUpdate", nil) end)
  local ui = SKV_CompanionDB.ui
  placeMinimapButton(button, ui and ui.minimapAngle or DEFAULT_ANGLE)
end

local loadFrame = CreateFrame("Frame")
loadFrame:RegisterEvent("ADDON_LOADED")
loadFrame:SetScript("OnEvent", function(self, _, loaded)
  if loaded ~= addonName then return end
  self:UnregisterEvent("ADDON_LOADED")
  if Minimap then createMinimapButton() end
end)
