-- Section 12: the XML UI loader. The host hands __SKV_LoadXml the runs of a
-- file's top-level UI elements (each element a table: tag, attrs by
-- lower-cased name, names as written, text, line, children 1..n). The
-- loader registers templates and intrinsic types, builds objects, applies
-- templates, attributes and children, resolves anchors (also to frames
-- defined later in the element), and runs OnLoad children first. What it
-- doesn't read it reports, once per place and message; it never skips in
-- silence. The attribute and child handlers are tables (next file).
do
  -- Asked on every object the UI builds: upvalues, not look-ups in the
  -- global table, which Blizzard's UI fills with tens of thousands of names.
  local type, rawget, rawset, tonumber, tostring, pairs, ipairs = type, rawget, rawset, tonumber, tostring, pairs, ipairs
  local model = __SKV_FRAME_MODEL
  local xml = {}
  model.xml = xml

  __SKV_XmlBuildDepth = 0
  __SKV_TextChangeHold = 0
  __SKV_HeldTextChanges = {}

  -- Every tag and many attributes are lowered: the kept texts are read here
  -- without the call of model.lowered.
  local loweredTexts, lowerAndKeep = model.loweredTexts, model.lowerAndKeep
  local function lower(text)
    if not text then text = "" end
    return loweredTexts[text] or lowerAndKeep(text)
  end
  local function attrOf(el, key)
    local attrs = type(el) == "table" and el.attrs
    if type(attrs) ~= "table" then return nil end
    return attrs[key]
  end
  local function isTrue(value)
    return type(value) == "string" and (loweredTexts[value] or lowerAndKeep(value)) == "true"
  end
  xml.lower, xml.attrOf, xml.isTrue = lower, attrOf, isTrue

  -- The "file:line" text of an element applied under ctx: an object's
  -- source and the loader's location while it applies. A template's
  -- elements are applied from the same element and file to every object
  -- that inherits them, so their text is kept per element instead of
  -- joined every time. Other elements make one object each, and Blizzard's
  -- files load with the collector stopped: keeping theirs would only grow
  -- the heap.
  local elementLocations = setmetatable({}, { __mode = "k" })
  -- The texts of line numbers: Lua writes a number through the C library's
  -- "%.14g", many times slower than a look-up. At most a few thousand kept.
  local lineTexts, lineTextCount = {}, 0
  local function lineText(line)
    local text = lineTexts[line]
    if text == nil then
      text = tostring(line)
      if lineTextCount < 4096 and line == line then
        lineTexts[line] = text
        lineTextCount = lineTextCount + 1
      end
    end
    return text
  end
  xml.lineText = lineText
  local function elementLocation(ctx, el)
    local file = ctx.file
    if not ctx.inTemplate then return file .. ":" .. lineText(el.line or 1) end
    local known = elementLocations[el]
    if known ~= nil and known.file == file then return known.text end
    local text = file .. ":" .. lineText(el.line or 1)
    elementLocations[el] = { file = file, text = text }
    return text
  end

  local warned = {}
  local function warnAt(location, message)
    local key = location .. "\0" .. message
    if warned[key] then return end
    warned[key] = true
    __host_ui_warn(location, message)
  end
  -- A report at the element's line of the context's file.
  local function warn(ctx, el, message)
    local location = ctx.file
    local line = type(el) == "table" and tonumber(el.line) or nil
    if line then location = location .. ":" .. line end
    warnAt(location, message)
  end
  xml.warn = warn

  local function describe(object)
    if type(object) ~= "table" then return tostring(object) end
    local name = rawget(object, "_name")
    if type(name) == "string" and name ~= "" then return name end
    return tostring(rawget(object, "_dagId") or rawget(object, "_objType") or "?")
  end
  xml.describe = describe

  local function eachName(list)
    return string.gmatch(tostring(list or ""), "[^,%s]+")
  end
  xml.eachName = eachName

  function xml.newContext(file)
    return { file = tostring(file or "?"), pending = {}, loads = {}, masks = {} }
  end
  -- A template's own file, every other field from the outer context.
  function xml.subContext(ctx, file)
    return setmetatable({ file = file }, { __index = ctx })
  end

  local frameTags = {}
  for _, name in ipairs({ "Frame", "Button", "CheckButton", "EditBox", "Slider", "StatusBar", "ScrollFrame",
    "MessageFrame", "ScrollingMessageFrame", "GameTooltip", "Cooldown", "ColorSelect", "SimpleHTML", "Model",
    "PlayerModel", "DressUpModel", "TabardModel", "CinematicModel", "ModelScene", "Minimap", "MovieFrame", "Browser",
    "UnitPositionFrame", "OffScreenFrame", "Checkout", "ArchaeologyDigSiteFrame", "QuestPOIFrame",
    "ScenarioPOIFrame", "FogOfWarFrame" }) do
    frameTags[string.lower(name)] = name
  end
  local regionTags = { texture = "Texture", fontstring = "FontString", masktexture = "MaskTexture", line = "Line" }
  local gameIntrinsics = { itembutton = "Button", dropdownbutton = "Button", eventbutton = "Button",
    containedalertframe = "Button", eventframe = "Frame", eventeditbox = "EditBox", eventscrollframe = "ScrollFrame" }

  -- The element being applied, for the messages of the code it runs. The
  -- global is nil between loads, so a plain assignment would be a new
  -- global every time, which the global table's store judges for taint
  -- with a walk of the whole stack: the engine's own global is set raw
  -- (written out where every element and every object sets it).
  local function setXmlLocation(location)
    rawset(_G, "__SKV_XmlLocation", location)
  end

  -- Building runs under the build depth; the location and depth come back
  -- even when a step raises.
  local function build(fn, ...)
    local savedLocation = rawget(_G, "__SKV_XmlLocation")
    __SKV_XmlBuildDepth = __SKV_XmlBuildDepth + 1
    local ok, err = pcall(fn, ...)
    setXmlLocation(savedLocation)
    __SKV_XmlBuildDepth = __SKV_XmlBuildDepth - 1
    if not ok then error(err, 0) end
  end
  xml.build = build

  local function elementType(el)
    local tag = lower(el.tag)
    if frameTags[tag] or regionTags[tag] then return frameTags[tag] or regionTags[tag] end
    local intrinsic = __SKV_XML_INTRINSICS[tag]
    if intrinsic then return intrinsic.base end
    if gameIntrinsics[tag] then return gameIntrinsics[tag] end
    return nil
  end

  -- What an inherits list resolves to (the attributes it gives and the
  -- order its templates apply in) is worked out once per list text and
  -- shared by every object that names it: Blizzard's UI builds tens of
  -- thousands of objects from a few thousand lists. A list may name a
  -- template that isn't registered yet, so registering one forgets them all.
  local chains = {}
  local function forgetChains()
    chains = {}
  end
  local function chainOf(list)
    local chain = chains[list]
    if chain == nil then
      chain = { attrs = {} }
      chains[list] = chain
    end
    return chain
  end

  local function registerTemplate(el, ctx)
    local name = attrOf(el, "name")
    if type(name) ~= "string" or name == "" then
      warn(ctx, el, "A template (virtual or intrinsic) needs a name; this one is skipped")
      return
    end
    if __SKV_XML_TEMPLATES[name] ~= nil then return end
    __SKV_XML_TEMPLATES[name] = { el = el, file = ctx.file }
    forgetChains()
    if isTrue(attrOf(el, "intrinsic")) then
      __SKV_XML_INTRINSICS[lower(name)] = { base = elementType(el) or "Frame", template = name }
    end
  end
  xml.registerTemplate = registerTemplate

  -- The templates of Blizzard's start-up UI, carried for its stand-in when
  -- Blizzard's UI is off: lineOf answers a lower-cased name with the
  -- defining file and the element as a constructor, { tag, attrs, child … },
  -- and the template is registered as that file's XML would register it.
  -- Its script handlers name global functions, or methods of the mixins
  -- their element names; those the world doesn't define itself
  -- (worldFunction, given the function's name, or the mixin's and the
  -- method's) are left out, since their stand-ins do nothing but report
  -- each call. The engine's own types and the world's Lua templates stay
  -- the world's.
  local function keptHandler(attrs, ownerAttrs, worldFunction)
    local fn = attrs["function"]
    if fn ~= nil then return worldFunction(fn) end
    local method = attrs.method
    local mixins = ownerAttrs and (ownerAttrs.mixin or ownerAttrs.securemixin)
    if type(method) ~= "string" or type(mixins) ~= "string" then return false end
    for mixin in eachName(mixins) do
      if worldFunction(mixin, method) then return true end
    end
    return false
  end
  local function carriedElement(node, depth, worldFunction, ownerAttrs)
    local el = { tag = node[1], attrs = node[2], text = "" }
    if depth < 64 then
      local scripts = node[1] == "Scripts"
      for i = 3, #node do
        local child = node[i]
        if not scripts or keptHandler(child[2], ownerAttrs, worldFunction) then
          el[#el + 1] = carriedElement(child, depth + 1, worldFunction, node[2])
        end
      end
    end
    return el
  end
  -- The element and file of a carried line; nil for a line that doesn't read.
  -- Its reader is the bootstrap's own, whatever an addon makes of the global.
  local loadstring, pcall = loadstring, pcall
  local function carriedLine(line, worldFunction)
    local file, text = string.match(line, "^([^\t]*)\t(.*)$")
    local chunk = text and loadstring("return " .. text, "=" .. file)
    if not chunk then return nil end
    local ok, node = pcall(chunk)
    if not ok or type(node) ~= "table" then return nil end
    return carriedElement(node, 0, worldFunction), file
  end
  -- A carried font or font family, defined as its file would define it.
  function xml.defineCarriedFont(line, name)
    local el, file = carriedLine(line, function() return false end)
    if not el then return nil end
    local ctx = xml.newContext(file)
    if lower(el.tag) == "fontfamily" then
      for i = 1, #el do
        local member = el[i]
        for j = 1, #member do xml.defineFont(member[j], ctx, name) end
      end
    else
      xml.defineFont(el, ctx, name)
    end
    return rawget(_G, name)
  end
  -- The carried lines' handlers keep only the world's own functions.
  local carriedWorldFunction = function() return false end
  function xml.carryTemplates(lineOf, intrinsics, worldFunction)
    local lowerAscii = string.lower
    carriedWorldFunction = worldFunction
    model.carriedTemplate = function(name)
      local key = lowerAscii(name)
      -- "@" and "#" start the carried fonts' and frames' lines, which are
      -- no templates.
      local first = string.sub(key, 1, 1)
      if frameTags[key] or first == "@" or first == "#" or __SKV_TEMPLATES[name] ~= nil then return nil end
      local line = lineOf(key)
      local el, file
      if line then el, file = carriedLine(line, worldFunction) end
      if not el then return nil end
      local template = { el = el, file = file }
      __SKV_XML_TEMPLATES[attrOf(el, "name") or name] = template
      return template
    end
    for _, entry in ipairs(intrinsics) do
      local name, base = entry[1], entry[2]
      local key = lowerAscii(name)
      if not frameTags[key] and __SKV_XML_INTRINSICS[key] == nil and __SKV_TEMPLATES[name] == nil then
        __SKV_XML_INTRINSICS[key] = { base = base, template = name }
      end
    end
  end

  -- parent, parentKey, parentArray: the element's own, else the last
  -- template of its inherits list that gives one.
  -- Inherits lists may name a template twice at every level; the budget
  -- keeps such a file from taking exponential time within the depth limit.
  local templateBudget = 1024
  xml.templateBudget = templateBudget
  local function inheritedAttr(el, key, depth, budget)
    local attrs = type(el) == "table" and el.attrs
    if type(attrs) ~= "table" then return nil end
    local own = attrs[key]
    if own ~= nil then return own end
    -- Most elements give the key themselves or inherit nothing: they
    -- answer before the walk's budget is made.
    local inherits = attrs.inherits
    if inherits == nil then return nil end
    depth = depth or 0
    if depth >= 32 then return nil end
    budget = budget or { left = templateBudget }
    local found
    for name in eachName(inherits) do
      local template = __SKV_XML_TEMPLATES[name]
      if template and budget.left > 0 then
        budget.left = budget.left - 1
        local value = inheritedAttr(template.el, key, depth + 1, budget)
        if value ~= nil then found = value end
      end
    end
    return found
  end
  xml.inheritedAttr = inheritedAttr

  -- inheritedAttr with the inherits list's answer kept in its chain.
  local noValue = {}
  -- The answer for an inherits list text whose kept answers (known)
  -- hold none for this key yet, kept there.
  local function chainValue(known, inherits, key)
    local value = inheritedAttr({ attrs = { inherits = inherits } }, key, 0)
    if value == nil then value = noValue end
    known[key] = value
    if value == noValue then return nil end
    return value
  end
  -- The same, of an element whose attributes table the caller has read.
  local function chainAttrIn(el, attrs, key)
    local own = attrs[key]
    if own ~= nil then return own end
    local inherits = attrs.inherits
    -- Most elements inherit nothing: there is nothing to walk.
    if inherits == nil then return nil end
    if type(inherits) ~= "string" then return inheritedAttr(el, key) end
    local known = chainOf(inherits).attrs
    local value = known[key]
    if value == nil then return chainValue(known, inherits, key) end
    if value == noValue then return nil end
    return value
  end
  local function chainAttr(el, key)
    local attrs = type(el) == "table" and el.attrs
    if type(attrs) ~= "table" then return nil end
    return chainAttrIn(el, attrs, key)
  end

  function __SKV_ResolveFrameType(frameType, callerLocation)
    local text = frameType or "Frame"
    local lowered = loweredTexts[text] or lower(text)
    local intrinsic = __SKV_XML_INTRINSICS[lowered]
    if intrinsic then return intrinsic.base, intrinsic.template end
    local base = gameIntrinsics[lowered]
    if base then
      warnAt(tostring(callerLocation or "CreateFrame"), "CreateFrame(\"" .. tostring(frameType)
        .. "\"): a Blizzard intrinsic type from FrameXML, which SKV doesn't load; built as a plain " .. base)
      return base
    end
    return frameType
  end

  local function putOnOwner(object, owner, key, array)
    if type(owner) ~= "table" then return end
    if key ~= nil then
      owner[key] = object
      rawset(object, "_parentKey", key)
    end
    if array ~= nil then
      local list = rawget(owner, array)
      if type(list) ~= "table" then
        list = {}
        owner[array] = list
      end
      list[#list + 1] = object
    end
  end
  xml.putOnOwner = putOnOwner

  -- What a dotted key path such as "$parent.Icon" names, walked from start;
  -- nil when a step before the last finds no table.
  function xml.keyPathTarget(start, key)
    local current = start
    for part in string.gmatch(tostring(key), "[^%.]+") do
      if type(current) ~= "table" then return nil end
      if string.sub(lower(part), 1, 7) == "$parent" then
        current = rawget(current, "_parentFrame")
      else
        current = current[part]
      end
    end
    return current
  end

  local applyElement, applyTemplateList

  local noAttributes = {}
  local regionTypes = model.regionTypes
  -- Creates the object of an element under parent; nil when nothing is built.
  local function createObject(el, parent, layer, ctx, forcedType)
    local attrs = el.attrs
    if type(attrs) ~= "table" then attrs = noAttributes end
    local intrinsicMark, virtualMark = attrs.intrinsic, attrs.virtual
    if intrinsicMark ~= nil and isTrue(intrinsicMark) then
      registerTemplate(el, ctx)
      return nil
    end
    if virtualMark ~= nil and isTrue(virtualMark) and attrs.name then registerTemplate(el, ctx) end
    -- lower, its kept answer read here: every element asks.
    local tag = el.tag
    tag = loweredTexts[tag] or lower(tag)
    local typeName, intrinsicTemplate = forcedType, nil
    if not typeName then
      typeName = regionTags[tag] or frameTags[tag]
      if not typeName then
        local intrinsic = __SKV_XML_INTRINSICS[tag]
        if intrinsic then
          typeName, intrinsicTemplate = intrinsic.base, intrinsic.template
        elseif gameIntrinsics[tag] then
          typeName = gameIntrinsics[tag]
          warn(ctx, el, "<" .. tostring(el.tag) .. "> is a Blizzard intrinsic type from FrameXML, which SKV doesn't load; "
            .. "it's built as a plain " .. typeName)
        elseif string.sub(ctx.file, 1, 9) == "Blizzard_" then
          typeName = tostring(el.tag)
          __SKV_UNDOCUMENTED_WIDGET_TYPES[tag] = true
          warn(ctx, el, "<" .. typeName .. "> is an engine widget type SKV doesn't know; it's built as a frame whose "
            .. typeName .. " methods are noisy stubs")
        else
          warn(ctx, el, "<" .. tostring(el.tag) .. "> isn't a frame or region type SKV knows; it and its children are skipped")
          return nil
        end
      end
    end

    local owner = parent
    -- The element's own parent, key and array, else its inherits list's:
    -- most elements give them or inherit nothing, and answer here.
    local inherits = attrs.inherits
    -- The kept answers of an inherits list text, read here as chainAttrIn
    -- reads them: written out for the three keys, since a call for each
    -- costs several percent of a template's objects.
    local known = nil
    if inherits ~= nil and type(inherits) == "string" then known = chainOf(inherits).attrs end
    local parentName = attrs.parent
    if parentName == nil and inherits ~= nil then
      if known == nil then
        parentName = inheritedAttr(el, "parent")
      else
        parentName = known.parent
        if parentName == nil then
          parentName = chainValue(known, inherits, "parent")
        elseif parentName == noValue then
          parentName = nil
        end
      end
    end
    if parentName ~= nil then
      local expanded = __SKV_ExpandParentName(parentName, parent)
      local found = model.frameByIdOrName(expanded)
      if type(found) == "table" then
        owner = found
      else
        warn(ctx, el, "Parent '" .. tostring(expanded) .. "' doesn't exist")
      end
    end
    local name, nameExpanded = attrs.name, false
    if name ~= nil then name, nameExpanded = model.expandName(name, owner) end
    local loweredType = loweredTexts[typeName] or lowerAndKeep(typeName)
    local isRegionType = regionTypes[loweredType] == true
    if isRegionType and not owner then
      warn(ctx, el, "<" .. tostring(el.tag) .. "> needs a parent frame; it is skipped")
      return nil
    end

    local previous = type(name) == "string" and name ~= "" and rawget(_G, name) or nil
    local object, location
    -- Blizzard's XML declares frames the world makes before it loads
    -- (UIParent, WorldFrame): the declaration builds onto the world's frame,
    -- of the type it declares, so the screen's size, the id and the frames
    -- already under it stay where the host and the layout look for them.
    if previous ~= nil and not isRegionType and rawget(_G, "__SKV_BLIZZARD_UI") and string.sub(ctx.file, 1, 9) == "Blizzard_"
        and model.isDefaultObject(previous) then
      object = previous
      model.retype(object, typeName)
      object._source = elementLocation(ctx, el)
      if owner ~= nil and owner ~= rawget(object, "_parentFrame") then object:SetParent(owner) end
    else
      location = elementLocation(ctx, el)
      model.locateNextFrame(location, nameExpanded)
      object = CreateFrame(typeName, name, owner)
    end
    if ctx.hideFromGlobalEnv and type(name) == "string" and name ~= "" then rawset(_G, name, previous) end
    -- A carried frame's XML never takes a name the world or an addon has
    -- already given a value.
    if ctx.keepNamed and previous ~= nil then rawset(_G, name, previous) end
    if ctx.addToSecureEnv and type(name) == "string" and name ~= "" then __SKV_SECURE_ENVIRONMENT[name] = object end
    if ctx.forbidden then object._forbidden = true end
    if isRegionType then
      object:SetDrawLayer(layer and layer.level or "ARTWORK", layer and layer.sublevel or 0)
      if layer and layer.blend then object._blendMode = layer.blend end
    end
    if owner then
      local key, array = attrs.parentkey, attrs.parentarray
      if inherits ~= nil and (key == nil or array == nil) then
        if known == nil then
          if key == nil then key = inheritedAttr(el, "parentkey") end
          if array == nil then array = inheritedAttr(el, "parentarray") end
        else
          -- A template registered while the object was made forgets the
          -- kept answers.
          local chain = chains[inherits]
          known = chain ~= nil and chain.attrs or chainOf(inherits).attrs
          if key == nil then
            key = known.parentkey
            if key == nil then
              key = chainValue(known, inherits, "parentkey")
            elseif key == noValue then
              key = nil
            end
          end
          if array == nil then
            array = known.parentarray
            if array == nil then
              array = chainValue(known, inherits, "parentarray")
            elseif array == noValue then
              array = nil
            end
          end
        end
      end
      if key ~= nil or array ~= nil then putOnOwner(object, owner, key, array) end
    end

    if intrinsicTemplate then applyTemplateList(object, intrinsicTemplate, ctx, el) end
    if inherits then applyTemplateList(object, inherits, ctx, el) end
    applyElement(object, el, ctx, location)

    if loweredType == "texture" and owner then
      local points = rawget(object, "_points")
      if (type(points) ~= "table" or #points == 0) and (rawget(object, "_width") or 0) == 0
          and (rawget(object, "_height") or 0) == 0 then
        object:SetAllPoints()
      end
    end
    local loads = ctx.loads
    loads[#loads + 1] = object
    return object
  end
  xml.createObject = createObject

  local function isFontObject(value)
    return type(value) == "table" and type(value.GetFont) == "function"
  end
  xml.isFontObject = isFontObject

  -- The steps of an inherits list in the order the templates apply: each
  -- template's own inherits before its element, a name that isn't an XML
  -- template looked at again when it applies (a font object or a Lua
  -- template may appear later). A step below the top keeps the file and
  -- element its report names; the top's name the caller's.
  local function planChain(list, depth, budget, steps, file, el, intrinsic)
    for name in eachName(list) do
      local secure = string.find(name, "Secure", 1, true) ~= nil
      local template = __SKV_XML_TEMPLATES[name]
      if not template then
        steps[#steps + 1] = { name = name, secure = secure, file = file, el = el }
      elseif depth > 32 or budget.left <= 0 then
        steps[#steps + 1] = { name = name, secure = secure, file = file, el = el, loops = true }
        return
      else
        budget.left = budget.left - 1
        if secure then steps[#steps + 1] = { secure = true } end
        local applied = intrinsic or __SKV_XML_INTRINSICS[lower(name)] ~= nil
        local inherits = attrOf(template.el, "inherits")
        if inherits then planChain(inherits, depth + 1, budget, steps, template.file, template.el, applied) end
        steps[#steps + 1] = { apply = template.el, file = template.file, intrinsic = applied }
      end
    end
  end

  -- A template's context under ctx: its own file and intrinsic mark, the
  -- rest from ctx. One per file and mark is kept on ctx, so the objects of
  -- one top-level element share them instead of making two tables for
  -- every template they apply.
  -- The last one asked for: the objects of a template's element ask for
  -- the same one after another, and a kept context is never dropped.
  local lastContext, lastFile, lastIntrinsic, lastSub = nil, nil, nil, nil
  local function templateContext(ctx, file, intrinsic)
    if ctx == lastContext and file == lastFile and intrinsic == lastIntrinsic then return lastSub end
    local kept = rawget(ctx, "templateContexts")
    if kept == nil then
      kept = {}
      rawset(ctx, "templateContexts", kept)
    end
    local byFile = kept[intrinsic]
    if byFile == nil then
      byFile = {}
      kept[intrinsic] = byFile
    end
    local sub = byFile[file]
    if sub == nil then
      sub = xml.subContext(ctx, file)
      sub.inTemplate = true
      if intrinsic then sub.intrinsic = true end
      byFile[file] = sub
    end
    lastContext, lastFile, lastIntrinsic, lastSub = ctx, file, intrinsic, sub
    return sub
  end

  -- A template registered while a chain applies (a virtual element inside
  -- a template) counts from the next object on.
  applyTemplateList = function(object, list, ctx, el)
    local chain = chains[list] or chainOf(list)
    local steps = chain.steps
    if steps == nil then
      steps = {}
      planChain(list, 1, { left = templateBudget }, steps, nil, nil, false)
      chain.steps = steps
    end
    for i = 1, #steps do
      local step = steps[i]
      if step.secure then object._protected = true end
      local name = step.name
      if step.apply then
        applyElement(object, step.apply, templateContext(ctx, step.file, step.intrinsic))
      elseif name then
        local reportCtx, reportEl = ctx, el
        if step.file then reportCtx, reportEl = { file = step.file }, step.el end
        local fontObject = model.namedGlobal(name)
        if step.loops then
          warn(reportCtx, reportEl, "Template '" .. name .. "' inherits itself")
        elseif rawget(object, "_type") == "FontString" and isFontObject(fontObject) then
          if type(object.SetFontObject) == "function" then object:SetFontObject(fontObject) end
        elseif __SKV_TEMPLATES[name] then
          local luaTemplate = __SKV_TEMPLATES[name]
          if type(luaTemplate.mixin) == "table" then Mixin(object, luaTemplate.mixin) end
          if type(luaTemplate.onCreate) == "function" then luaTemplate.onCreate(object) end
        else
          warn(reportCtx, reportEl, "Template '" .. name .. "' isn't loaded (SKV doesn't load Blizzard's FrameXML templates); "
            .. describe(object) .. " is built without it")
        end
      end
    end
  end

  local skippedAttributes = { name = true, inherits = true, virtual = true, intrinsic = true, parent = true,
    parentkey = true, parentarray = true, mixin = true, securemixin = true, useatlassize = true }

  -- A carried mixin's stand-in function (which answers nothing) never
  -- hides what the object itself has there: a field, or a method of its
  -- type (asked without the documented stubs behind them).
  local getmetatable = getmetatable
  local function hasOwn(object, key)
    if rawget(object, key) ~= nil then return true end
    local meta = getmetatable(object)
    local methods = type(meta) == "table" and meta.__index
    return type(methods) == "table" and rawget(methods, key) ~= nil
  end
  local function mixInCarried(object, mixin, isCarriedStub)
    for key, value in pairs(mixin) do
      if not (isCarriedStub(value) and hasOwn(object, key)) then object[key] = value end
    end
  end

  function xml.applyMixins(object, names, ctx, el)
    if names == nil then return end
    for name in eachName(names) do
      -- A mixin of Blizzard's start-up code that the base UI carries is
      -- made at its first read.
      local mixin = model.namedGlobal(name)
      local isCarriedStub = model.isCarriedStub
      if type(mixin) == "table" and isCarriedStub then
        mixInCarried(object, mixin, isCarriedStub)
      elseif type(mixin) == "table" then
        Mixin(object, mixin)
      else
        warn(ctx, el, "Mixin '" .. name .. "' of " .. describe(object) .. " doesn't exist when it loads")
      end
    end
  end

  -- What applying a template's element does, worked out once per element:
  -- the handler of each attribute it reads (in the order pairs gives them)
  -- and of each child. The loader's elements are never changed after they
  -- are handed over, and the handler tables are complete before any XML
  -- loads, so the element gives the same list to every object that
  -- inherits it. Elements outside templates are walked as they are (see
  -- elementLocation).
  local elementSteps = setmetatable({}, { __mode = "k" })
  local function stepsOf(el, attrs)
    local steps = elementSteps[el]
    if steps ~= nil then return steps end
    local attributeHandlers, children = xml.attributes, xml.children
    local keys, values, handlers = {}, {}, {}
    for key, value in pairs(attrs) do
      if not skippedAttributes[key] then
        keys[#keys + 1] = key
        values[#keys] = value
        handlers[#keys] = attributeHandlers[key] or false
      end
    end
    local childList, childHandlers = {}, {}
    for i = 1, #el do
      local child = el[i]
      if type(child) == "table" then
        childList[#childList + 1] = child
        childHandlers[#childList] = children[lower(child.tag)] or false
      end
    end
    steps = { keys = keys, values = values, handlers = handlers, children = childList, childHandlers = childHandlers }
    elementSteps[el] = steps
    return steps
  end

  -- location, when given, is elementLocation's text for el under ctx.
  applyElement = function(object, el, ctx, location)
    rawset(_G, "__SKV_XmlLocation", location or elementLocation(ctx, el))
    -- The attribute and child handlers write the object's fields directly.
    changedFrames[object] = true
    local attrs = el.attrs
    if type(attrs) ~= "table" then attrs = noAttributes end
    local mixins, secureMixins = attrs.mixin, attrs.securemixin
    if mixins ~= nil then xml.applyMixins(object, mixins, ctx, el) end
    if secureMixins ~= nil then xml.applyMixins(object, secureMixins, ctx, el) end
    local state
    if ctx.inTemplate then
      local steps = elementSteps[el] or stepsOf(el, attrs)
      local keys = steps.keys
      if #keys > 0 then
        state = {}
        local values, handlers = steps.values, steps.handlers
        for i = 1, #keys do
          local handler = handlers[i]
          if handler then
            handler(object, values[i], el, ctx, state)
          else
            xml.attributeNotRead(ctx, el, keys[i])
          end
        end
      end
      local children, childHandlers = steps.children, steps.childHandlers
      for i = 1, #children do
        local handler = childHandlers[i]
        if handler then
          handler(object, children[i], ctx, el)
        else
          xml.notRead(ctx, children[i], el)
        end
      end
    else
      state = {}
      for key, value in pairs(attrs) do
        if not skippedAttributes[key] then
          local handler = xml.attributes[key]
          if handler then
            handler(object, value, el, ctx, state)
          else
            xml.attributeNotRead(ctx, el, key)
          end
        end
      end
      for i = 1, #el do
        local child = el[i]
        if type(child) == "table" then
          local handler = xml.children[lower(child.tag)]
          if handler then
            handler(object, child, ctx, el)
          else
            xml.notRead(ctx, child, el)
          end
        end
      end
    end
    if state ~= nil and state.text ~= nil then
      local setText = model.ownMethod(object, "SetText")
      if setText then setText(object, state.text) end
    end
  end

  function xml.notRead(ctx, child, el)
    warn(ctx, child, "<" .. tostring(child.tag) .. "> in <" .. tostring(el.tag) .. "> isn't read by SKV")
  end
  -- Reports one attribute of el the loader doesn't read, by its written name.
  function xml.attributeNotRead(ctx, el, key)
    local names = type(el.names) == "table" and el.names or {}
    warn(ctx, el, "Attribute \"" .. tostring(names[key] or key) .. "\" on <" .. tostring(el.tag) .. "> isn't read by SKV")
  end
  -- Reports every attribute of el that known doesn't list.
  function xml.reportUnknownAttributes(ctx, el, known)
    for key in pairs(type(el.attrs) == "table" and el.attrs or {}) do
      if not known[key] then xml.attributeNotRead(ctx, el, key) end
    end
  end

  -- Finishing a top-level element: late anchors, masks, then OnLoad and
  -- OnShow of everything it made, children first.
  local function finish(ctx)
    -- Most elements leave no anchor pending and no mask.
    local pendingAnchors = ctx.pending
    if pendingAnchors[1] ~= nil then
      for _, pending in ipairs(pendingAnchors) do xml.applyAnchor(pending.object, pending.el, pending.ctx, true) end
    end
    local masks = ctx.masks
    if masks[1] ~= nil then
      for _, masked in ipairs(masks) do
        local target = xml.keyPathTarget(rawget(masked.mask, "_parentFrame"), masked.key)
        if type(target) == "table" and type(target.AddMaskTexture) == "function" then
          target:AddMaskTexture(masked.mask)
        else
          warn(masked.ctx, masked.el, "MaskedTexture '" .. tostring(masked.key) .. "' of " .. describe(masked.mask)
            .. " doesn't exist; it isn't masked")
        end
      end
    end
    local savedLocation = rawget(_G, "__SKV_XmlLocation")
    -- Walked as ipairs walks it: an object added while OnLoad runs is
    -- reached too.
    local loads, index = ctx.loads, 1
    while true do
      local object = loads[index]
      if object == nil then break end
      index = index + 1
      -- The location is set only where something may run: a region
      -- without OnLoad runs nothing, and the loop's end sets it back.
      local scripts = rawget(object, "_scripts")
      local onLoad = scripts ~= nil and type(scripts) == "table" and scripts.OnLoad or nil
      local located = false
      if onLoad then
        rawset(_G, "__SKV_XmlLocation", rawget(object, "_source"))
        located = true
        safeDispatch(object, onLoad)
      end
      -- Whether the object is visible (a walk up its parents) is asked
      -- only when something would run for it. model.isRegion, written out.
      local typeName = rawget(object, "_type") or "frame"
      if regionTypes[loweredTexts[typeName] or lowerAndKeep(typeName)] ~= true then
        if not located then rawset(_G, "__SKV_XmlLocation", rawget(object, "_source")) end
        local hook = rawget(object, "_onVisibility")
        if type(hook) == "function" then
          if model.isVisible(object) then
            hook(object, true)
            scripts = rawget(object, "_scripts")
            local onShow = type(scripts) == "table" and scripts.OnShow or nil
            if onShow then safeDispatch(object, onShow) end
          end
        else
          scripts = rawget(object, "_scripts")
          local onShow = type(scripts) == "table" and scripts.OnShow or nil
          if onShow and model.isVisible(object) then safeDispatch(object, onShow) end
        end
      end
    end
    setXmlLocation(savedLocation)
  end
  xml.finish = finish

  local regionMessage = "is only valid as a template (virtual=\"true\")"
  local function loadTop(el, ctx)
    local tag = lower(el.tag)
    if tag == "bindings" then
      local register = rawget(_G, "__SKV_RegisterBindings")
      if register then
        register(el, ctx.file, function(child) xml.notRead(ctx, child, el) end)
      else
        xml.notRead(ctx, el, { tag = "Ui" })
      end
    elseif tag == "scopedmodifier" then
      local known = { forbidden = true, useforbiddenobjecttable = true, hidefromglobalenv = true, addtosecureenv = true,
        allowuntaintedcreation = true, fulllockdown = true }
      xml.reportUnknownAttributes(ctx, el, known)
      local scoped = setmetatable({}, { __index = ctx })
      scoped.forbidden = isTrue(attrOf(el, "forbidden")) or ctx.forbidden
      scoped.hideFromGlobalEnv = isTrue(attrOf(el, "hidefromglobalenv")) or ctx.hideFromGlobalEnv
      scoped.addToSecureEnv = isTrue(attrOf(el, "addtosecureenv")) or ctx.addToSecureEnv
      for i = 1, #el do
        if type(el[i]) == "table" then loadTop(el[i], scoped) end
      end
    elseif tag == "font" then
      xml.defineFont(el, ctx, attrOf(el, "name"))
    elseif tag == "fontfamily" then
      for i = 1, #el do
        local member = el[i]
        if type(member) == "table" and lower(member.tag) == "member" and lower(attrOf(member, "alphabet")) == "roman" then
          for j = 1, #member do
            if type(member[j]) == "table" then xml.defineFont(member[j], ctx, attrOf(el, "name")) end
          end
        end
      end
    elseif isTrue(attrOf(el, "virtual")) or isTrue(attrOf(el, "intrinsic")) then
      registerTemplate(el, ctx)
    elseif regionTags[tag] then
      warn(ctx, el, "<" .. tostring(el.tag) .. "> outside a frame's <Layers> " .. regionMessage .. "; it is skipped")
    elseif tag == "actor" then
      warn(ctx, el, "<" .. tostring(el.tag) .. "> " .. regionMessage .. " for ModelScene:CreateActor; it is skipped")
    else
      createObject(el, nil, nil, ctx)
    end
  end

  -- Runs fn with edit-box text changes held; the outermost hold fires
  -- them once it ends, even when fn raises.
  local function withTextChangesHeld(fn)
    __SKV_TextChangeHold = __SKV_TextChangeHold + 1
    local ok, err = pcall(fn)
    __SKV_TextChangeHold = __SKV_TextChangeHold - 1
    if __SKV_TextChangeHold == 0 then
      local flush = rawget(_G, "__SKV_FlushHeldTextChanges")
      if type(flush) == "function" then flush() end
    end
    if not ok then error(err, 0) end
  end

  function __SKV_LoadXml(file, elements)
    if type(elements) ~= "table" then return end
    for i = 1, #elements do
      local el = elements[i]
      if type(el) == "table" then
        local ctx = xml.newContext(file)
        withTextChangesHeld(function()
          build(loadTop, el, ctx)
          finish(ctx)
        end)
      end
    end
  end

  -- A carried frame's XML ("#" and its name, the file, the element) applied
  -- to the frame made for it: its templates, attributes, keyed and named
  -- parts at every depth, as its file builds them, then the OnLoad of the
  -- world's own functions among its handlers.
  function xml.applyCarriedFrame(object, line)
    local el, file = carriedLine(line, carriedWorldFunction)
    if not el then return false end
    local ctx = xml.newContext(file)
    ctx.keepNamed = true
    withTextChangesHeld(function()
      build(function()
        local intrinsic = __SKV_XML_INTRINSICS[lower(el.tag)]
        if intrinsic then applyTemplateList(object, intrinsic.template, ctx, el) end
        local inherits = attrOf(el, "inherits")
        if inherits then applyTemplateList(object, inherits, ctx, el) end
        applyElement(object, el, ctx)
        ctx.loads[#ctx.loads + 1] = object
      end)
      finish(ctx)
    end)
    return true
  end

  function __SKV_ApplyTemplates(object, list, callerLocation)
    local ctx = xml.newContext(callerLocation or "CreateFrame")
    withTextChangesHeld(function()
      build(function()
        local parent = rawget(object, "_parentFrame")
        if parent then
          local listed = { attrs = { inherits = list } }
          putOnOwner(object, parent, chainAttr(listed, "parentkey"), chainAttr(listed, "parentarray"))
        end
        applyTemplateList(object, list, ctx, nil)
        ctx.loads[#ctx.loads + 1] = object
      end)
      finish(ctx)
    end)
  end

  C_XMLUtil = rawget(_G, "C_XMLUtil") or {}
  function C_XMLUtil.GetTemplateInfo(name)
    local template = __SKV_XML_TEMPLATES[name]
    if not template then return nil end
    local el = template.el
    local info = { type = elementType(el) or tostring(el.tag), width = 0, height = 0, keyValues = {},
      inherits = attrOf(el, "inherits"), sourceLocation = template.file .. ":" .. tostring(el.line or 0) }
    local budget = templateBudget
    local function visit(element, depth)
      if depth > 32 then return end
      for inherited in eachName(attrOf(element, "inherits")) do
        local t = __SKV_XML_TEMPLATES[inherited]
        if t and budget > 0 then
          budget = budget - 1
          visit(t.el, depth + 1)
        end
      end
      for i = 1, #element do
        local child = element[i]
        local tag = type(child) == "table" and lower(child.tag)
        if tag == "size" then
          local x, y = xml.sizeOf(child)
          if x or y then info.width, info.height = x or 0, y or 0 end
        elseif tag == "keyvalues" then
          for j = 1, #child do
            local kv = child[j]
            if type(kv) == "table" and lower(kv.tag) == "keyvalue" then
              info.keyValues[#info.keyValues + 1] = { key = attrOf(kv, "key"), keyType = attrOf(kv, "keytype") or "string",
                type = attrOf(kv, "type") or "string", value = attrOf(kv, "value") }
            end
          end
        end
      end
    end
    visit(el, 1)
    return info
  end
end
