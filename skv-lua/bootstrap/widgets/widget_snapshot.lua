-- Section 12: the two records through which the host reads widget state:
-- the placement of regions the engine places itself (a line, a scroll
-- child, a bar's fill, a slider's thumb) and the snapshot of a widget's
-- interactive state. Neither changes state, fires scripts or raises.
-- The host skips the call for a table that holds none of the fields a
-- non-nil answer comes from (a placement's links; a snapshot's widget type
-- or `_isScrollBox`), so the way to a nil answer uses its own copies of the
-- library functions: an addon that replaces a global can't change it.
do
  local type, rawget, tostring, lower = type, rawget, tostring, string.lower
  local function fraction(object)
    local min = tonumber(rawget(object, "_sbMin")) or 0
    local max = tonumber(rawget(object, "_sbMax")) or 0
    local value = tonumber(rawget(object, "_sbVal")) or 0
    if max > min then return (value - min) / (max - min) end
    return 0
  end
  local function endOf(lineEnd)
    if type(lineEnd) ~= "table" or type(lineEnd.relativeTo) ~= "table" then return nil end
    return lineEnd
  end

  -- The host asks for every frame of a sync, and most have none of the
  -- links below: a nil test before type() spares them a call each.
  function __SKV_PlacementOf(region)
    if type(region) ~= "table" then return nil end
    local first, last = rawget(region, "_lineStart"), rawget(region, "_lineEnd")
    if first ~= nil and last ~= nil then first, last = endOf(first), endOf(last) end
    if first and last then
      return { kind = "line", target = rawget(first.relativeTo, "_dagId"), a = tonumber(first.x) or 0,
        b = tonumber(first.y) or 0, point = tostring(first.point or "CENTER"), target2 = rawget(last.relativeTo, "_dagId"),
        c = tonumber(last.x) or 0, d = tonumber(last.y) or 0, point2 = tostring(last.point or "CENTER"),
        thickness = tonumber(rawget(region, "_thickness")) or 1 }
    end
    local frame = rawget(region, "_scrollFrame")
    if frame ~= nil and type(frame) == "table" and rawget(frame, "_scrollChild") == region then
      return { kind = "scroll", target = rawget(frame, "_dagId"), a = tonumber(rawget(frame, "_hScroll")) or 0,
        b = tonumber(rawget(frame, "_vScroll")) or 0 }
    end
    local bar = rawget(region, "_statusBar")
    if bar ~= nil and type(bar) == "table" and rawget(bar, "_barTexture") == region then
      return { kind = "bar", target = rawget(bar, "_dagId"), a = fraction(bar),
        vertical = rawget(bar, "_orientation") == "VERTICAL", reverse = rawget(bar, "_reverseFill") == true }
    end
    local slider = rawget(region, "_thumbOf")
    if slider ~= nil and type(slider) == "table" and rawget(slider, "_thumb") == region then
      return { kind = "thumb", target = rawget(slider, "_dagId"), a = fraction(slider),
        vertical = rawget(slider, "_orientation") == "VERTICAL" }
    end
    return nil
  end

  local function labelOf(frame)
    local label = rawget(frame, "Text")
    if label == nil then label = rawget(frame, "text") end
    if type(label) ~= "table" then return nil end
    local text = rawget(label, "_text")
    if type(text) == "string" and text ~= "" then return text end
    return nil
  end

  local function ownText(frame)
    local text = rawget(frame, "_text")
    if type(text) == "string" and text ~= "" then return text end
    return nil
  end
  -- Depth-first through shown children, at most three levels below the row.
  local function findText(frame, depth)
    local children = rawget(frame, "_children")
    if type(children) ~= "table" then return nil end
    for _, child in ipairs(children) do
      if type(child) == "table" and rawget(child, "_shown") ~= false then
        local text = ownText(child)
        if text then return text end
        if depth < 3 then
          text = findText(child, depth + 1)
          if text then return text end
        end
      end
    end
    return nil
  end
  local function rowText(view, row)
    local text = ownText(row) or findText(row, 1) or ""
    if type(view) == "table" and view.isTree then
      local node = rawget(row, "_elementData")
      if type(node) == "table" and type(node.GetDepth) == "function" then
        local ok, depth = pcall(node.GetDepth, node)
        if ok and type(depth) == "number" and depth > 1 then text = string.rep("  ", depth - 1) .. text end
      end
    end
    return text
  end

  local function scrollBoxSnapshot(frame)
    local view = rawget(frame, "view")
    local isList = type(view) == "table" and type(view.dataIndexBegin) == "number"
    local rows = {}
    local frames = type(view) == "table" and type(view.frames) == "table" and view.frames or {}
    for _, row in ipairs(frames) do
      local scripts = rawget(row, "_scripts")
      rows[#rows + 1] = { id = rawget(row, "_dagId"), text = rowText(view, row),
        click = type(scripts) == "table" and scripts.OnClick ~= nil }
    end
    local total, first = #frames, 0
    if isList then
      local ok, size = pcall(view.GetDataProviderSize, view)
      total = ok and tonumber(size) or 0
      first = math.max(0, view.dataIndexBegin - 1)
    end
    return { kind = "ScrollBox", total = total, first = first,
      pct = math.max(0, math.min(1, tonumber(rawget(frame, "scrollPercentage")) or 0)), rows = rows }
  end

  -- Widget type names in lower case by their spelling: a sync asks for
  -- every frame, and the names are few.
  local loweredTypes = {}

  function __SKV_WidgetSnapshot(frame)
    if type(frame) ~= "table" then return nil end
    local typeName = rawget(frame, "_type")
    local t = loweredTypes[typeName]
    if t == nil then
      t = lower(tostring(typeName or ""))
      if type(typeName) == "string" then loweredTypes[typeName] = t end
    end
    local enabled = rawget(frame, "_enabled") ~= false
    if t == "editbox" then
      local text = rawget(frame, "_text")
      if type(text) ~= "string" then text = "" end
      local cursor = tonumber(rawget(frame, "_cursor")) or #text
      local from, to = __SKV_EditBoxSelection(frame)
      local colour = rawget(frame, "_highlightColor")
      if type(colour) ~= "table" then colour = { 1, 1, 1, 0.35 } end
      return { kind = "EditBox", text = text, maxLetters = tonumber(rawget(frame, "_maxLetters")) or 0,
        focus = rawget(frame, "_hasFocus") == true, numeric = rawget(frame, "_numeric") == true, enabled = enabled,
        cursor = math.min(cursor, #text), highlightFrom = from, highlightTo = to,
        highlightColor = { colour[1], colour[2], colour[3], colour[4] } }
    elseif t == "checkbutton" then
      return { kind = "CheckButton", checked = rawget(frame, "_checked") == true, label = labelOf(frame), enabled = enabled }
    elseif t == "slider" then
      return { kind = "Slider", min = tonumber(rawget(frame, "_sbMin")) or 0, max = tonumber(rawget(frame, "_sbMax")) or 0,
        value = tonumber(rawget(frame, "_sbVal")) or 0, step = tonumber(rawget(frame, "_valueStep")) or 0,
        obeyStep = rawget(frame, "_obeyStepOnDrag") == true, label = labelOf(frame), enabled = enabled }
    elseif rawget(frame, "_isScrollBox") then
      local ok, snapshot = pcall(scrollBoxSnapshot, frame)
      if ok then return snapshot end
    end
    return nil
  end
end
