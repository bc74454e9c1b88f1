-- Section 12: what the XML loader reads, as tables: one handler per
-- attribute name and per child element name (lower-cased), the value
-- readers (colours, sizes, insets, key values), anchors, scripts and font
-- definitions. A handler calls a method only when the object really has it
-- (its own or its type's, never a documented stub); otherwise the attribute
-- does nothing.
do
  -- Asked on every object the UI builds: upvalues, not look-ups in the
  -- global table, which Blizzard's UI fills with tens of thousands of names.
  local type, rawget, tonumber, tostring, pairs, ipairs = type, rawget, tonumber, tostring, pairs, ipairs
  local model = __SKV_FRAME_MODEL
  local upperText = model.upperText
  local loweredTexts = model.loweredTexts
  local xml = model.xml
  local lower, attrOf, isTrue, warn, describe = xml.lower, xml.attrOf, xml.isTrue, xml.warn, xml.describe
  -- An element's attributes are read from its table directly where many
  -- are read; one without any reads as this, never written.
  local noAttributes = {}
  xml.noAttributes = noAttributes

  local function call(object, method, ...)
    local fn = model.ownMethod(object, method)
    if fn then return fn(object, ...) end
  end
  -- The numbers of attribute texts: the sizes, offsets and levels of a
  -- template come back for every object made from it, and converting a
  -- text costs several times a look-up. Only texts are kept (false for
  -- one that isn't a number), at most kKeptNumbers, so a stream of
  -- distinct values can't grow the table.
  local kKeptNumbers = 4096
  local numberTexts, numberTextCount = {}, 0
  local function numberOf(value)
    if value == nil then return nil end
    local known = numberTexts[value]
    if known ~= nil then
      if known == false then return nil end
      return known
    end
    local n = tonumber(value)
    if type(value) == "string" then
      if numberTextCount >= kKeptNumbers then
        for key in pairs(numberTexts) do numberTexts[key] = nil end
        numberTextCount = 0
      end
      if n == nil then numberTexts[value] = false else numberTexts[value] = n end
      numberTextCount = numberTextCount + 1
    end
    return n
  end
  local function number(value, default)
    local n = numberOf(value)
    if n == nil then return default end
    return n
  end
  local function globalString(value)
    local text = rawget(_G, value)
    if type(text) == "string" then return text end
    return value
  end

  -- Values.
  function xml.colorOf(el)
    local named = attrOf(el, "color")
    local global = named and rawget(_G, named)
    if type(global) == "table" then
      return tonumber(global.r) or 0, tonumber(global.g) or 0, tonumber(global.b) or 0, tonumber(global.a) or 1
    end
    return number(attrOf(el, "r"), 0), number(attrOf(el, "g"), 0), number(attrOf(el, "b"), 0), number(attrOf(el, "a"), 1)
  end
  local colorOf = xml.colorOf

  local function onlyChildren(el, ctx, allowed)
    local found = {}
    for i = 1, #el do
      local child = el[i]
      if type(child) == "table" then
        if allowed[lower(child.tag)] then
          found[lower(child.tag)] = child
        else
          xml.notRead(ctx, child, el)
        end
      end
    end
    return found
  end
  -- The last child of the one allowed (lower-cased) tag, the others
  -- reported: most elements allow one, and this makes no table for it.
  local function onlyChild(el, ctx, allowed)
    local found
    for i = 1, #el do
      local child = el[i]
      if type(child) == "table" then
        local tag = child.tag
        if (loweredTexts[tag] or lower(tag)) == allowed then
          found = child
        else
          xml.notRead(ctx, child, el)
        end
      end
    end
    return found
  end

  -- x and y, overridden by an AbsDimension child's.
  function xml.sizeOf(el, ctx)
    local attrs = type(el) == "table" and el.attrs
    if type(attrs) ~= "table" then attrs = noAttributes end
    local x, y = numberOf(attrs.x), numberOf(attrs.y)
    local dimension
    if ctx then
      -- Most sizes have no child to look through.
      if #el > 0 then dimension = onlyChild(el, ctx, "absdimension") end
    else
      for i = 1, #el do
        if type(el[i]) == "table" and lower(el[i].tag) == "absdimension" then dimension = el[i] end
      end
    end
    if dimension then
      x = numberOf(attrOf(dimension, "x")) or x
      y = numberOf(attrOf(dimension, "y")) or y
    end
    return x, y
  end
  local sizeOf = xml.sizeOf

  local function insetsOf(el, ctx)
    local source = onlyChild(el, ctx, "absinset") or el
    return number(attrOf(source, "left"), 0), number(attrOf(source, "right"), 0), number(attrOf(source, "top"), 0),
      number(attrOf(source, "bottom"), 0)
  end

  function xml.convertValue(value, kind)
    kind = lower(kind or "string")
    if kind == "number" then return tonumber(value) end
    if kind == "boolean" then return isTrue(value) end
    if kind == "nil" then return nil end
    if kind == "global" then
      local found = rawget(_G, value)
      if found == nil then found = _G[value] end
      if found == nil and type(value) == "string" and string.find(value, ".", 1, true) then
        local current = _G
        for part in string.gmatch(value, "[^%.]+") do
          if type(current) ~= "table" then return nil end
          current = current[part]
        end
        found = current
      end
      return found
    end
    return value
  end
  local convertValue = xml.convertValue

  -- Anchors.
  local function anchorTarget(object, el)
    local attrs = type(el.attrs) == "table" and el.attrs or noAttributes
    local key = attrs.relativekey
    if key ~= nil then return xml.keyPathTarget(object, key), key end
    local relativeTo = attrs.relativeto
    if relativeTo ~= nil then
      local name = __SKV_ExpandParentName(relativeTo, rawget(object, "_parentFrame"))
      return model.frameByIdOrName(name), name
    end
    return rawget(object, "_parentFrame") or rawget(_G, "UIParent"), "UIParent"
  end

  function xml.applyAnchor(object, el, ctx, final)
    local attrs = type(el.attrs) == "table" and el.attrs or noAttributes
    local target, label = anchorTarget(object, el)
    if type(target) ~= "table" then
      if final then
        warn(ctx, el, "Anchor target '" .. tostring(label) .. "' of " .. describe(object) .. " doesn't exist; the anchor is dropped")
      else
        local pending = ctx.pending
        pending[#pending + 1] = { object = object, el = el, ctx = ctx }
      end
      return
    end
    -- The few point names come back on every anchor: their kept upper case.
    local point = upperText(attrs.point or "CENTER")
    local relativePoint = upperText(attrs.relativepoint or point)
    local x, y = numberOf(attrs.x), numberOf(attrs.y)
    local offset = onlyChild(el, ctx, "offset")
    if offset then
      local ox, oy = sizeOf(offset, ctx)
      x, y = ox or x, oy or y
    end
    object:SetPoint(point, target, relativePoint, x or 0, y or 0)
    object._xmlAnchored = true
  end

  -- Scripts.
  local scriptArguments = {
    onevent = "self, event, ...", onupdate = "self, elapsed", onclick = "self, button, down",
    preclick = "self, button, down", postclick = "self, button, down", ondoubleclick = "self, button",
    onenter = "self, motion", onleave = "self, motion", onmousedown = "self, button",
    onmouseup = "self, button, upInside", onmousewheel = "self, delta", ondragstart = "self, button",
    ondragstop = "self", onreceivedrag = "self", onvaluechanged = "self, value, userInput",
    onminmaxchanged = "self, min, max", ontextchanged = "self, userInput", onchar = "self, text",
    onkeydown = "self, key", onkeyup = "self, key", onsizechanged = "self, width, height",
    onverticalscroll = "self, offset", onhorizontalscroll = "self, offset",
    onscrollrangechanged = "self, xrange, yrange", onattributechanged = "self, name, value",
    onhyperlinkclick = "self, link, text, button",
    onhyperlinkenter = "self, link, text, region, left, bottom, width, height",
    onhyperlinkleave = "self, link, text", onfinished = "self, requested", onstop = "self, requested",
    onloop = "self, loopState",
  }

  -- The compiled chunk of each script element by the element, with the file
  -- it was compiled for: a template's scripts are compiled once, not once
  -- for every object that inherits them. Each call of the chunk still makes
  -- a function of its own.
  local compiledScripts = setmetatable({}, { __mode = "k" })

  -- The function of one script element, or nil when none is set.
  function xml.scriptFunction(object, child, ctx)
    local scriptName = tostring(child.tag)
    -- Read here rather than through attrOf: every script of every object
    -- of Blizzard's UI comes here.
    local attrs = child.attrs
    if type(attrs) ~= "table" then attrs = noAttributes end
    local functionName = attrs["function"]
    if functionName ~= nil then
      if functionName == "" then return function() end end
      local fn = rawget(_G, functionName)
      if type(fn) ~= "function" then fn = _G[functionName] end
      if type(fn) ~= "function" then
        warn(ctx, child, scriptName .. " function=\"" .. functionName .. "\" isn't defined when " .. describe(object)
          .. " loads; the script isn't set")
        return nil
      end
      return fn
    end
    local method = attrs.method
    if method ~= nil then
      local label = describe(object)
      return function(self, ...)
        local fn = type(self) == "table" and self[method] or nil
        if type(fn) ~= "function" then
          -- The blame goes to the code that ran the script, past the
          -- wrappers of inherited scripts; with no such caller the message
          -- names the frame alone.
          local level = 2
          while true do
            local info = __debug.getinfo(level, "S")
            if info == nil or info.what == "C" or info.what == "tail" then
              level = 0
              break
            end
            if not string.find(info.source or "", "SKV_Bootstrap", 1, true) then break end
            level = level + 1
          end
          error(label .. " has no method '" .. method .. "' for its " .. scriptName .. " script", level)
        end
        return fn(self, ...)
      end
    end
    local text = child.text
    if type(text) ~= "string" or not string.find(text, "%S") then return nil end
    local compiled = compiledScripts[child]
    local chunk = compiled and compiled.file == ctx.file and compiled.chunk
    if not chunk then
      local arguments = scriptArguments[lower(scriptName)] or "self, ..."
      local line = math.max(1, math.floor(tonumber(child.line) or 1))
      local source = string.rep("\n", line - 1) .. "return function(" .. arguments .. ") " .. text .. "\nend"
      local err
      chunk, err = loadstring(source, "@" .. ctx.file)
      if not chunk then
        reportScriptError(err)
        return nil
      end
      compiledScripts[child] = { file = ctx.file, chunk = chunk }
    end
    local ok, fn = pcall(chunk)
    if not ok or type(fn) ~= "function" then return nil end
    return fn
  end

  -- Whether a file is one of Blizzard's, kept per file: every script of
  -- every object asks.
  local blizzardFiles = {}
  local function isBlizzardFile(file)
    local known = blizzardFiles[file]
    if known == nil then
      known = string.sub(file, 1, 9) == "Blizzard_"
      blizzardFiles[file] = known
    end
    return known
  end

  local function applyScripts(object, el, ctx)
    local scripts = model.scriptsOf(object)
    for i = 1, #el do
      local child = el[i]
      if type(child) == "table" then
        local fn = xml.scriptFunction(object, child, ctx)
        if fn then
          local scriptName = tostring(child.tag)
          local attrs = child.attrs
          if type(attrs) ~= "table" then attrs = noAttributes end
          local inherit = lower(attrs.inherit or "none")
          local old = scripts[scriptName]
          local final
          if inherit == "prepend" and old then
            final = function(...)
              old(...)
              return fn(...)
            end
          elseif inherit == "append" and old then
            final = function(...)
              fn(...)
              return old(...)
            end
          elseif ctx.intrinsic then
            final = fn
          else
            local intrinsics = rawget(object, "_intrinsicScripts")
            final = __SKV_WithIntrinsic(type(intrinsics) == "table" and intrinsics[scriptName] or nil, fn)
          end
          if ctx.intrinsic then
            local intrinsics = rawget(object, "_intrinsicScripts")
            if type(intrinsics) ~= "table" then
              intrinsics = {}
              object._intrinsicScripts = intrinsics
            end
            intrinsics[scriptName] = { fn = final, order = lower(attrOf(child, "intrinsicorder") or "precall") }
          end
          scripts[scriptName] = final
          model.noteScript(object, scriptName)
          __SKV_NoteScriptTaint(object, final, isBlizzardFile(ctx.file))
        end
      end
    end
  end

  -- Fonts.
  local outlines = { normal = "OUTLINE", thick = "THICKOUTLINE" }
  local function fontParts(target, path, height, outline, monochrome)
    if path == nil and height == nil and outline == nil and monochrome == nil then return end
    if type(target.SetFont) ~= "function" then return end
    local currentPath, currentSize, currentFlags
    if type(target.GetFont) == "function" then currentPath, currentSize, currentFlags = target:GetFont() end
    local flags = currentFlags or ""
    if outline ~= nil then flags = outlines[lower(outline)] or "" end
    if isTrue(monochrome) then flags = flags == "" and "MONOCHROME" or (flags .. ", MONOCHROME") end
    target:SetFont(path or currentPath, tonumber(height) or currentSize or 12, flags)
  end

  local fontAttributes = { name = true, inherits = true, font = true, height = true, outline = true, monochrome = true,
    justifyh = true, justifyv = true, spacing = true, virtual = true, filter = true, fixedsize = true, wordwrap = true,
    nonspacewrap = true, maxlines = true, canbeuserscaled = true, slug = true }

  function xml.applyFontDefinition(target, el, ctx)
    changedFrames[target] = true
    xml.reportUnknownAttributes(ctx, el, fontAttributes)
    local inherits = attrOf(el, "inherits")
    if inherits ~= nil then
      local fontObject = model.namedGlobal(inherits)
      if xml.isFontObject(fontObject) then
        if type(target.SetFontObject) == "function" then target:SetFontObject(fontObject) end
        local scaled = rawget(fontObject, "_canBeUserScaled")
        if scaled ~= nil then target._canBeUserScaled = scaled end
      else
        warn(ctx, el, "Font object '" .. inherits .. "' doesn't exist")
      end
    end
    fontParts(target, attrOf(el, "font"), attrOf(el, "height"), attrOf(el, "outline"), attrOf(el, "monochrome"))
    local justifyH, justifyV = attrOf(el, "justifyh"), attrOf(el, "justifyv")
    if justifyH and type(target.SetJustifyH) == "function" then target:SetJustifyH(string.upper(justifyH)) end
    if justifyV and type(target.SetJustifyV) == "function" then target:SetJustifyV(string.upper(justifyV)) end
    local spacing = attrOf(el, "spacing")
    if spacing and type(target.SetSpacing) == "function" then target:SetSpacing(number(spacing, 0)) end
    local wordWrap, nonSpace = attrOf(el, "wordwrap"), attrOf(el, "nonspacewrap")
    if wordWrap and type(target.SetWordWrap) == "function" then target:SetWordWrap(isTrue(wordWrap)) end
    if nonSpace and type(target.SetNonSpaceWrap) == "function" then target:SetNonSpaceWrap(isTrue(nonSpace)) end
    local maxLines = attrOf(el, "maxlines")
    if maxLines and type(target.SetMaxLines) == "function" then target:SetMaxLines(number(maxLines, 0)) end
    local scaled = attrOf(el, "canbeuserscaled")
    if scaled ~= nil then target._canBeUserScaled = isTrue(scaled) end
    for i = 1, #el do
      local child = el[i]
      if type(child) == "table" then
        local tag = lower(child.tag)
        if tag == "color" then
          if type(target.SetTextColor) == "function" then target:SetTextColor(colorOf(child)) end
        elseif tag == "shadow" or tag == "fontheight" then
          xml.children[tag](target, child, ctx, el)
        else
          xml.notRead(ctx, child, el)
        end
      end
    end
  end

  function xml.defineFont(el, ctx, name)
    if type(name) ~= "string" or name == "" then return end
    if model.reservedName(name) then
      warn(ctx, el, "Font name '" .. name .. "' is reserved for SKV's engine globals; the font isn't defined")
      return
    end
    local font = rawget(_G, name)
    if type(font) ~= "table" then
      local createFont = rawget(_G, "CreateFont")
      if type(createFont) ~= "function" then return end
      font = createFont(name)
    end
    if type(font) == "table" then xml.applyFontDefinition(font, el, ctx) end
  end

  -- Attributes.
  local A = {}
  xml.attributes = A
  local lowerAndKeep = model.lowerAndKeep
  A.hidden = function(object, value)
    -- isTrue, written out: most regions of a template are hidden.
    object._shown = not (type(value) == "string" and (loweredTexts[value] or lowerAndKeep(value)) == "true")
    __SKV_FRAME_SHOWN_MOVES.count = __SKV_FRAME_SHOWN_MOVES.count + 1
  end
  A.alpha = function(object, value) call(object, "SetAlpha", number(value, 1)) end
  A.scale = function(object, value) call(object, "SetScale", number(value, 1)) end
  A.id = function(object, value) call(object, "SetID", number(value, 0)) end
  A.setallpoints = function(object, value)
    if not isTrue(value) then return end
    -- The root UIParent is the screen already; its parent would be itself.
    if rawget(object, "_parentFrame") == nil and rawget(object, "_dagId") == "UIParent" then return end
    object:SetAllPoints(rawget(object, "_parentFrame"))
    object._xmlAnchored = true
  end
  A.thickness = function(object, value) call(object, "SetThickness", number(value, 1)) end
  A.framestrata = function(object, value) call(object, "SetFrameStrata", string.upper(value)) end
  A.framelevel = function(object, value) call(object, "SetFrameLevel", number(value, 0)) end
  A.useparentlevel = function(object, value)
    local parent = rawget(object, "_parentFrame")
    if isTrue(value) and parent then call(object, "SetFrameLevel", rawget(parent, "_level") or 0) end
  end
  local booleanSetters = {
    toplevel = "SetToplevel", movable = "SetMovable", resizable = "SetResizable", enablemouse = "EnableMouse",
    enablemouseclicks = "SetMouseClickEnabled", enablemousemotion = "SetMouseMotionEnabled",
    enablekeyboard = "EnableKeyboard", clampedtoscreen = "SetClampedToScreen", dontsaveposition = "SetDontSavePosition",
    ignoreparentalpha = "SetIgnoreParentAlpha", ignoreparentscale = "SetIgnoreParentScale",
    clipchildren = "SetClipsChildren", propagatekeyboardinput = "SetPropagateKeyboardInput",
    fixedframestrata = "SetFixedFrameStrata", fixedframelevel = "SetFixedFrameLevel",
    hyperlinksenabled = "SetHyperlinksEnabled", motionscriptswhiledisabled = "SetMotionScriptsWhileDisabled",
    checked = "SetChecked", autofocus = "SetAutoFocus", numeric = "SetNumeric", multiline = "SetMultiLine",
    obeystepondrag = "SetObeyStepOnDrag", reversefill = "SetReverseFill", rotatestexture = "SetRotatesTexture",
    horiztile = "SetHorizTile", verttile = "SetVertTile", desaturated = "SetDesaturated", wordwrap = "SetWordWrap",
    nonspacewrap = "SetNonSpaceWrap", indentedwordwrap = "SetIndentedWordWrap", smoothscaling = "SetSmoothScaling",
    reverse = "SetReverse", drawswipe = "SetDrawSwipe", drawedge = "SetDrawEdge", drawbling = "SetDrawBling",
    usecircularedge = "SetUseCircularEdge", hidecountdownnumbers = "SetHideCountdownNumbers",
    collapseslayout = "SetCollapsesLayout", roundlayouttonearestpixel = "SetRoundLayoutToNearestPixel",
    ignorechildrenforbounds = "SetIgnoringChildrenForBounds", framebuffer = "SetIsFrameBuffer",
  }
  for attribute, method in pairs(booleanSetters) do
    A[attribute] = function(object, value) call(object, method, isTrue(value)) end
  end
  A.propagatemouseinput = function(object, value)
    local mode = lower(value)
    if mode == "motion" or mode == "both" then call(object, "SetPropagateMouseMotion", true) end
    if mode == "clicks" or mode == "both" then call(object, "SetPropagateMouseClicks", true) end
  end
  A.roleset = function(object, value) call(object, "SetRolesets", value) end
  for attribute, method in pairs({ displayduration = "SetTimeVisible", fadeduration = "SetFadeDuration",
    fadepower = "SetFadePower" }) do
    A[attribute] = function(object, value) call(object, method, tonumber(value)) end
  end
  for attribute, method in pairs({ insertmode = "SetInsertMode", orientation = "SetOrientation",
    fillstyle = "SetFillStyle", alphamode = "SetBlendMode", justifyh = "SetJustifyH", justifyv = "SetJustifyV" }) do
    A[attribute] = function(object, value) call(object, method, string.upper(value)) end
  end
  for attribute, method in pairs({ registerforclicks = "RegisterForClicks", registerfordrag = "RegisterForDrag",
    passthroughbuttons = "SetPassThroughButtons" }) do
    A[attribute] = function(object, value)
      local parts = model.splitNames(value)
      call(object, method, unpack(parts, 1, #parts))
    end
  end
  A.text = function(object, value, _, _, state)
    local text = globalString(value)
    if rawget(object, "_type") == "FontString" then
      call(object, "SetText", text)
    else
      state.text = text
    end
  end
  for attribute, row in pairs({ letters = { "SetMaxLetters", 0 }, valuestep = { "SetValueStep", 0 },
    stepsperpage = { "SetStepsPerPage", 1 }, maxlines = { "SetMaxLines", 0 }, spacing = { "SetSpacing", 0 },
    visiblebytes = { "SetVisibleTextByteLimit", 0 } }) do
    A[attribute] = function(object, value) call(object, row[1], number(value, row[2])) end
  end
  local function valueRange(object, _, el, _, state)
    if state.range then return end
    state.range = true
    if model.ownMethod(object, "GetMinMaxValues") then
      local currentMin, currentMax = object:GetMinMaxValues()
      local min, max = tonumber(attrOf(el, "minvalue")), tonumber(attrOf(el, "maxvalue"))
      if min ~= nil or max ~= nil then call(object, "SetMinMaxValues", min or currentMin, max or currentMax) end
    end
    local default = tonumber(attrOf(el, "defaultvalue"))
    if default ~= nil then call(object, "SetValue", default) end
  end
  A.minvalue, A.maxvalue, A.defaultvalue = valueRange, valueRange, valueRange
  A.file = function(object, value) call(object, "SetTexture", value) end
  A.atlas = function(object, value, el) call(object, "SetAtlas", value, isTrue(attrOf(el, "useatlassize"))) end
  local function fontAttributes(object, _, el, _, state)
    if state.font then return end
    state.font = true
    fontParts(object, attrOf(el, "font"), nil, attrOf(el, "outline"), attrOf(el, "monochrome"))
  end
  A.font, A.outline, A.monochrome = fontAttributes, fontAttributes, fontAttributes
  local function wrapModes(object, _, el, _, state)
    if state.wrap then return end
    state.wrap = true
    local h, v = attrOf(el, "hwrapmode"), attrOf(el, "vwrapmode")
    local set = rawget(_G, "__SKV_SetWrapModes")
    if type(set) == "function" then
      set(object, h, v)
    else
      if h then object._wrapH = string.upper(h) end
      if v then object._wrapV = string.upper(v) end
    end
  end
  A.hwrapmode, A.vwrapmode = wrapModes, wrapModes
  local function rotation(object, value) call(object, "SetRotation", math.rad(number(value, 0))) end
  A.rotation, A.degrees = rotation, rotation
  A.mask = function(object, value) call(object, "SetMask", value) end
  A.drawlayer = function(object, value, el, ctx)
    local kind = model.isRegion(object) and "" or string.lower(tostring(rawget(object, "_type")))
    if kind == "statusbar" then
      object._barLayer = string.upper(value)
      local bar = model.ownMethod(object, "GetStatusBarTexture") and object:GetStatusBarTexture()
      if type(bar) == "table" and type(bar.SetDrawLayer) == "function" then bar:SetDrawLayer(object._barLayer) end
    elseif kind == "modelscene" then
      call(object, "SetDrawLayer", value)
    else
      -- Reported under its written name, as every attribute not read is.
      xml.attributeNotRead(ctx, el, "drawlayer")
    end
  end
  A.protected = function(object, value) if isTrue(value) then call(object, "SetProtected", true) end end
  A.propagatehyperlinkstoparent = function(object, value) object._propagateHyperlinksToParent = isTrue(value) end
  A.resizetofitcontents = function(object, value) object._resizeToFitContents = isTrue(value) end
  A.hyperlinkformat = function(object, value) call(object, "SetHyperlinkFormat", value) end
  A.scaleanimationmode = function(object, value)
    local enum = rawget(Enum, "FontStringScaleAnimationMode")
    local mode = value
    if type(enum) == "table" then
      for name, number in pairs(enum) do
        if lower(name) == lower(value) then mode = number end
      end
    end
    call(object, "SetScaleAnimationMode", mode)
  end
  A.securereferencekey = function(object, value)
    local store = rawget(_G, "StoreSecureReference")
    if type(store) == "function" then store(value, object) end
  end
  A.securitydisablesettext = function(object, value)
    if isTrue(value) then call(object, "SetSecurityDisableSetText", true) end
  end
  A.securitydisablepaste = function(object, value)
    if isTrue(value) then call(object, "SetSecurityDisablePaste", true) end
  end
  local function ignored() end
  for _, attribute in ipairs({ "flattenrenderlayers", "snaptopixelgrid", "texelsnappingbias", "ignorearrows",
    "historylines", "countinvisibleletters", "bytes", "invisiblebytes", "jumpnavigateenabled", "jumpnavigatestart",
    "imefont", "retainclickthroughoverride", "propagatemouseinputmask", "nonblocking", "facingleft" }) do
    A[attribute] = ignored
  end

  -- Child elements.
  local C = {}
  xml.children = C
  local common = model.common
  C.size = function(object, el, ctx)
    local x, y = sizeOf(el, ctx)
    -- An unprotected object whose setters are the engine's own takes the
    -- size as they would write it, without the two calls.
    if x and y and rawget(object, "_protected") ~= true and object.SetWidth == common.SetWidth
        and object.SetHeight == common.SetHeight then
      object._width = x
      changedFrames[object] = true
      object._height = y
      return
    end
    if x then object:SetWidth(x) end
    if y then object:SetHeight(y) end
  end
  C.anchors = function(object, el, ctx)
    for i = 1, #el do
      local child = el[i]
      if type(child) == "table" then
        local tag = child.tag
        if (loweredTexts[tag] or lower(tag)) == "anchor" then
          xml.applyAnchor(object, child, ctx, false)
        else
          xml.notRead(ctx, child, el)
        end
      end
    end
  end
  C.layers = function(object, el, ctx)
    for i = 1, #el do
      local layerEl = el[i]
      if type(layerEl) == "table" then
        local tag = layerEl.tag
        if (loweredTexts[tag] or lower(tag)) == "layer" then
          local attrs = layerEl.attrs
          if type(attrs) ~= "table" then attrs = noAttributes end
          local layer = { level = upperText(attrs.level or "ARTWORK"), sublevel = number(attrs.texturesublevel, 0) }
          for j = 1, #layerEl do
            if type(layerEl[j]) == "table" then xml.createObject(layerEl[j], object, layer, ctx) end
          end
        else
          xml.notRead(ctx, layerEl, el)
        end
      end
    end
  end
  C.frames = function(object, el, ctx)
    for i = 1, #el do
      if type(el[i]) == "table" then xml.createObject(el[i], object, nil, ctx) end
    end
  end
  C.scripts = applyScripts
  C.keyvalues = function(object, el, ctx)
    for i = 1, #el do
      local child = el[i]
      if type(child) == "table" then
        if lower(child.tag) == "keyvalue" then
          local attrs = child.attrs
          if type(attrs) ~= "table" then attrs = noAttributes end
          local key = convertValue(attrs.key, attrs.keytype)
          if key ~= nil then object[key] = convertValue(attrs.value, attrs.type) end
        else
          xml.notRead(ctx, child, el)
        end
      end
    end
  end
  C.mixins = function(object, el, ctx)
    for i = 1, #el do
      local child = el[i]
      if type(child) == "table" and lower(child.tag) == "mixin" then
        local key = attrOf(child, "key")
        if key then xml.applyMixins(object, key, ctx, child) end
      elseif type(child) == "table" then
        xml.notRead(ctx, child, el)
      end
    end
  end
  C.forbiddenaspects = function(object, el, ctx)
    for i = 1, #el do
      local child = el[i]
      if type(child) == "table" and lower(child.tag) == "forbiddenaspect" then
        local kept = rawget(object, "_forbiddenAspects")
        if type(kept) ~= "table" then
          kept = {}
          object._forbiddenAspects = kept
        end
        kept[#kept + 1] = attrOf(child, "aspect")
      elseif type(child) == "table" then
        xml.notRead(ctx, child, el)
      end
    end
  end
  C.attributes = function(object, el, ctx)
    for i = 1, #el do
      local child = el[i]
      if type(child) == "table" and lower(child.tag) == "attribute" then
        local name = attrOf(child, "name")
        if name ~= nil then
          local attributes = rawget(object, "_attributes")
          if type(attributes) ~= "table" then
            attributes = {}
            object._attributes = attributes
          end
          attributes[name] = convertValue(attrOf(child, "value"), attrOf(child, "type"))
        end
      elseif type(child) == "table" then
        xml.notRead(ctx, child, el)
      end
    end
  end
  for tag, method in pairs({ hitrectinsets = "SetHitRectInsets", clamprectinsets = "SetClampRectInsets",
    textinsets = "SetTextInsets" }) do
    C[tag] = function(object, el, ctx) call(object, method, insetsOf(el, ctx)) end
  end
  C.resizebounds = function(object, el, ctx)
    local parts = onlyChildren(el, ctx, { minresize = true, maxresize = true })
    local minW, minH, maxW, maxH
    if parts.minresize then minW, minH = sizeOf(parts.minresize, ctx) end
    if parts.maxresize then maxW, maxH = sizeOf(parts.maxresize, ctx) end
    call(object, "SetResizeBounds", minW or 0, minH or 0, maxW, maxH)
  end
  local function textureChild(method, level, blend)
    local layer = { level = level, sublevel = 0, blend = blend }
    return function(object, el, ctx)
      local texture = xml.createObject(el, object, layer, ctx, "Texture")
      if texture then call(object, method, texture) end
    end
  end
  C.normaltexture = textureChild("SetNormalTexture", "ARTWORK")
  C.pushedtexture = textureChild("SetPushedTexture", "ARTWORK")
  C.disabledtexture = textureChild("SetDisabledTexture", "ARTWORK")
  C.highlighttexture = textureChild("SetHighlightTexture", "HIGHLIGHT", "ADD")
  C.checkedtexture = textureChild("SetCheckedTexture", "OVERLAY")
  C.disabledcheckedtexture = textureChild("SetDisabledCheckedTexture", "OVERLAY")
  C.thumbtexture = textureChild("SetThumbTexture", "ARTWORK")
  for _, kind in ipairs({ "ColorWheelTexture", "ColorWheelThumbTexture", "ColorValueTexture", "ColorValueThumbTexture",
    "ColorAlphaTexture", "ColorAlphaThumbTexture" }) do
    C[string.lower(kind)] = textureChild("Set" .. kind, "ARTWORK")
  end
  local buttonTextLayer = { level = "ARTWORK", sublevel = 0 }
  C.buttontext = function(object, el, ctx)
    local text = xml.createObject(el, object, buttonTextLayer, ctx, "FontString")
    if not text then return end
    call(object, "SetFontString", text)
  end
  for tag, method in pairs({ normalfont = "SetNormalFontObject", highlightfont = "SetHighlightFontObject",
    disabledfont = "SetDisabledFontObject" }) do
    C[tag] = function(object, el, ctx)
      local style = attrOf(el, "style")
      local fontObject = style and model.namedGlobal(style)
      if xml.isFontObject(fontObject) then
        call(object, method, fontObject)
      else
        warn(ctx, el, "Font object '" .. tostring(style) .. "' doesn't exist")
      end
    end
  end
  C.pushedtextoffset = function(object, el, ctx)
    local x, y = sizeOf(el, ctx)
    call(object, "SetPushedTextOffset", x or 0, y or 0)
  end
  C.bartexture = function(object, el, ctx)
    local bar = xml.createObject(el, object, { level = rawget(object, "_barLayer") or "ARTWORK", sublevel = 0 }, ctx, "Texture")
    if bar then call(object, "SetStatusBarTexture", bar) end
  end
  C.barcolor = function(object, el) call(object, "SetStatusBarColor", colorOf(el)) end
  C.highlightcolor = function(object, el) call(object, "SetHighlightColor", colorOf(el)) end
  C.scrollchild = function(object, el, ctx)
    for i = 1, #el do
      if type(el[i]) == "table" then
        local child = xml.createObject(el[i], object, nil, ctx)
        if child then call(object, "SetScrollChild", child) end
      end
    end
  end
  C.fontstring = function(object, el, ctx)
    if type(object.SetFontObject) == "function" and model.ownMethod(object, "SetFontObject") then
      xml.applyFontDefinition(object, el, ctx)
    else
      warn(ctx, el, "<FontString> sets a font, which a " .. tostring(rawget(object, "_type")) .. " doesn't have; it's ignored")
    end
  end
  for index = 1, 3 do
    C["fontstringheader" .. index] = function(object, el, ctx)
      local proxy = rawget(_G, "__SKV_SimpleHTMLTypeProxy")
      if type(proxy) ~= "function" then return end
      local target = proxy(object, "H" .. index)
      if type(target) == "table" then xml.applyFontDefinition(target, el, ctx) end
    end
  end
  C.radialprogressbar = function(object, el, ctx, parentEl)
    local kind = rawget(object, "_type")
    if kind ~= "Texture" and kind ~= "MaskTexture" then
      xml.notRead(ctx, el, parentEl)
      return
    end
    local reverse = attrOf(el, "reverse")
    object._radialProgressBar = { startOffset = tonumber(attrOf(el, "startoffset")), endOffset = tonumber(attrOf(el, "endoffset")),
      reverse = reverse ~= nil and isTrue(reverse) or nil }
  end
  C.texcoords = function(object, el, ctx)
    local rect = onlyChild(el, ctx, "rect")
    if rect then
      local values = {}
      for i, key in ipairs({ "ulx", "uly", "llx", "lly", "urx", "ury", "lrx", "lry" }) do
        values[i] = number(attrOf(rect, key), 0)
      end
      call(object, "SetTexCoord", unpack(values, 1, 8))
    else
      call(object, "SetTexCoord", number(attrOf(el, "left"), 0), number(attrOf(el, "right"), 1),
        number(attrOf(el, "top"), 0), number(attrOf(el, "bottom"), 1))
    end
  end
  C.color = function(object, el)
    if rawget(object, "_type") == "Texture" then
      if rawget(object, "_texture") ~= nil or rawget(object, "_atlas") ~= nil then
        call(object, "SetVertexColor", colorOf(el))
      else
        call(object, "SetColorTexture", colorOf(el))
      end
    else
      call(object, "SetTextColor", colorOf(el))
    end
  end
  C.gradient = function(object, el, ctx)
    local parts = onlyChildren(el, ctx, { mincolor = true, maxcolor = true })
    local createColor = rawget(_G, "CreateColor")
    local function colourObject(part)
      local r, g, b, a = 1, 1, 1, 1
      if part then r, g, b, a = colorOf(part) end
      if type(createColor) == "function" then return createColor(r, g, b, a) end
      return { r = r, g = g, b = b, a = a }
    end
    call(object, "SetGradient", string.upper(attrOf(el, "orientation") or "HORIZONTAL"), colourObject(parts.mincolor),
      colourObject(parts.maxcolor))
  end
  C.shadow = function(object, el, ctx)
    local parts = onlyChildren(el, ctx, { offset = true, color = true })
    if parts.color and type(object.SetShadowColor) == "function" then object:SetShadowColor(colorOf(parts.color)) end
    local x, y = tonumber(attrOf(el, "x")), tonumber(attrOf(el, "y"))
    if parts.offset then
      local ox, oy = sizeOf(parts.offset, ctx)
      x, y = ox or x, oy or y
    end
    if (x or y) and type(object.SetShadowOffset) == "function" then object:SetShadowOffset(x or 0, y or 0) end
  end
  C.fontheight = function(object, el, ctx)
    local value = tonumber(attrOf(el, "val"))
    local absolute = onlyChild(el, ctx, "absvalue")
    if absolute then value = tonumber(attrOf(absolute, "val")) or value end
    if value then fontParts(object, nil, value, nil, nil) end
  end
  C.animations = function(object, el, ctx, parentEl)
    local load = model.loadAnimations
    if load then load(object, el, ctx) else xml.notRead(ctx, el, parentEl) end
  end
  C.maskedtextures = function(object, el, ctx)
    for i = 1, #el do
      local child = el[i]
      if type(child) == "table" and lower(child.tag) == "maskedtexture" then
        local masks = ctx.masks
        masks[#masks + 1] = { mask = object, key = attrOf(child, "childkey"), el = child, ctx = ctx }
      elseif type(child) == "table" then
        xml.notRead(ctx, child, el)
      end
    end
  end
  local swipeAttributes = { file = true }
  for tag, method in pairs({ swipetexture = "SetSwipeTexture", edgetexture = "SetEdgeTexture",
    blingtexture = "SetBlingTexture" }) do
    C[tag] = function(object, el, ctx)
      xml.reportUnknownAttributes(ctx, el, swipeAttributes)
      local colour = onlyChild(el, ctx, "color")
      local r, g, b, a = 1, 1, 1, 1
      if colour then r, g, b, a = colorOf(colour) end
      call(object, method, attrOf(el, "file"), r, g, b, a)
    end
  end
  local insetAttributes = { left = true, right = true, top = true, bottom = true }
  C.viewinsets = function(object, el, ctx)
    xml.reportUnknownAttributes(ctx, el, insetAttributes)
    call(object, "SetViewInsets", number(attrOf(el, "left"), 0), number(attrOf(el, "right"), 0),
      number(attrOf(el, "top"), 0), number(attrOf(el, "bottom"), 0))
  end
end
