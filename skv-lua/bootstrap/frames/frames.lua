-- Section 12: the frame object model. Every UI object is a plain table whose
-- engine state lives in "_" keys; the host copies those keys into its frame
-- store and lays frames out from them. This section keeps the registries,
-- CreateFrame, the shared per-type method tables with their fall-back to the
-- documented stubs, and the core methods: geometry, anchors, size, scale,
-- alpha, visibility, strata and level, hierarchy, identity and regions.
-- Module state shared with the later frame sections lives in the global
-- table __SKV_FRAME_MODEL: the main chunk is close to Lua's local limit.
do
  -- Asked on every object the UI builds: upvalues, not look-ups in the
  -- global table, which Blizzard's UI fills with tens of thousands of names.
  local type, rawget, rawset, tonumber, tostring, pairs, ipairs = type, rawget, rawset, tonumber, tostring, pairs, ipairs
  __SKV_FRAMES = {}
  -- A mark is counted when it is made on an unmarked table: the host,
  -- which clears the marks of every frame it lists, learns from one number
  -- that none of them was marked again, instead of asking each. Only a new
  -- key reaches __newindex, and a marked table needs no count.
  do
    local rawset = rawset
    local marks = { count = 0 }
    marks.__newindex = function(set, frame, value)
      rawset(set, frame, value)
      if value ~= nil then marks.count = marks.count + 1 end
    end
    changedFrames = setmetatable({}, marks)
  end
  local changedMarks = getmetatable(changedFrames)
  __SKV_CHANGED_FRAMES = changedFrames
  __SKV_FRAMES_BY_ID = {}
  __SKV_OBJECT_OF = setmetatable({}, { __mode = "k" })
  __SKV_ROOT_FRAMES = {}
  -- Counts the changes of the frame tree (a new child, a new parent, the
  -- same one again, a root made or unmade): the host keeps its walk of the
  -- visible frames until the tree changes or a listed frame shows, hides
  -- or moves.
  local treeMoves = { count = 0 }
  __SKV_FRAME_TREE_MOVES = treeMoves
  -- Counts the changes of objects' own shown flags, for the tick's walk of
  -- the shown frames, which keeps its way to the OnUpdate handlers until a
  -- frame on it shows or hides.
  local shownMoves = { count = 0 }
  __SKV_FRAME_SHOWN_MOVES = shownMoves
  __SKV_MOVING_FRAMES = {}
  __SKV_KEYBOARD_FRAMES = {}
  __SKV_UNDOCUMENTED_WIDGET_TYPES = { auracontainer = true }
  __SKV_WIDGET_WHERE_DOCUMENTED = {}
  SlashCmdList = rawget(_G, "SlashCmdList") or {}

  local model = {}
  __SKV_FRAME_MODEL = model
  -- The method families: `common` reaches every object, `frameOnly` frames only.
  local common, frameOnly = {}, {}
  model.common, model.frameOnly = common, frameOnly

  local regionTypes = { texture = true, fontstring = true, line = true, masktexture = true }
  model.regionTypes = regionTypes

  -- A table of kept answers and the function that keeps one more, which
  -- empties the table in place first when it holds `limit` already.
  local function keptTable(limit)
    local kept, count = {}, 0
    return kept, function(key, value)
      if count >= limit then
        for known in pairs(kept) do kept[known] = nil end
        count = 0
      end
      kept[key] = value
      count = count + 1
    end
  end
  -- A case function's answers kept for the texts that come back again and
  -- again: string.lower and string.upper make a new string each time. Only
  -- strings are kept, at most `limit`, so an addon's stream of distinct
  -- texts can't grow the table. Answers the table, which callers read
  -- first, and the function that converts a text and keeps it; the table
  -- is emptied in place, so a caller may hold it.
  local function keptCase(convert, limit)
    local kept, keep = keptTable(limit)
    return kept, function(text)
      local result = convert(tostring(text))
      if type(text) == "string" then keep(text, result) end
      return result
    end
  end

  -- The lower-case form of a text: type names, XML tags and attribute
  -- values; every object asks for its type's several times while it is built.
  local loweredTexts, lowerAndKeep = keptCase(function(text) return string.lower(text) end, 8192)
  local function lowered(text)
    return loweredTexts[text] or lowerAndKeep(text)
  end
  model.lowered = lowered
  -- For the callers that look in the table themselves, sparing a call.
  model.loweredTexts, model.lowerAndKeep = loweredTexts, lowerAndKeep

  lowerType = function(object)
    local typeName = rawget(object, "_type") or "frame"
    return loweredTexts[typeName] or lowerAndKeep(typeName)
  end
  local function isRegion(object)
    local typeName = rawget(object, "_type") or "frame"
    return regionTypes[loweredTexts[typeName] or lowerAndKeep(typeName)] == true
  end
  model.isRegion = isRegion

  -- Template names match ignoring case; the first spelling stored is kept.
  -- onMiss, when given, is asked for a name the map doesn't hold: it may
  -- store one then (the carried templates of Blizzard's start-up UI).
  local function caseInsensitiveMap(onMiss)
    local values, spellings = {}, {}
    return setmetatable({}, {
      __index = function(_, key)
        if type(key) ~= "string" then return nil end
        local spelling = spellings[lowered(key)]
        if spelling == nil then
          if onMiss then return onMiss(key) end
          return nil
        end
        return values[spelling]
      end,
      __newindex = function(_, key, value)
        if type(key) ~= "string" then return end
        local lower = string.lower(key)
        if spellings[lower] == nil then spellings[lower] = key end
        values[key] = value
      end,
    })
  end
  __SKV_TEMPLATES = caseInsensitiveMap()
  -- A global the engine looks up by name (a font object's, a template's
  -- mixin): one that Blizzard's start-up UI defines and its stand-in
  -- carries is made at this first read, as a read through the global table
  -- would make it.
  function model.namedGlobal(name)
    local value = rawget(_G, name)
    if value ~= nil or type(name) ~= "string" then return value end
    local baseUi = rawget(_G, "__SKV_BASE_UI")
    if type(baseUi) ~= "table" or not baseUi.generatedGlobal or not baseUi.generatedGlobal(name) then return nil end
    return baseUi.readGlobal(name)
  end
  -- The stand-in for Blizzard's UI sets model.carriedTemplate: its
  -- templates are registered when first named.
  __SKV_XML_TEMPLATES = caseInsensitiveMap(function(name)
    local carried = model.carriedTemplate
    if carried then return carried(name) end
    return nil
  end)
  __SKV_XML_INTRINSICS = {}
  -- The engine's own check, asked before CreateFrame with an optional
  -- template: XML and Lua templates alike count.
  function DoesTemplateExist(name)
    if type(name) ~= "string" then error("Usage: DoesTemplateExist(templateName)", 3) end
    return __SKV_XML_TEMPLATES[name] ~= nil or __SKV_TEMPLATES[name] ~= nil
  end
  DoesTemplateExist = __SKV_BASE.engineFunction(DoesTemplateExist)

  -- Merged method tables by lower-cased type; storing a widget type drops
  -- its cached one, so later objects get the new methods.
  local typeMetatables = {}
  local widgetTypes = {}
  __SKV_WIDGET_TYPES = setmetatable({}, {
    __index = function(_, key)
      if type(key) ~= "string" then return nil end
      return widgetTypes[string.lower(key)]
    end,
    __newindex = function(_, key, value)
      if type(key) ~= "string" then return end
      local lower = string.lower(key)
      widgetTypes[lower] = value
      typeMetatables[lower] = nil
      -- The frames every addon expects are made before the widget sections
      -- register their types: they take a type's methods as if made after it.
      for _, object in ipairs(model.defaultObjects) do
        if lowerType(object) == lower then
          setmetatable(object, __SKV_TypeMetatable(rawget(object, "_type")))
          if type(value) == "table" and type(value.onCreate) == "function" then value.onCreate(object) end
        end
      end
    end,
  })
  model.defaultObjects = {}

  -- Documented stubs: the widget API documentation's script objects, most
  -- specific last.
  local baseChain = { "SimpleObjectAPI", "SimpleFrameScriptObjectAPI", "SimpleScriptRegionAPI",
    "SimpleScriptRegionResizingAPI", "SimpleAnimatableObjectAPI" }
  local scriptObjectChain = { "SimpleObjectAPI", "SimpleFrameScriptObjectAPI" }
  local extras = {
    frame = { "SimpleFrameAPI" },
    button = { "SimpleFrameAPI", "SimpleButtonAPI" },
    checkbutton = { "SimpleFrameAPI", "SimpleButtonAPI", "SimpleCheckboxAPI" },
    editbox = { "SimpleFrameAPI", "SimpleEditBoxAPI" },
    slider = { "SimpleFrameAPI", "SimpleSliderAPI" },
    statusbar = { "SimpleFrameAPI", "SimpleStatusBarAPI" },
    scrollframe = { "SimpleFrameAPI", "SimpleScrollFrameAPI" },
    messageframe = { "SimpleFrameAPI", "SimpleMessageFrameAPI" },
    scrollingmessageframe = { "SimpleFrameAPI", "SimpleMessageFrameAPI" },
    gametooltip = { "SimpleFrameAPI", "FrameAPITooltip" },
    cooldown = { "SimpleFrameAPI", "FrameAPICooldown" },
    colorselect = { "SimpleFrameAPI", "SimpleColorSelectAPI" },
    simplehtml = { "SimpleFrameAPI", "SimpleHTMLAPI" },
    minimap = { "SimpleFrameAPI", "MinimapFrameAPI" },
    model = { "SimpleFrameAPI", "SimpleModelAPI" },
    playermodel = { "SimpleFrameAPI", "SimpleModelAPI", "FrameAPICharacterModelBase" },
    dressupmodel = { "SimpleFrameAPI", "SimpleModelAPI", "FrameAPICharacterModelBase", "FrameAPIDressUpModel" },
    tabardmodel = { "SimpleFrameAPI", "SimpleModelAPI", "FrameAPICharacterModelBase", "FrameAPITabardModelBase",
      "FrameAPITabardModel" },
    cinematicmodel = { "SimpleFrameAPI", "SimpleModelAPI", "FrameAPICharacterModelBase", "FrameAPICinematicModel" },
    modelscene = { "SimpleFrameAPI", "FrameAPIModelSceneFrame" },
    movieframe = { "SimpleFrameAPI", "SimpleMovieAPI" },
    browser = { "SimpleFrameAPI", "SimpleBrowserAPI" },
    offscreenframe = { "SimpleFrameAPI", "SimpleOffScreenFrameAPI" },
    checkout = { "SimpleFrameAPI", "FrameAPISimpleCheckout" },
    questpoiframe = { "SimpleFrameAPI", "FrameAPIBlob", "FrameAPIQuestPOI" },
    scenariopoiframe = { "SimpleFrameAPI", "FrameAPIBlob", "FrameAPIScenarioPOI" },
    archaeologydigsiteframe = { "SimpleFrameAPI", "FrameAPIBlob", "FrameAPIArchaeologyDigSiteFrame" },
    fogofwarframe = { "SimpleFrameAPI", "FrameAPIFogOfWarFrame" },
    unitpositionframe = { "SimpleFrameAPI", "FrameAPIUnitPositionFrame" },
    texture = { "SimpleRegionAPI", "SimpleTextureBaseAPI", "SimpleTextureAPI" },
    masktexture = { "SimpleRegionAPI", "SimpleTextureBaseAPI", "SimpleMaskTextureAPI" },
    line = { "SimpleRegionAPI", "SimpleTextureBaseAPI", "SimpleLineAPI" },
    fontstring = { "SimpleRegionAPI", "SimpleFontStringAPI" },
  }
  local ownChains = {
    animationgroup = { "SimpleObjectAPI", "SimpleFrameScriptObjectAPI", "SimpleAnimGroupAPI" },
    controlpoint = { "SimpleObjectAPI", "SimpleFrameScriptObjectAPI", "SimpleControlPointAPI" },
    housingcatalogsearcher = { "HousingCatalogSearcherAPI" },
    modelsceneframeactor = { "SimpleObjectAPI", "SimpleFrameScriptObjectAPI", "FrameAPIModelSceneFrameActorBase",
      "FrameAPIModelSceneFrameActor" },
  }
  local animExtras = {
    alpha = { "SimpleAnimAlphaAPI" },
    translation = { "SimpleAnimTranslationAPI" },
    linetranslation = { "SimpleAnimTranslationAPI", "SimpleAnimTranslationLineAPI" },
    scale = { "SimpleAnimScaleAPI" },
    linescale = { "SimpleAnimScaleAPI", "SimpleAnimScaleLineAPI" },
    rotation = { "SimpleAnimRotationAPI" },
    flipbook = { "SimpleAnimFlipBookAPI" },
    vertexcolor = { "SimpleAnimVertexColorAPI" },
    texturecoordtranslation = { "SimpleAnimTextureCoordTranslationAPI" },
    path = { "SimpleAnimPathAPI" },
    radialprogress = { "SimpleAnimRadialProgressAPI" },
    animation = {},
  }
  local function concat(a, b)
    local list = {}
    for i = 1, #a do list[#list + 1] = a[i] end
    for i = 1, #b do list[#list + 1] = b[i] end
    return list
  end
  local function docChain(lower)
    local own = ownChains[lower]
    if own then return own end
    local anim = animExtras[lower]
    if anim then return concat(concat(scriptObjectChain, { "SimpleAnimAPI" }), anim) end
    return concat(baseChain, extras[lower] or extras.frame)
  end

  local stubCache = {}
  local stubNames = {}
  function __SKV_ResetWidgetStubCache()
    stubCache = {}
  end
  local callHost = __SKV_BASE.callHost

  local function findStub(lower, key)
    local whereDocumented = __SKV_WIDGET_WHERE_DOCUMENTED[lower]
    local own = type(whereDocumented) == "table" and whereDocumented[key] or nil
    if type(own) ~= "function" then own = nil end
    if own and callHost("__host_docs_authoritative") ~= true then return own end
    local chain = docChain(lower)
    for i = #chain, 1, -1 do
      local defaults = callHost("__host_widget_doc_defaults", chain[i] .. "." .. key)
      if defaults ~= nil then
        if own then return own end
        return __SKV_MakeWidgetStub(stubNames[lower] or lower, key, type(defaults) == "table" and defaults or {})
      end
    end
    -- Methods the client has that its documentation leaves out.
    if __SKV_SURFACE.carriedWidgetMethod(lower, key) then
      return own or __SKV_MakeWidgetStub(stubNames[lower] or lower, key, {})
    end
    if __SKV_UNDOCUMENTED_WIDGET_TYPES[lower] then
      return __SKV_MakeWidgetStub(stubNames[lower] or lower, key, {})
    end
    return false
  end

  -- The stub look-up of one type, the __index of its method table.
  local byte = string.byte
  -- How many keys that name no method each type's answers hold: at most
  -- kKeptMisses, so that an addon's stream of made-up keys can't grow them.
  local keptMisses = setmetatable({}, { __mode = "k" })
  local kKeptMisses = 4096
  local function stubLookup(lower)
    return function(_, key)
      -- Most keys that come here are fields the game's code tests for and
      -- finds absent (`self.layoutIndex`, `self.Text`, a mixin's optional
      -- method), the same names again and again: their kept answer comes first.
      local cache = stubCache[lower]
      local stub = cache and cache[key]
      if stub == false then return nil end
      if stub then
        __SKV_NoteStubLookup(stub)
        return stub
      end
      if type(key) ~= "string" then return nil end
      if not cache then
        cache = {}
        stubCache[lower] = cache
      end
      local first = byte(key, 1)
      if not first or first < 65 or first > 90 then
        local kept = keptMisses[cache] or 0
        if kept < kKeptMisses then
          cache[key] = false
          keptMisses[cache] = kept + 1
        end
        return nil
      end
      stub = findStub(lower, key)
      cache[key] = stub
      if not stub then return nil end
      __SKV_NoteStubLookup(stub)
      return stub
    end
  end
  model.stubLookup = stubLookup

  function __SKV_TypeMetatable(typeName)
    local lower = lowered(typeName or "Frame")
    local meta = typeMetatables[lower]
    if meta then return meta end
    if stubNames[lower] == nil then stubNames[lower] = tostring(typeName or "Frame") end
    local methods = {}
    for name, fn in pairs(common) do methods[name] = fn end
    if not regionTypes[lower] then
      for name, fn in pairs(frameOnly) do methods[name] = fn end
    end
    local entry = widgetTypes[lower]
    if type(entry) == "table" and type(entry.methods) == "table" then
      for name, fn in pairs(entry.methods) do methods[name] = fn end
    end
    setmetatable(methods, { __index = stubLookup(lower) })
    meta = { __index = methods }
    typeMetatables[lower] = meta
    return meta
  end
  local typeMetatable = __SKV_TypeMetatable

  -- The type's own method (never a stub): what the XML loader may call.
  function model.ownMethod(object, name)
    -- The XML loader asks for every attribute and child it applies; an
    -- absent value needs no look at its type.
    local fn = rawget(object, name)
    if fn ~= nil and type(fn) == "function" then return fn end
    local meta = getmetatable(object)
    local methods = type(meta) == "table" and rawget(meta, "__index")
    if type(methods) == "table" then
      fn = rawget(methods, name)
      if fn ~= nil and type(fn) == "function" then return fn end
    end
    return nil
  end

  for _, name in ipairs({ "Frame", "Button", "CheckButton", "EditBox", "FontString", "Texture", "StatusBar", "Slider",
    "ScrollFrame", "Cooldown", "GameTooltip", "MessageFrame" }) do
    _G["Get" .. name .. "Metatable"] = function() return typeMetatable(name) end
  end

  -- Engine globals are the host's contract: no object may take their name.
  -- Every named object asks: the first two bytes settle it for nearly all
  -- names without making the two texts to compare.
  local function reservedName(name)
    local first, second = byte(name, 1, 2)
    if first ~= 95 or second ~= 95 then return false end
    return string.sub(name, 1, 6) == "__SKV_" or string.sub(name, 1, 7) == "__host_"
  end
  model.reservedName = reservedName
  function model.setNamedGlobal(name, object, what)
    if type(name) ~= "string" or name == "" then return true end
    if reservedName(name) then
      __host_ui_warn(__SKV_CallerLocation("LuaRuntime:1"), what .. " name '" .. name
        .. "' is reserved for SKV's engine globals; the " .. string.lower(what) .. " is created without a global name")
      return false
    end
    rawset(_G, name, object)
    return true
  end

  -- The frames in __SKV_ROOT_FRAMES: every parentless CreateFrame asks
  -- whether the frame is listed already, and a scan of the list made an
  -- addon's thousands of event frames cost time in their square.
  local listedRoots = {}
  function __SKV_SetRootFrame(frame, isRoot)
    treeMoves.count = treeMoves.count + 1
    local roots = __SKV_ROOT_FRAMES
    if listedRoots[frame] then
      if isRoot then return end
      listedRoots[frame] = nil
      for i = #roots, 1, -1 do
        if roots[i] == frame then
          table.remove(roots, i)
          return
        end
      end
      return
    end
    if not isRoot then return end
    listedRoots[frame] = true
    local index = rawget(frame, "_creationIndex") or math.huge
    local at = #roots + 1
    while at > 1 and (rawget(roots[at - 1], "_creationIndex") or 0) > index do at = at - 1 end
    table.insert(roots, at, frame)
  end

  function __SKV_ApplyCreationDefaults(object)
    local parent = rawget(object, "_parentFrame")
    changedFrames[object] = true
    object._strata = parent and rawget(parent, "_strata") or "MEDIUM"
    object._level = parent and ((rawget(parent, "_level") or 0) + 1) or 0
    object._shown = true
    shownMoves.count = shownMoves.count + 1
    object._width, object._height = 0, 0
    object._scale, object._alpha = 1.0, 1.0
    object._movable, object._moving = false, false
    __SKV_MOVING_FRAMES[object] = nil
    __SKV_KEYBOARD_FRAMES[object] = nil
    object._events, object._scripts, object._points = nil, nil, {}
  end

  local keptOnReset = { _type = true, _name = true, _parent = true, _parentFrame = true, _dagId = true, _children = true,
    _protected = true, _source = true, _addon = true, _creationIndex = true }
  function __SKV_SetRegionToDefaults(object)
    local drop = {}
    for key in pairs(object) do
      if type(key) == "string" and string.sub(key, 1, 1) == "_" and not keptOnReset[key] then drop[#drop + 1] = key end
    end
    for _, key in ipairs(drop) do object[key] = nil end
    changedFrames[object] = true
    __SKV_ApplyCreationDefaults(object)
    local entry = widgetTypes[lowerType(object)]
    if type(entry) == "table" and type(entry.onCreate) == "function" then entry.onCreate(object) end
  end

  -- What a name holds around its "$parent" marks, kept per name: false
  -- for one without any, else the texts between them. Templates give the
  -- same few names to every object made from them, and each object's name
  -- is asked again by CreateFrame once the loader has expanded it: a kept
  -- answer spares the pattern searches and the replacement, and the
  -- expansion is the kept texts joined with the named ancestor's name, as
  -- the replacement of every mark would give. At most kKeptNameParts are
  -- kept, so a stream of distinct names can't grow the table.
  local kKeptNameParts = 4096
  local nameParts, keepNameParts = keptTable(kKeptNameParts)
  local function partsOf(name)
    local parts = false
    -- Every mark holds "arent": most names answer with this plain search.
    if string.find(name, "arent", 1, true) and string.find(name, "$[Pp]arent") then
      parts = {}
      local from = 1
      while true do
        local first, last = string.find(name, "%$[Pp]arent", from)
        if not first then break end
        parts[#parts + 1] = string.sub(name, from, first - 1)
        from = last + 1
      end
      parts[#parts + 1] = string.sub(name, from)
      -- Texts without a "$" can't make a mark where they join a name.
      local dollarFree = true
      for i = 1, #parts do
        if string.find(parts[i], "$", 1, true) then dollarFree = false end
      end
      parts.dollarFree = dollarFree
    end
    keepNameParts(name, parts)
    return parts
  end
  -- Whether each ancestor's name holds a "$", kept per name: the objects
  -- under one named frame all ask of its name.
  local dollarNames, keepDollarName = keptTable(kKeptNameParts)
  local function holdsDollar(text)
    local known = dollarNames[text]
    if known ~= nil then return known end
    known = string.find(text, "$", 1, true) ~= nil
    keepDollarName(text, known)
    return known
  end
  -- The expansion, and whether it holds no mark, so that expanding it
  -- again (CreateFrame does for the XML loader's names) would give it back.
  local function expandName(name, parent)
    if type(name) ~= "string" then return name, false end
    local parts = nameParts[name]
    if parts == nil then parts = partsOf(name) end
    if not parts then return name, true end
    local named = ""
    local object, steps = parent, 0
    while type(object) == "table" and steps < 64 do
      local own = rawget(object, "_name")
      if type(own) == "string" and own ~= "" then
        named = own
        break
      end
      object = rawget(object, "_parentFrame")
      steps = steps + 1
    end
    local clean = parts.dollarFree and not holdsDollar(named)
    if #parts == 2 then return parts[1] .. named .. parts[2], clean end
    return table.concat(parts, named), clean
  end
  model.expandName = expandName
  function __SKV_ExpandParentName(name, parent)
    return (expandName(name, parent))
  end

  -- How many frames each frame's chain of parents holds, itself first, as
  -- CreateFrame's walk up the chain counts them: kept for the frames walked
  -- or made since a frame last changed its parent (SetParent forgets them
  -- all; no other code sets a parent).
  local weakKeys = { __mode = "k" }
  local chainLengths = setmetatable({}, weakKeys)
  local function forgetChainLengths()
    if next(chainLengths) ~= nil then chainLengths = setmetatable({}, weakKeys) end
  end

  local idCounter = 0
  -- The counter's decimal text. Lua writes a number into a text through
  -- the C library's "%.14g", which cost more than the rest of making an id
  -- for Blizzard's tens of thousands: past the first thousand, the last
  -- three digits are kept as they are first written, the rest is written
  -- once a thousand ids.
  local paddedTexts = {}
  local highCount, highText = 0, ""
  -- The first thousand are joined from their digits' texts, which are
  -- written once: each of them is asked for only once.
  local digitTexts = {}
  for digit = 0, 9 do digitTexts[digit] = tostring(digit) end
  local function counterText(n)
    local low = n % 1000
    local high = (n - low) / 1000
    if high == 0 then
      if n < 10 then return digitTexts[n] end
      local ones = n % 10
      local rest = (n - ones) / 10
      if rest < 10 then return digitTexts[rest] .. digitTexts[ones] end
      local tens = rest % 10
      return digitTexts[(rest - tens) / 10] .. digitTexts[tens] .. digitTexts[ones]
    end
    if high ~= highCount then highCount, highText = high, tostring(high) end
    local padded = paddedTexts[low]
    if padded == nil then
      padded = tostring(low)
      if low < 10 then
        padded = "00" .. padded
      elseif low < 100 then
        padded = "0" .. padded
      end
      paddedTexts[low] = padded
    end
    return highText .. padded
  end

  -- The objects each developer's addon's code created, in creation order.
  -- `_addon` is given only here, so this is every object that names the
  -- addon; the end of its load takes them from here instead of looking at
  -- every object (over Blizzard's tens of thousands that look took most of
  -- a one-file addon's load). Blizzard's addons aren't kept: their loads
  -- never ask.
  local objectsOfAddon = {}
  local developerAddon = setmetatable({}, { __index = function(known, addon)
    local developer = not __SKV_IsBlizzardAddon(addon)
    known[addon] = developer
    return developer
  end })
  model.objectsOfAddon = objectsOfAddon
  model.developerAddon = developerAddon
  -- The XML loader knows the element each object comes from: it names it
  -- here for the next CreateFrame alone, which then skips the walk up the
  -- stack (the loader's recursion makes that walk long, and it ran for
  -- every one of Blizzard's tens of thousands of objects).
  -- The loader also says when it has expanded the name already and the
  -- expansion holds no mark: expanding it again would give it back.
  local givenLocation, givenNameExpanded = nil, false
  function model.locateNextFrame(location, nameExpanded)
    givenLocation, givenNameExpanded = location, nameExpanded == true
  end
  function CreateFrame(frameType, name, parent, template, id)
    -- The addon line that asked, also through CreateTexture and the other
    -- helpers of our own that create a frame for it.
    local location, nameExpanded = givenLocation, givenNameExpanded
    givenLocation, givenNameExpanded = nil, false
    if location == nil then location = __SKV_CallerLocation("LuaRuntime:1") end
    local typeName, intrinsicTemplate = frameType, nil
    local resolve = rawget(_G, "__SKV_ResolveFrameType")
    if resolve then typeName, intrinsicTemplate = resolve(frameType, location) end
    typeName = typeName or "Frame"
    if type(typeName) ~= "string" then typeName = tostring(typeName) end
    if intrinsicTemplate then
      if type(template) == "string" and template ~= "" then
        template = intrinsicTemplate .. "," .. template
      else
        template = intrinsicTemplate
      end
    end

    local parentId, parentFrame = "UIParent", nil
    local parentKind = type(parent)
    if parentKind == "string" then
      local found = rawget(_G, parent)
      if type(found) == "table" and type(rawget(found, "_dagId")) == "string" then
        parentId, parentFrame = rawget(found, "_dagId"), found
      else
        parentId = parent
      end
    elseif parentKind == "table" then
      local id = rawget(parent, "_dagId")
      if type(id) == "string" then parentId, parentFrame = id, parent end
    end

    -- An anonymous object's id holds its parent's, so a chain of them costs
    -- memory with the square of its depth, outside the Lua cap where the
    -- frame store copies the ids: 0.7 GB at 5,000 levels. No interface
    -- nests anywhere near as deep as the limit.
    -- The parent's chain is walked once and kept until a frame changes
    -- its parent: its children are made one after another.
    local depth = 0
    if parentFrame ~= nil then
      depth = chainLengths[parentFrame]
      if depth == nil then
        local above = parentFrame
        depth = 0
        while above ~= nil and type(above) == "table" do
          depth = depth + 1
          if depth > 1000 then break end
          above = rawget(above, "_parentFrame")
        end
        if depth <= 1000 then chainLengths[parentFrame] = depth end
      end
      if depth > 1000 then
        error("CreateFrame(): frames nest at most 1000 levels deep; this frame's parent has 1000 ancestors already", 2)
      end
    end

    if type(name) == "string" then
      if not nameExpanded then name = __SKV_ExpandParentName(name, parentFrame) end
    else
      name = nil
    end
    if name == "" then name = nil end
    if name and reservedName(name) then
      model.setNamedGlobal(name, nil, "Frame")
      name = nil
    end

    local frameId
    if name and __SKV_FRAMES_BY_ID[name] == nil then
      frameId = name
    else
      idCounter = idCounter + 1
      if name then
        frameId = name .. "#" .. counterText(idCounter)
      else
        frameId = parentId .. "." .. typeName .. counterText(idCounter)
      end
    end

    local addon = __SKV_CurrentAddon()
    if addon == nil and parentFrame then addon = rawget(parentFrame, "_addon") end
    -- Every field a new object always gets, in one constructor: its hash
    -- part is sized once for them and the few an object usually gains
    -- next, instead of growing through five rehashes. The values are
    -- __SKV_ApplyCreationDefaults's, which resets an object to them.
    -- Its lists of children, events and scripts are made when the first
    -- is added: most of Blizzard's tens of thousands of objects never get
    -- one, and three empty tables each, with the fields naming them, took
    -- several megabytes a state.
    local handle = newproxy(false)
    local object = {
      [0] = handle,
      _type = typeName,
      _name = name or "",
      _parent = parentId,
      _parentFrame = parentFrame,
      _dagId = frameId,
      _protected = template ~= nil and type(template) == "string" and string.find(template, "Secure", 1, true) ~= nil,
      _source = location,
      _addon = addon,
      _creationIndex = 0,
      _strata = parentFrame and rawget(parentFrame, "_strata") or "MEDIUM",
      _level = parentFrame and ((rawget(parentFrame, "_level") or 0) + 1) or 0,
      _shown = true,
      _width = 0,
      _height = 0,
      _scale = 1.0,
      _alpha = 1.0,
      _movable = false,
      _moving = false,
      _points = {},
    }
    if parentFrame then
      local children = rawget(parentFrame, "_children")
      if type(children) ~= "table" then
        children = {}
        parentFrame._children = children
      end
      children[#children + 1] = object
      treeMoves.count = treeMoves.count + 1
      chainLengths[object] = depth + 1
    end
    __SKV_FRAMES_BY_ID[frameId] = object
    __SKV_OBJECT_OF[handle] = object
    local frames = __SKV_FRAMES
    object._creationIndex = #frames
    -- A new object is unmarked: its mark is counted here, as the marks'
    -- store would count it, without the call of the store.
    rawset(changedFrames, object, true)
    changedMarks.count = changedMarks.count + 1

    local lowerName = loweredTexts[typeName] or lowerAndKeep(typeName)
    setmetatable(object, typeMetatables[lowerName] or typeMetatable(typeName))
    local entry = widgetTypes[lowerName]
    if entry ~= nil and type(entry) == "table" and type(entry.onCreate) == "function" then entry.onCreate(object) end

    if name then rawset(_G, name, object) end
    frames[#frames + 1] = object
    if addon ~= nil and developerAddon[addon] then
      local own = objectsOfAddon[addon]
      if own == nil then
        own = {}
        objectsOfAddon[addon] = own
      end
      own[#own + 1] = object
    end
    if not parentFrame then __SKV_SetRootFrame(object, true) end
    if id ~= nil then object._id = tonumber(id) or 0 end

    if template ~= nil and type(template) == "string" and template ~= "" then
      local apply = rawget(_G, "__SKV_ApplyTemplates")
      if apply then apply(object, template, location) end
    end
    if (rawget(_G, "__SKV_XmlBuildDepth") or 0) == 0 then
      local hook = rawget(object, "_onVisibility")
      if type(hook) == "function" and object:IsVisible() then hook(object, true) end
    end
    return object
  end

  -- A frame the world made before Blizzard's UI loaded stands for the one
  -- Blizzard's XML declares: it takes the declared type (its methods and
  -- what the type gives a new frame) and keeps everything else.
  function model.isDefaultObject(object)
    for _, default in ipairs(model.defaultObjects) do
      if rawequal(default, object) then return true end
    end
    return false
  end
  function model.retype(object, typeName)
    if rawget(object, "_type") == typeName then return end
    object._type = typeName
    setmetatable(object, typeMetatable(typeName))
    local entry = widgetTypes[lowered(typeName)]
    if type(entry) == "table" and type(entry.onCreate) == "function" then entry.onCreate(object) end
    changedFrames[object] = true
  end

  -- Combat lockdown of protected frames; the protection section replaces it.
  function model.blocked(frame, method)
    return false
  end
  local function blocked(frame, method)
    -- Only a protected frame is ever blocked: every setter asks, and most
    -- frames answer here.
    if type(frame) ~= "table" or rawget(frame, "_protected") ~= true then return false end
    return model.blocked(frame, method)
  end
  model.setterBlocked = blocked

  -- Geometry.
  local function rect(self)
    local ok, left, bottom, width, height, scale = pcall(__host_region_rect, self)
    if not ok or left == nil then return nil end
    scale = tonumber(scale) or 1
    if scale == 0 then scale = 1 end
    return left, bottom, width, height, scale
  end
  local function getWidth(self)
    local left, _, width, _, scale = rect(self)
    if left == nil then return rawget(self, "_width") or 0 end
    return width / scale
  end
  local function getHeight(self)
    local left, _, _, height, scale = rect(self)
    if left == nil then return rawget(self, "_height") or 0 end
    return height / scale
  end
  common.GetWidth, common.GetHeight = getWidth, getHeight
  function common.GetSize(self)
    -- Both from one layout when both are these: a frame or type of its own
    -- (a font string's measured text, a hook) is asked as it says.
    if self.GetWidth == getWidth and self.GetHeight == getHeight then
      local left, _, width, height, scale = rect(self)
      if left == nil then return rawget(self, "_width") or 0, rawget(self, "_height") or 0 end
      return width / scale, height / scale
    end
    return self:GetWidth(), self:GetHeight()
  end
  function common.GetLeft(self)
    local left, _, _, _, scale = rect(self)
    if left ~= nil then return left / scale end
  end
  function common.GetRight(self)
    local left, _, width, _, scale = rect(self)
    if left ~= nil then return (left + width) / scale end
  end
  function common.GetTop(self)
    local left, bottom, _, height, scale = rect(self)
    if left ~= nil then return (bottom + height) / scale end
  end
  function common.GetBottom(self)
    local left, bottom, _, _, scale = rect(self)
    if left ~= nil then return bottom / scale end
  end
  function common.GetCenter(self)
    local left, bottom, width, height, scale = rect(self)
    if left ~= nil then return (left + width / 2) / scale, (bottom + height / 2) / scale end
  end
  function common.GetRect(self)
    local left, bottom, width, height, scale = rect(self)
    if left ~= nil then return left / scale, bottom / scale, width / scale, height / scale end
  end
  function common.GetScaledRect(self)
    local left, bottom, width, height = rect(self)
    if left == nil then return end
    local parent = rawget(_G, "UIParent")
    local s = type(parent) == "table" and rawget(parent, "_scale") or 1
    return left * s, bottom * s, width * s, height * s
  end
  function common.IsRectValid(self)
    return rect(self) ~= nil
  end

  -- Anchors.
  local function frameByIdOrName(target)
    if type(target) == "table" then return target end
    if type(target) ~= "string" then return nil end
    local byId = __SKV_FRAMES_BY_ID[target]
    if byId ~= nil then return byId end
    -- A frame of Blizzard's start-up set that the base UI carries is made
    -- when something first names it, an anchor as much as a read.
    local global = model.namedGlobal(target)
    if type(global) == "table" then return global end
    return nil
  end
  model.frameByIdOrName = frameByIdOrName

  -- The upper-case form of an anchor point's text: the same few names come
  -- back on every SetPoint of every object.
  local upperTexts, uppered = keptCase(function(text) return string.upper(text) end, 1024)
  model.upperTexts = upperTexts
  function model.upperText(text)
    return upperTexts[text] or uppered(text)
  end

  -- An anchor is a list { point, relativeTo, relativePoint, x, y }: Blizzard's
  -- UI holds tens of thousands, and a list of five takes well under half
  -- the memory of a table with five named fields.
  -- Anchors that frames let go of (their points cleared or set again) are
  -- filled in again by the next points set, instead of new tables: Blizzard's
  -- UI clears and sets tens of thousands of points while it loads, and each
  -- anchor dropped was garbage its heap held until a collection. A frame
  -- keeps no anchor it let go, and a spare is filled in whole before it is
  -- used again; a table with a metatable (a frame written into a list of
  -- points) is never taken.
  local remove, getmetatable = table.remove, getmetatable
  local kSpareAnchors = 256
  local spareAnchors, spareCount = {}, 0
  local function keepSpareAnchor(anchor)
    if spareCount < kSpareAnchors and type(anchor) == "table" and getmetatable(anchor) == nil then
      spareCount = spareCount + 1
      spareAnchors[spareCount] = anchor
    end
  end
  -- Keeps the anchors of a frame's list of points (when it has one) spare,
  -- as the frame lets go of the list.
  local function letGoOfPoints(points)
    if type(points) ~= "table" then return end
    for i = #points, 1, -1 do
      -- keepSpareAnchor, written out: every ClearAllPoints comes here.
      local anchor = points[i]
      if spareCount < kSpareAnchors and type(anchor) == "table" and getmetatable(anchor) == nil then
        spareCount = spareCount + 1
        spareAnchors[spareCount] = anchor
      end
      points[i] = nil
    end
  end
  -- Takes every anchor of that point name out of the list, keeping it spare.
  local function removePoint(points, point)
    for i = #points, 1, -1 do
      local held = points[i]
      if type(held) == "table" and held[1] == point then
        remove(points, i)
        keepSpareAnchor(held)
      end
    end
  end
  -- The anchor of a point: the spare kept last filled in, else a new table.
  local function newAnchor(point, relativeTo, relativePoint, x, y)
    if spareCount == 0 then
      return { point, relativeTo, relativePoint, x, y }
    end
    local anchor = spareAnchors[spareCount]
    spareAnchors[spareCount] = nil
    spareCount = spareCount - 1
    anchor[1], anchor[2], anchor[3], anchor[4], anchor[5] = point, relativeTo, relativePoint, x, y
    return anchor
  end

  -- Blizzard's login handlers set tens of thousands of points: the checks
  -- and helpers of SetPoint and ClearAllPoints are written out in them.
  function common.SetPoint(self, point, relativeTo, relativePoint, x, y)
    if type(self) == "table" and rawget(self, "_protected") == true and model.blocked(self, "SetPoint") then return end
    if point == nil then
      point = "CENTER"
    else
      point = upperTexts[point] or uppered(point)
    end
    if relativePoint ~= nil then
      local known = upperTexts[relativePoint]
      if known ~= nil then
        relativePoint = known
      elseif type(relativePoint) == "string" then
        relativePoint = uppered(relativePoint)
      end
    end
    local target = rawget(self, "_parent") or "UIParent"
    local kind = type(relativeTo)
    if kind == "string" then
      target = relativeTo
    elseif kind == "table" then
      local id = rawget(relativeTo, "_dagId")
      if type(id) == "string" then
        target = id
      else
        local name = rawget(relativeTo, "_name")
        if name ~= nil then target = tostring(name) end
      end
    elseif kind == "number" then
      x, y, relativePoint = relativeTo, relativePoint, point
    end
    if relativePoint == nil then
      relativePoint = point
    elseif type(relativePoint) == "number" then
      x, y, relativePoint = relativePoint, x, point
    end
    changedFrames[self] = true
    local points = rawget(self, "_points")
    -- A button's own centring of its font string gives way to points set
    -- on the font string itself.
    if type(points) ~= "table" or rawget(self, "_centredOnButton") then
      letGoOfPoints(points)
      points = {}
      self._points = points
      self._centredOnButton = nil
    end
    -- The point set again takes the place of the one of its name, at the
    -- end of the list (in the table that held it, the spare kept last).
    local count = #points
    if count > 0 then
      removePoint(points, point)
      count = #points
    end
    if type(relativePoint) ~= "string" then relativePoint = point end
    x, y = tonumber(x) or 0, tonumber(y) or 0
    if spareCount == 0 then
      points[count + 1] = { point, target, relativePoint, x, y }
    else
      local anchor = spareAnchors[spareCount]
      spareAnchors[spareCount] = nil
      spareCount = spareCount - 1
      anchor[1], anchor[2], anchor[3], anchor[4], anchor[5] = point, target, relativePoint, x, y
      points[count + 1] = anchor
    end
  end
  function common.ClearAllPoints(self)
    if type(self) == "table" and rawget(self, "_protected") == true and model.blocked(self, "ClearAllPoints") then
      return
    end
    changedFrames[self] = true
    -- The emptied list is the frame's again: nothing but the frame holds it.
    local points = rawget(self, "_points")
    letGoOfPoints(points)
    if type(points) ~= "table" or getmetatable(points) ~= nil then self._points = {} end
    self._centredOnButton = nil
  end
  function common.ClearPoint(self, point)
    changedFrames[self] = true
    local points = rawget(self, "_points")
    if type(points) ~= "table" then return end
    removePoint(points, point)
  end
  local setPoint, clearAllPoints = common.SetPoint, common.ClearAllPoints
  function common.SetAllPoints(self, relativeTo)
    local target = frameByIdOrName(relativeTo) or rawget(self, "_parentFrame") or "UIParent"
    -- Every texture of a template without anchors of its own comes here.
    -- With this section's own ClearAllPoints and SetPoint, and a frame that
    -- is never refused (only protected frames are), their two points are
    -- written at once, as those calls would write them.
    if type(self) == "table" and rawget(self, "_protected") ~= true and self.ClearAllPoints == clearAllPoints
        and self.SetPoint == setPoint then
      local id = target
      if type(target) == "table" then
        id = rawget(target, "_dagId")
        if type(id) ~= "string" then
          local name = rawget(target, "_name")
          id = name ~= nil and tostring(name) or rawget(self, "_parent") or "UIParent"
        end
      end
      changedFrames[self] = true
      letGoOfPoints(rawget(self, "_points"))
      self._points = { newAnchor("TOPLEFT", id, "TOPLEFT", 0, 0), newAnchor("BOTTOMRIGHT", id, "BOTTOMRIGHT", 0, 0) }
      self._centredOnButton = nil
      return
    end
    self:ClearAllPoints()
    self:SetPoint("TOPLEFT", target, "TOPLEFT", 0, 0)
    self:SetPoint("BOTTOMRIGHT", target, "BOTTOMRIGHT", 0, 0)
  end
  function common.GetNumPoints(self)
    local points = rawget(self, "_points")
    return type(points) == "table" and #points or 0
  end
  function common.GetPoint(self, index)
    local points = rawget(self, "_points")
    if type(points) ~= "table" then return end
    local anchor
    if type(index) == "string" then
      for _, candidate in ipairs(points) do
        if candidate[1] == index then
          anchor = candidate
          break
        end
      end
    else
      anchor = points[tonumber(index) or 1]
    end
    if type(anchor) ~= "table" then return end
    local relative = anchor[2]
    local object
    if type(relative) == "string" then
      object = __SKV_FRAMES_BY_ID[relative]
      if object == nil then object = rawget(_G, relative) end
    end
    return anchor[1], object, anchor[3], anchor[4], anchor[5]
  end
  function common.GetPointByName(self, name)
    return self:GetPoint(name)
  end
  local function eachPoint(self, fn)
    changedFrames[self] = true
    local points = rawget(self, "_points")
    if type(points) ~= "table" then return end
    for _, anchor in ipairs(points) do
      if type(anchor) == "table" then fn(anchor) end
    end
  end
  function common.AdjustPointsOffset(self, dx, dy)
    if blocked(self, "AdjustPointsOffset") then return end
    dx, dy = type(dx) == "number" and dx or 0, type(dy) == "number" and dy or 0
    eachPoint(self, function(anchor) anchor[4], anchor[5] = (anchor[4] or 0) + dx, (anchor[5] or 0) + dy end)
  end
  function common.SetPointsOffset(self, x, y)
    if blocked(self, "SetPointsOffset") then return end
    x, y = type(x) == "number" and x or 0, type(y) == "number" and y or 0
    eachPoint(self, function(anchor) anchor[4], anchor[5] = x, y end)
  end
  function common.ClearPointsOffset(self)
    if blocked(self, "ClearPointsOffset") then return end
    eachPoint(self, function(anchor) anchor[4], anchor[5] = 0, 0 end)
  end

  -- Size, scale and alpha. The setters Blizzard's login handlers call by
  -- the thousand ask model.blocked only for a protected frame themselves,
  -- as `blocked` would.
  function common.SetSize(self, w, h)
    if type(self) == "table" and rawget(self, "_protected") == true and model.blocked(self, "SetSize") then return end
    self._width, self._height = tonumber(w) or 0, tonumber(h) or 0
    changedFrames[self] = true
  end
  function common.SetWidth(self, w)
    if type(self) == "table" and rawget(self, "_protected") == true and model.blocked(self, "SetWidth") then return end
    self._width = tonumber(w) or 0
    changedFrames[self] = true
  end
  function common.SetHeight(self, h)
    if type(self) == "table" and rawget(self, "_protected") == true and model.blocked(self, "SetHeight") then return end
    self._height = tonumber(h) or 0
    changedFrames[self] = true
  end
  function common.SetScale(self, s)
    if blocked(self, "SetScale") then return end
    self._scale = tonumber(s) or 1.0
    changedFrames[self] = true
  end
  function common.GetScale(self)
    return rawget(self, "_scale") or 1
  end
  local function chainProduct(self, key)
    local product, object, steps = 1, self, 0
    while type(object) == "table" and steps < 64 do
      product = product * (tonumber(rawget(object, key)) or 1)
      object = rawget(object, "_parentFrame")
      steps = steps + 1
    end
    return product
  end
  function common.GetEffectiveScale(self)
    return chainProduct(self, "_scale")
  end
  function common.SetAlpha(self, a)
    self._alpha = tonumber(a) or 1.0
    changedFrames[self] = true
  end
  function common.GetAlpha(self)
    return rawget(self, "_alpha") or 1.0
  end
  function common.GetEffectiveAlpha(self)
    return chainProduct(self, "_alpha")
  end

  -- Visibility.
  local function ancestorsShown(self)
    local object, steps = rawget(self, "_parentFrame"), 0
    while type(object) == "table" and steps < 64 do
      if rawget(object, "_shown") == false then return false end
      object = rawget(object, "_parentFrame")
      steps = steps + 1
    end
    return true
  end
  local function isVisible(self)
    return rawget(self, "_shown") ~= false and ancestorsShown(self)
  end
  model.isVisible = isVisible

  function common.Show(self)
    if type(self) == "table" and rawget(self, "_protected") == true and model.blocked(self, "Show") then return end
    if rawget(self, "_shown") == true then return end
    self._shown = true
    shownMoves.count = shownMoves.count + 1
    changedFrames[self] = true
    if ancestorsShown(self) then model.visibilityPass(self, "OnShow") end
  end
  function common.Hide(self)
    if type(self) == "table" and rawget(self, "_protected") == true and model.blocked(self, "Hide") then return end
    if rawget(self, "_shown") == false then return end
    self._shown = false
    shownMoves.count = shownMoves.count + 1
    changedFrames[self] = true
    if ancestorsShown(self) then model.visibilityPass(self, "OnHide") end
  end
  function common.IsShown(self)
    return rawget(self, "_shown")
  end
  function common.IsVisible(self)
    return isVisible(self)
  end
  function common.SetShown(self, shown)
    local methods = rawget(getmetatable(self) or {}, "__index")
    local fn = type(methods) == "table" and rawget(methods, shown and "Show" or "Hide") or common[shown and "Show" or "Hide"]
    fn(self)
  end

  -- Strata and level.
  -- A frame with many regions asks of each: isRegion is written out, and
  -- a list without a metatable is read as ipairs reads it, without its
  -- call for every child.
  local function walkDescendantFrames(object, depth, fn)
    if depth > 64 then return end
    local children = rawget(object, "_children")
    if type(children) ~= "table" then return end
    if getmetatable(children) ~= nil then
      for _, child in ipairs(children) do
        if type(child) == "table" and not isRegion(child) then
          fn(child)
          walkDescendantFrames(child, depth + 1, fn)
        end
      end
      return
    end
    local index = 1
    while true do
      local child = children[index]
      if child == nil then return end
      index = index + 1
      if type(child) == "table" then
        local typeName = rawget(child, "_type") or "frame"
        if regionTypes[loweredTexts[typeName] or lowerAndKeep(typeName)] ~= true then
          fn(child)
          walkDescendantFrames(child, depth + 1, fn)
        end
      end
    end
  end
  local function eachDescendantFrame(self, fn)
    walkDescendantFrames(self, 1, fn)
  end

  function frameOnly.GetFrameStrata(self)
    return rawget(self, "_strata") or "MEDIUM"
  end
  function common.SetFrameStrata(self, strata)
    strata = strata == nil and "MEDIUM" or string.upper(tostring(strata))
    self._strata = strata
    changedFrames[self] = true
    eachDescendantFrame(self, function(child)
      if not rawget(child, "_fixedStrata") then
        child._strata = strata
        changedFrames[child] = true
      end
    end)
  end
  function frameOnly.GetFrameLevel(self)
    return rawget(self, "_level") or 0
  end
  function common.SetFrameLevel(self, level)
    local new = math.max(0, math.floor(tonumber(level) or 0))
    local delta = new - (rawget(self, "_level") or 0)
    self._level = new
    changedFrames[self] = true
    if delta == 0 then return end
    eachDescendantFrame(self, function(child)
      if not rawget(child, "_fixedLevel") then
        child._level = math.max(0, (rawget(child, "_level") or 0) + delta)
        changedFrames[child] = true
      end
    end)
  end
  function frameOnly.Raise(self)
    self:SetFrameLevel((rawget(self, "_level") or 0) + 1)
  end
  function frameOnly.Lower(self)
    self:SetFrameLevel(math.max(0, (rawget(self, "_level") or 0) - 1))
  end
  function frameOnly.SetFixedFrameStrata(self, fixed)
    self._fixedStrata = fixed and true or false
  end
  function frameOnly.HasFixedFrameStrata(self)
    return rawget(self, "_fixedStrata") == true
  end
  function frameOnly.SetFixedFrameLevel(self, fixed)
    self._fixedLevel = fixed and true or false
  end
  function frameOnly.HasFixedFrameLevel(self)
    return rawget(self, "_fixedLevel") == true
  end

  -- Hierarchy.
  function common.GetParent(self)
    return rawget(self, "_parentFrame")
  end
  function common.SetParent(self, parent)
    if type(parent) == "string" then parent = rawget(_G, parent) end
    if type(parent) ~= "table" then parent = nil end
    -- The client refuses a parent that would make the frame its own ancestor.
    local above = parent
    while type(above) == "table" do
      if rawequal(above, self) then
        local name = rawget(self, "_name")
        if type(name) ~= "string" or name == "" then name = "<unnamed>" end
        error("Action[SetParent] failed because[SetParent would result in a parent cycle]: attempted from: " ..
          name .. ":SetParent.", 2)
      end
      above = rawget(above, "_parentFrame")
    end
    local old = rawget(self, "_parentFrame")
    treeMoves.count = treeMoves.count + 1
    if old then
      local children = rawget(old, "_children")
      if type(children) == "table" then
        for i = #children, 1, -1 do
          if children[i] == self then table.remove(children, i) end
        end
      end
    end
    if (old == nil) ~= (parent == nil) then __SKV_SetRootFrame(self, parent == nil) end
    self._parentFrame = parent
    forgetChainLengths()
    local id = parent and rawget(parent, "_dagId")
    self._parent = type(id) == "string" and id or "UIParent"
    changedFrames[self] = true
    if parent then
      local children = rawget(parent, "_children")
      if type(children) ~= "table" then
        children = {}
        parent._children = children
      end
      children[#children + 1] = self
    end
  end
  function common.SetParentKey(self, key, clearOtherKeys)
    local parent = rawget(self, "_parentFrame")
    if not parent then return end
    if clearOtherKeys then
      local drop = {}
      for k, v in pairs(parent) do
        if type(k) == "string" and rawequal(v, self) then drop[#drop + 1] = k end
      end
      for _, k in ipairs(drop) do parent[k] = nil end
    end
    parent[key] = self
    self._parentKey = key
  end
  function common.GetParentKey(self)
    local parent = rawget(self, "_parentFrame")
    if not parent then return nil end
    local key = rawget(self, "_parentKey")
    if key ~= nil and rawequal(rawget(parent, key), self) then return key end
    for k, v in pairs(parent) do
      if type(k) == "string" and string.sub(k, 1, 1) ~= "_" and rawequal(v, self) then return k end
    end
    return nil
  end
  function common.ClearParentKey(self)
    local parent = rawget(self, "_parentFrame")
    local key = self:GetParentKey()
    if parent and key ~= nil then parent[key] = nil end
    self._parentKey = nil
  end
  local function childrenOf(self)
    local children = rawget(self, "_children")
    return type(children) == "table" and children or {}
  end
  local function isListedRegion(child)
    local kind = rawget(child, "_type")
    return (kind == "Texture" or kind == "FontString") and not rawget(child, "_htmlLine") and not rawget(child, "_messageLine")
  end
  local function childFrames(self)
    local list = {}
    for _, child in ipairs(childrenOf(self)) do
      local kind = rawget(child, "_type")
      if kind ~= "Texture" and kind ~= "FontString" then list[#list + 1] = child end
    end
    return list
  end
  local function childRegions(self)
    local list = {}
    for _, child in ipairs(childrenOf(self)) do
      if isListedRegion(child) then list[#list + 1] = child end
    end
    return list
  end
  function common.GetChildren(self)
    local list = childFrames(self)
    return unpack(list, 1, #list)
  end
  function common.GetRegions(self)
    local list = childRegions(self)
    return unpack(list, 1, #list)
  end
  function common.GetNumChildren(self)
    return #childFrames(self)
  end
  function frameOnly.GetNumRegions(self)
    return #childRegions(self)
  end

  -- Identity.
  function common.GetName(self)
    local name = rawget(self, "_name")
    if name == "" then return nil end
    return name
  end
  function common.GetDebugName(self)
    local name = rawget(self, "_name")
    if name == nil or name == "" then return rawget(self, "_dagId") end
    return name
  end
  function common.GetObjectType(self)
    return rawget(self, "_type")
  end
  local alwaysTypes = { object = true, framescriptobject = true, scriptregion = true }
  function common.IsObjectType(self, t)
    t = string.lower(tostring(t))
    local own = lowerType(self)
    if t == own or alwaysTypes[t] then return true end
    if regionTypes[own] then
      return t == "region" or (t == "texturebase" and own ~= "fontstring")
    end
    return t == "frame" or (t == "button" and own == "checkbutton")
  end
  function frameOnly.SetID(self, id)
    self._id = tonumber(id) or 0
  end
  function frameOnly.GetID(self)
    return rawget(self, "_id") or 0
  end
  function common.IsObjectLoaded()
    return true
  end
  function common.IsAnchoringRestricted()
    return false
  end

  -- Regions.
  function common.CreateTexture(self, name, layer, template, sublevel)
    local texture = CreateFrame("Texture", name, self, template)
    if layer ~= nil or template == nil then texture:SetDrawLayer(layer, sublevel) end
    return texture
  end
  function common.CreateFontString(self, name, layer, fontObject)
    local text = CreateFrame("FontString", name, self)
    text:SetDrawLayer(layer)
    if type(fontObject) == "string" then fontObject = rawget(_G, fontObject) end
    if type(fontObject) == "table" and type(fontObject.GetFont) == "function" and type(text.SetFontObject) == "function" then
      text:SetFontObject(fontObject)
    end
    return text
  end
  function frameOnly.CreateLine(self, name, layer, template, sublevel)
    local line = CreateFrame("Line", name, self, template)
    if layer ~= nil then line:SetDrawLayer(layer, sublevel) end
    return line
  end
  function frameOnly.CreateMaskTexture(self, name, layer, template, sublevel)
    local mask = CreateFrame("MaskTexture", name, self, template)
    if layer ~= nil then mask:SetDrawLayer(layer, sublevel) end
    return mask
  end

  -- The client walks its frames in creation order: nil gives the first, a
  -- frame the one made after it; regions are not frames.
  function EnumerateFrames(current)
    local frames = __SKV_FRAMES
    local start = 1
    if current ~= nil then
      local index = type(current) == "table" and rawget(current, "_creationIndex")
      if type(index) ~= "number" or frames[index + 1] ~= current then return nil end
      start = index + 2
    end
    for i = start, #frames do
      local object = frames[i]
      if not isRegion(object) then return object end
    end
    return nil
  end
end
