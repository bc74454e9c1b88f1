-- Client UI services: panel tabs, the classic scroll frames with their
-- scroll bar, and the faction table, which the game's shared UI code always
-- gives addons at load. Blizzard's UI brings its own; without it the world
-- keeps these.
do
  if not rawget(_G, "__SKV_BLIZZARD_UI") then
    PLAYER_FACTION_GROUP = { [0] = "Horde", [1] = "Alliance", Horde = 0, Alliance = 1 }

    -- Panel tabs: a panel knows how many tabs it has and which one is
    -- selected; its tabs are its Tabs list or the globals named after it
    -- ("<panel>Tab<n>"). The selected tab is disabled so it can't be clicked
    -- again; the others are enabled unless the panel disabled them.
    function PanelTemplates_GetTabByIndex(frame, index)
      local list = rawget(frame, "Tabs")
      if type(list) == "table" and list[index] ~= nil then return list[index] end
      local name = frame.GetName and frame:GetName()
      if type(name) == "string" then return rawget(_G, name .. "Tab" .. index) end
      return nil
    end
    function PanelTemplates_SetNumTabs(frame, numTabs) frame.numTabs = numTabs end
    function PanelTemplates_GetSelectedTab(frame) return frame.selectedTab end
    function PanelTemplates_SelectTab(tab)
      tab.isSelected = true
      tab:Disable()
    end
    function PanelTemplates_DeselectTab(tab)
      tab.isSelected = false
      if not tab.isDisabled then tab:Enable() end
    end
    function PanelTemplates_UpdateTabs(frame)
      for index = 1, tonumber(frame.numTabs) or 0 do
        local tab = PanelTemplates_GetTabByIndex(frame, index)
        if tab ~= nil then
          if index == frame.selectedTab then
            PanelTemplates_SelectTab(tab)
          else
            PanelTemplates_DeselectTab(tab)
          end
        end
      end
    end
    function PanelTemplates_SetTab(frame, id)
      frame.selectedTab = id
      PanelTemplates_UpdateTabs(frame)
    end
    function PanelTemplates_Tab_OnClick(tab, frame) PanelTemplates_SetTab(frame, tab:GetID()) end
    function PanelTemplates_SetTabEnabled(frame, index, enabled)
      local tab = PanelTemplates_GetTabByIndex(frame, index)
      if tab == nil then return end
      tab.isDisabled = not enabled
      if enabled and index ~= frame.selectedTab then tab:Enable() else tab:Disable() end
    end
    function PanelTemplates_EnableTab(frame, index) PanelTemplates_SetTabEnabled(frame, index, true) end
    function PanelTemplates_DisableTab(frame, index) PanelTemplates_SetTabEnabled(frame, index, false) end
    function PanelTemplates_SetTabShown(frame, index, shown)
      local tab = PanelTemplates_GetTabByIndex(frame, index)
      if tab ~= nil then tab:SetShown(shown) end
    end
    function PanelTemplates_ShowTab(frame, index) PanelTemplates_SetTabShown(frame, index, true) end
    function PanelTemplates_HideTab(frame, index) PanelTemplates_SetTabShown(frame, index, false) end
    -- A tab is as wide as its text and padding, or the size asked for,
    -- within the bounds given.
    function PanelTemplates_TabResize(tab, padding, absoluteSize, minWidth, maxWidth)
      local text = tab.GetFontString and tab:GetFontString() or tab.Text
      local width = absoluteSize
      if width == nil then
        local textWidth = text and text.GetStringWidth and text:GetStringWidth() or 0
        width = textWidth + (padding or 0) + 20
      end
      if minWidth and width < minWidth then width = minWidth end
      if maxWidth and width > maxWidth then width = maxWidth end
      tab:SetWidth(width)
    end

    -- A tab button joins its panel's Tabs list and shows its label in its
    -- own Text font string, centred, in the small game font.
    local function buildTab(tab)
      tab:SetSize(10, 32)
      local name = rawget(tab, "_name")
      local text = tab:CreateFontString((name ~= nil and name ~= "") and (name .. "Text") or nil, "ARTWORK",
        "GameFontNormalSmall")
      text:SetPoint("CENTER", tab, "CENTER", 0, 2)
      tab:SetFontString(text)
      tab.Text = text
      local panel = tab:GetParent()
      if type(panel) == "table" then
        local list = rawget(panel, "Tabs")
        if type(list) ~= "table" then
          list = {}
          panel.Tabs = list
        end
        list[#list + 1] = tab
      end
    end
    __SKV_TEMPLATES.PanelTabButtonTemplate = { onCreate = buildTab }
    __SKV_TEMPLATES.PanelTopTabButtonTemplate = { onCreate = buildTab }

    -- Classic scroll frames: a vertical slider, "ScrollBar", beside the
    -- frame with an up and a down button; the bar follows the frame's scroll
    -- range and offset, and moving it scrolls the frame.
    function ScrollFrame_OnScrollRangeChanged(self, _, yrange)
      local bar = self.ScrollBar
      if bar == nil then return end
      yrange = yrange or self:GetVerticalScrollRange()
      bar:SetMinMaxValues(0, yrange)
      if bar:GetValue() > yrange then bar:SetValue(yrange) end
    end
    function ScrollFrame_OnVerticalScroll(self, offset)
      local bar = self.ScrollBar
      if bar ~= nil then bar:SetValue(offset) end
    end
    local function childName(frame, suffix)
      local name = rawget(frame, "_name")
      if name == nil or name == "" then return nil end
      return name .. suffix
    end
    local function arrowButton(bar, key, suffix, direction)
      local button = CreateFrame("Button", childName(bar, suffix), bar)
      button:SetSize(18, 16)
      for _, state in ipairs({ "Normal", "Pushed", "Disabled", "Highlight" }) do
        local texture = button:CreateTexture(nil, state == "Highlight" and "HIGHLIGHT" or "ARTWORK")
        texture:SetAllPoints(button)
        button["Set" .. state .. "Texture"](button, texture)
        button[state] = texture
      end
      button:SetScript("OnClick", function()
        local step = bar.scrollStep or math.max(1, bar:GetHeight() / 2)
        bar:SetValue(bar:GetValue() + direction * step)
      end)
      bar[key] = button
      return button
    end
    -- The bar scrolls its parent: moving it sets the parent's offset.
    local function buildScrollBar(bar)
      bar:SetWidth(16)
      bar:SetOrientation("VERTICAL")
      bar:SetMinMaxValues(0, 0)
      bar:SetValue(0)
      local up = arrowButton(bar, "ScrollUpButton", "ScrollUpButton", -1)
      up:SetPoint("BOTTOM", bar, "TOP")
      local down = arrowButton(bar, "ScrollDownButton", "ScrollDownButton", 1)
      down:SetPoint("TOP", bar, "BOTTOM")
      local thumb = bar:CreateTexture(childName(bar, "ThumbTexture"), "OVERLAY")
      thumb:SetSize(18, 24)
      bar:SetThumbTexture(thumb)
      bar.ThumbTexture = thumb
      bar:SetScript("OnValueChanged", function(self, value)
        local parent = self:GetParent()
        if parent ~= nil and parent.SetVerticalScroll then parent:SetVerticalScroll(value) end
      end)
    end
    __SKV_TEMPLATES.UIPanelScrollBarTemplate = { onCreate = buildScrollBar }
    local function buildScrollFrame(frame)
      local bar = CreateFrame("Slider", childName(frame, "ScrollBar"), frame)
      buildScrollBar(bar)
      bar:SetPoint("TOPLEFT", frame, "TOPRIGHT", 6, -16)
      bar:SetPoint("BOTTOMLEFT", frame, "BOTTOMRIGHT", 6, 16)
      frame.ScrollBar = bar
      frame:SetScript("OnScrollRangeChanged", ScrollFrame_OnScrollRangeChanged)
      frame:SetScript("OnVerticalScroll", ScrollFrame_OnVerticalScroll)
    end
    __SKV_TEMPLATES.UIPanelScrollFrameTemplate = { onCreate = buildScrollFrame }

    -- A faux scroll frame scrolls nothing itself: its owner draws a fixed
    -- set of rows from the offset the bar gives, in whole rows.
    function FauxScrollFrame_GetOffset(frame) return frame.offset or 0 end
    function FauxScrollFrame_SetOffset(frame, offset) frame.offset = offset end
    function FauxScrollFrame_OnVerticalScroll(self, value, itemHeight, updateFunction)
      local bar = self.ScrollBar
      if bar ~= nil then bar:SetValue(value) end
      self.offset = math.floor(value / itemHeight + 0.5)
      if updateFunction then updateFunction(self) end
    end
    -- Answers whether the rows overflow, which is when the frame and its
    -- bar show.
    function FauxScrollFrame_Update(frame, numItems, numToDisplay, buttonHeight)
      local bar = frame.ScrollBar
      local overflows = numItems > numToDisplay
      frame:SetShown(overflows)
      if bar ~= nil then
        local range = math.max(0, (numItems - numToDisplay) * buttonHeight)
        bar:SetValueStep(buttonHeight)
        bar:SetMinMaxValues(0, range)
        bar.scrollStep = buttonHeight
        if not overflows then bar:SetValue(0) end
      end
      local child = frame.ScrollChildFrame
      if child ~= nil then child:SetHeight(numItems * buttonHeight) end
      return overflows
    end
    __SKV_TEMPLATES.FauxScrollFrameTemplate = { onCreate = function(frame)
      -- Its owner sizes the rows, so the range the child gives moves nothing.
      buildScrollFrame(frame)
      frame:SetScript("OnScrollRangeChanged", nil)
      local child = CreateFrame("Frame", childName(frame, "ScrollChildFrame"), frame)
      child:SetSize(300, 334)
      frame:SetScrollChild(child)
      frame.ScrollChildFrame = child
    end }
  end
end
