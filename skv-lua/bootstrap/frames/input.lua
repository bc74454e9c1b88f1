-- Section 13: hardware input. The game screen finds the frame under the
-- cursor and calls these with frame ids, positions and key names; every script
-- runs through the dispatch, so errors are reported and charged to the frame's
-- addon.
do
  __SKV_CURSOR_X, __SKV_CURSOR_Y = 0, 0
  local mouseFoci = {}

  local function typeOf(frame)
    if lowerType then return lowerType(frame) end
    return string.lower(tostring(rawget(frame, "_type") or "frame"))
  end
  local function frameById(id)
    local frames = rawget(_G, "__SKV_FRAMES_BY_ID")
    return frames and frames[id]
  end
  local function runScript(frame, script, ...)
    local scripts = rawget(frame, "_scripts")
    local handler = scripts and scripts[script]
    if handler then safeDispatch(frame, handler, ...) end
  end
  local function callGlobal(name, ...)
    local fn = rawget(_G, name)
    if type(fn) == "function" then return fn(...) end
  end
  local function uiScale()
    local parent = rawget(_G, "UIParent")
    return parent and rawget(parent, "_scale") or 1
  end

  function GetCursorPosition()
    local scale = uiScale()
    return __SKV_CURSOR_X * scale, __SKV_CURSOR_Y * scale
  end
  function GetMouseFoci()
    local list = {}
    for i = 1, #mouseFoci do list[i] = mouseFoci[i] end
    return list
  end

  local function removeFocus(frame)
    for i = #mouseFoci, 1, -1 do
      if mouseFoci[i] == frame then table.remove(mouseFoci, i) end
    end
  end

  local function registeredFor(frame, clickName)
    local clicks = rawget(frame, "_clicks") or { "LeftButtonUp" }
    for _, name in ipairs(clicks) do
      if name == clickName then return true end
      if name == "AnyUp" and string.sub(clickName, -2) == "Up" then return true end
      if name == "AnyDown" and string.sub(clickName, -4) == "Down" then return true end
    end
    return false
  end

  local function hardwareClick(frame, button, down)
    if rawget(frame, "_enabled") == false then return end
    if typeOf(frame) == "checkbutton" then
      frame._checked = not frame._checked
      if updateButtonTextures then updateButtonTextures(frame) end
    end
    frame._clicking = true
    callGlobal("__SKV_NoteClickButton", button)
    local scripts = rawget(frame, "_scripts")
    local handler = scripts and scripts.OnClick
    local ok, err = true, nil
    if handler then ok, err = pcall(safeDispatch, frame, handler, button, down) end
    frame._clicking = nil
    if not ok then error(err, 0) end
  end

  local function motionAllowed(frame)
    return rawget(frame, "_enabled") ~= false or rawget(frame, "_motionWhileDisabled")
  end

  local function isButton(frame)
    local kind = typeOf(frame)
    return kind == "button" or kind == "checkbutton"
  end

  function __SKV_MouseInput(kind, frameId, button, a, b)
    if kind == "move" then
      __SKV_CURSOR_X, __SKV_CURSOR_Y = tonumber(a) or 0, tonumber(b) or 0
      return true
    end
    if kind == "clearfocus" then
      if focusedEditBox and clearFocus then clearFocus(focusedEditBox) end
      callGlobal("__SKV_CloseContextMenuUnless", nil)
      return true
    end
    local frame = frameById(frameId)
    if not frame then return false end
    if kind == "enter" then
      removeFocus(frame)
      local place = math.min((tonumber(a) or 0) + 1, #mouseFoci + 1)
      if place < 1 then place = 1 end
      table.insert(mouseFoci, place, frame)
      if motionAllowed(frame) then runScript(frame, "OnEnter", true) end
    elseif kind == "leave" then
      removeFocus(frame)
      if motionAllowed(frame) then runScript(frame, "OnLeave", true) end
    elseif kind == "down" then
      callGlobal("__SKV_CloseContextMenuUnless", frame)
      runScript(frame, "OnMouseDown", button)
      local enabled = rawget(frame, "_enabled") ~= false
      if enabled and isButton(frame) then
        if frame.SetButtonState then frame:SetButtonState("PUSHED") end
        if registeredFor(frame, tostring(button) .. "Down") then hardwareClick(frame, button, true) end
      elseif enabled and typeOf(frame) == "editbox" and setFocus then
        setFocus(frame)
      end
    elseif kind == "up" then
      runScript(frame, "OnMouseUp", button, a)
      if isButton(frame) then
        if frame.SetButtonState then frame:SetButtonState("NORMAL") end
        if a == true and registeredFor(frame, tostring(button) .. "Up") then hardwareClick(frame, button, false) end
      end
    elseif kind == "dragstart" then
      local dragButtons = rawget(frame, "_dragButtons")
      local registered = false
      for _, name in ipairs(dragButtons or {}) do
        if name == button or name == "AnyUp" or name == "AnyDown" then registered = true end
      end
      if not registered then return false end
      frame._dragging = true
      runScript(frame, "OnDragStart", button)
    elseif kind == "dragstop" then
      frame._dragging = nil
      runScript(frame, "OnDragStop")
    elseif kind == "wheel" then
      runScript(frame, "OnMouseWheel", a)
    else
      return false
    end
    return true
  end

  function __SKV_HyperlinkInput(kind, frameId, link, text, button, regionId, left, bottom, width, height)
    local frame = frameById(frameId)
    if not frame then return false end
    if kind == "enter" then
      runScript(frame, "OnHyperlinkEnter", link, text, frameById(regionId), tonumber(left) or 0, tonumber(bottom) or 0,
        tonumber(width) or 0, tonumber(height) or 0)
    elseif kind == "leave" then
      runScript(frame, "OnHyperlinkLeave", link, text)
    elseif kind == "click" then
      callGlobal("__SKV_NoteClickButton", button)
      runScript(frame, "OnHyperlinkClick", link, text, button or "LeftButton")
    else
      return false
    end
    return true
  end

  -- As in the client, a moving frame's points collapse to one TOPLEFT on UIParent.
  function __SKV_MoveMovingFrames(dx, dy)
    local moving = rawget(_G, "__SKV_MOVING_FRAMES")
    if type(moving) ~= "table" then return 0 end
    local frames = {}
    for frame in pairs(moving) do frames[#frames + 1] = frame end
    table.sort(frames, function(x, y) return (rawget(x, "_creationIndex") or 0) < (rawget(y, "_creationIndex") or 0) end)
    local moved = 0
    local parentScale = uiScale()
    for _, frame in ipairs(frames) do
      local left = rawget(frame, "_moving") and frame.GetLeft and frame:GetLeft()
      if left then
        local top = frame:GetTop() or 0
        local s = (frame.GetEffectiveScale and frame:GetEffectiveScale() or 1) / parentScale
        if frame.ClearAllPoints then frame:ClearAllPoints() else frame._points = {} end
        frame:SetPoint("TOPLEFT", rawget(_G, "UIParent"), "BOTTOMLEFT", left + dx / s, top + dy / s)
        frame._userPlaced = true
        moved = moved + 1
      end
    end
    return moved
  end

  -- Edit-box cursor steps move over whole UTF-8 characters.
  local function stepBack(text, cursor)
    if cursor <= 0 then return 0 end
    local at = cursor
    repeat
      at = at - 1
      local byte = string.byte(text, at + 1)
    until at <= 0 or not (byte and byte >= 128 and byte <= 191)
    return at
  end
  local function stepForward(text, cursor)
    if cursor >= #text then return #text end
    local at = cursor + 1
    while at < #text do
      local byte = string.byte(text, at + 1)
      if not (byte >= 128 and byte <= 191) then break end
      at = at + 1
    end
    return at
  end

  local function replaceText(box, text, cursor)
    box._text = text
    box._cursor = cursor
    runScript(box, "OnTextChanged", true)
  end
  local function selectionOf(box)
    return callGlobal("__SKV_EditBoxSelection", box)
  end
  local function setSelection(box, anchor, cursor)
    callGlobal("__SKV_EditBoxSetSelection", box, anchor, cursor)
  end

  local function editBoxKey(box, kind, value)
    local text = rawget(box, "_text") or ""
    local cursor = math.max(0, math.min(tonumber(rawget(box, "_cursor")) or 0, #text))
    local from, to = selectionOf(box)
    if kind == "char" then
      value = tostring(value)
      if rawget(box, "_numeric") and not string.find(value, "^%d+$") then return true end
      local before = string.sub(text, 1, from and from or cursor)
      local after = string.sub(text, (to or cursor) + 1)
      local newText = before .. value .. after
      local maxLetters = tonumber(rawget(box, "_maxLetters")) or 0
      if maxLetters > 0 and #newText > maxLetters then return true end
      runScript(box, "OnChar", value)
      box._highlight = nil
      replaceText(box, newText, #before + #value)
      return true
    end
    local key = tostring(value)
    runScript(box, "OnKeyDown", key)
    local shift = callGlobal("IsShiftKeyDown")
    if (key == "BACKSPACE" or key == "DELETE") and from then
      box._highlight = nil
      replaceText(box, string.sub(text, 1, from) .. string.sub(text, to + 1), from)
    elseif key == "BACKSPACE" and cursor > 0 then
      local at = stepBack(text, cursor)
      replaceText(box, string.sub(text, 1, at) .. string.sub(text, cursor + 1), at)
    elseif key == "DELETE" and cursor < #text then
      local at = stepForward(text, cursor)
      replaceText(box, string.sub(text, 1, cursor) .. string.sub(text, at + 1), cursor)
    elseif key == "LEFT" or key == "RIGHT" or key == "HOME" or key == "END" then
      local target
      if not shift and from and (key == "LEFT" or key == "RIGHT") then
        target = key == "LEFT" and from or to
      elseif key == "LEFT" then
        target = stepBack(text, cursor)
      elseif key == "RIGHT" then
        target = stepForward(text, cursor)
      elseif key == "HOME" then
        target = 0
      else
        target = #text
      end
      if shift then
        local anchor = cursor
        if from and cursor == from then anchor = to elseif from and cursor == to then anchor = from end
        box._cursor = target
        setSelection(box, anchor, target)
      else
        box._cursor = target
        box._highlight = nil
      end
    elseif key == "ENTER" then
      runScript(box, "OnEnterPressed")
    elseif key == "ESCAPE" then
      runScript(box, "OnEscapePressed")
    elseif key == "TAB" then
      runScript(box, "OnTabPressed")
    end
    runScript(box, "OnKeyUp", key)
    return true
  end

  function __SKV_KeyInput(kind, value)
    if focusedEditBox then return editBoxKey(focusedEditBox, kind, value) end
    if kind == "char" then return false end
    local keyboardFrames = rawget(_G, "__SKV_KEYBOARD_FRAMES")
    local frames = {}
    for frame in pairs(type(keyboardFrames) == "table" and keyboardFrames or {}) do frames[#frames + 1] = frame end
    table.sort(frames, function(x, y) return (rawget(x, "_creationIndex") or 0) > (rawget(y, "_creationIndex") or 0) end)
    for _, frame in ipairs(frames) do
      local scripts = rawget(frame, "_scripts")
      if rawget(frame, "_keyboardEnabled") and scripts and scripts.OnKeyDown and frame.IsVisible and frame:IsVisible() then
        runScript(frame, "OnKeyDown", value)
        if not rawget(frame, "_propagateKeyboard") then return true end
      end
    end
    if value == "ESCAPE" then
      local hidden = false
      for _, name in ipairs(rawget(_G, "UISpecialFrames") or {}) do
        local frame = rawget(_G, name)
        if type(frame) == "table" and frame.IsShown and frame:IsShown() then
          frame:Hide()
          hidden = true
        end
      end
      return hidden
    end
    return false
  end

  function __SKV_EditBoxMouseSelect(id, anchor, cursor)
    local box = frameById(id)
    if not box or typeOf(box) ~= "editbox" or rawget(box, "_enabled") == false then return false end
    local length = #(rawget(box, "_text") or "")
    anchor = math.max(0, math.min(math.floor(tonumber(anchor) or 0), length))
    cursor = math.max(0, math.min(math.floor(tonumber(cursor) or 0), length))
    box._cursor = cursor
    setSelection(box, anchor, cursor)
    return true
  end
end
