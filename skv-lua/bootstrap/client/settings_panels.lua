-- Client UI services: the addon categories of the game's settings panel,
-- and the small panel helpers addons call directly.
do
  __SKV_SETTINGS_CATEGORIES = {}
  __SKV_ACTIVE_SETTINGS_CATEGORY = nil

  -- Every category made gets a number of its own, so two categories made
  -- before either is registered still differ.
  local lastCategoryID = 0
  local CategoryMixin = {}
  function CategoryMixin:GetID() return self.ID end
  function CategoryMixin:GetName() return self.name end

  local function newCategory(frame, name)
    lastCategoryID = lastCategoryID + 1
    local id = lastCategoryID
    if name == nil and type(frame) == "table" then name = frame.name end
    if name == nil then name = "Category" .. id end
    local category = Mixin({ ID = id, name = tostring(name), frame = frame }, CategoryMixin)
    return category
  end

  Settings = rawget(_G, "Settings") or {}
  function Settings.RegisterCanvasLayoutCategory(frame, name) return newCategory(frame, name) end
  function Settings.RegisterCanvasLayoutSubcategory(_, frame, name) return newCategory(frame, name) end
  function Settings.RegisterVerticalLayoutCategory(name) return newCategory(nil, name) end
  function Settings.RegisterAddOnCategory(category)
    if type(category) == "table" then
      __SKV_SETTINGS_CATEGORIES[#__SKV_SETTINGS_CATEGORIES + 1] = category
    end
  end
  function Settings.OpenToCategory(idOrName)
    for _, category in ipairs(__SKV_SETTINGS_CATEGORIES) do
      if category.ID == idOrName or category.name == idOrName then
        __SKV_ACTIVE_SETTINGS_CATEGORY = category.name
        local frame = category.frame
        if type(frame) == "table" and type(frame.Show) == "function" then frame:Show() end
        return true
      end
    end
    __SKV_ACTIVE_SETTINGS_CATEGORY = idOrName == nil and "" or tostring(idOrName)
    return false
  end
  function Settings.RegisterAddOnSetting(_, variable, variableKey, variableTbl, _, name, defaultValue)
    if type(variableTbl) == "table" and variableKey ~= nil and variableTbl[variableKey] == nil then
      variableTbl[variableKey] = defaultValue
    end
    return { variable = variable, key = variableKey, name = name, defaultValue = defaultValue }
  end
  function Settings.CreateCheckbox(_, setting, tooltip) return { setting = setting, tooltip = tooltip } end

  local function panelName(panel)
    if type(panel) ~= "table" then return nil end
    return panel.name or rawget(panel, "_name")
  end
  function InterfaceOptions_AddCategory(panel)
    if type(panel) ~= "table" then return end
    local category = newCategory(panel, panelName(panel) or "AddonOptions")
    Settings.RegisterAddOnCategory(category)
    return category
  end
  function InterfaceOptionsFrame_OpenToCategory(panelOrName)
    local name = panelOrName
    if type(panelOrName) == "table" then name = panelName(panelOrName) end
    Settings.OpenToCategory(name)
  end

  function GameTooltip_Hide()
    local tooltip = rawget(_G, "GameTooltip")
    if type(tooltip) == "table" and type(tooltip.Hide) == "function" then tooltip:Hide() end
  end
  function HideUIPanel(frame)
    if type(frame) == "table" and type(frame.Hide) == "function" then frame:Hide() end
  end
  function ShowUIPanel(frame)
    if type(frame) == "table" and type(frame.Show) == "function" then frame:Show() end
  end
end
