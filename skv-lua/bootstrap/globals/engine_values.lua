-- Section 13: engine values. Enumerations, constants, LE_ names and the
-- project ID come from the documentation and the companion's recordings,
-- then the client's carried lists; where none knows a value that exists, a placeholder that fails loudly
-- stands in for it instead of a made-up number.
do
  local callHost = __SKV_BASE.callHost

  local placeholders = {}
  local placeholderNames = setmetatable({}, { __mode = "k" })
  local placeholderMeta = {
    __tostring = function(self) return "<" .. placeholderNames[self] .. ": no value in the install>" end,
    __newindex = function(self) error("attempt to change <" .. placeholderNames[self] .. ": no value in the install>", 2) end,
    __metatable = "SKV placeholder",
  }
  local function placeholderOf(fullName)
    local object = placeholders[fullName]
    if not object then
      object = {}
      placeholderNames[object] = fullName
      setmetatable(object, placeholderMeta)
      placeholders[fullName] = object
    end
    return object
  end
  function __SKV_Placeholder(fullName, reason)
    __host_unimplemented_api_warn(fullName, __SKV_CallerLocation("Console:1"), "", reason)
    return placeholderOf(fullName)
  end
  -- A value the game gives as text stands in as text of the game's form: an
  -- object there would break the string code that reads it.
  function __SKV_TextPlaceholder(fullName, text, reason)
    __host_unimplemented_api_warn(fullName, __SKV_CallerLocation("Console:1"), "", string.format("%q, ", text) .. reason)
    return text
  end

  local function placeholderTable(prefix, reason)
    return setmetatable({}, {
      __index = function(_, key)
        if type(key) ~= "string" then return nil end
        return __SKV_Placeholder(prefix .. "." .. key, reason)
      end,
    })
  end

  -- Names the carried lists no longer answer: ones already answered, and ones
  -- code has assigned. Code that clears an enumeration (Blizzard's
  -- environment cleanup does) must not see it come back.
  local carriedEnumsSettled = {}
  -- While the documentation's enumerations are applied, a documented one is
  -- the documentation's whole: no carried fields mix into it.
  local applyingDocumentation = false
  Enum = rawget(_G, "Enum") or {}
  setmetatable(Enum, {
    __index = function(tbl, name)
      if type(name) ~= "string" then return nil end
      local recorded = callHost("__host_recorded_enum", name)
      if type(recorded) == "table" then
        rawset(tbl, name, recorded)
        return recorded
      end
      if carriedEnumsSettled[name] or applyingDocumentation then return nil end
      local carried = __SKV_SURFACE.carriedEnum(name)
      if carried then
        carriedEnumsSettled[name] = true
        rawset(tbl, name, carried)
        return carried
      end
      local placeholder
      if callHost("__host_doc_type_undefined", name) then
        placeholder = placeholderTable("Enum." .. name, "a placeholder (the docs don't list this enum's values)")
      elseif __SKV_CalledFromBlizzard() then
        placeholder = placeholderTable("Enum." .. name, "a placeholder (Blizzard's UI uses this enum; the docs don't mention it)")
      else
        return nil
      end
      rawset(tbl, name, placeholder)
      return placeholder
    end,
    __newindex = function(tbl, name, value)
      carriedEnumsSettled[name] = true
      rawset(tbl, name, value)
    end,
  })

  -- Constants tables are carried as enumerations are: a name the carried
  -- lists answer once, or code assigned, is settled; the tables the lists
  -- gave are known, so that a documented one replaces the list's whole.
  local carriedConstantsSettled, carriedConstantTables = {}, setmetatable({}, { __mode = "k" })
  local applyingConstants = false
  Constants = rawget(_G, "Constants") or {}
  setmetatable(Constants, {
    __index = function(tbl, name)
      if type(name) ~= "string" then return nil end
      local recorded = callHost("__host_recorded_constant_table", name)
      if type(recorded) == "table" then
        rawset(tbl, name, recorded)
        return recorded
      end
      if carriedConstantsSettled[name] or applyingConstants then return nil end
      local carried = __SKV_SURFACE.carriedConstantTable(name)
      if carried then
        carriedConstantsSettled[name] = true
        carriedConstantTables[carried] = true
        rawset(tbl, name, carried)
        return carried
      end
      if __SKV_CalledFromBlizzard() then
        local placeholder = placeholderTable("Constants." .. name,
          "a placeholder (Blizzard's UI uses these constants; the docs don't mention them)")
        rawset(tbl, name, placeholder)
        return placeholder
      end
      return nil
    end,
    __newindex = function(tbl, name, value)
      carriedConstantsSettled[name] = true
      rawset(tbl, name, value)
    end,
  })

  applyDocumentedEnums = function()
    applyingDocumentation = true
    for enumName, fields in pairs(callHost("__host_doc_enums") or {}) do
      local entry = Enum[enumName]
      if type(entry) ~= "table" then
        entry = {}
        rawset(Enum, enumName, entry)
      end
      for field, number in pairs(fields) do rawset(entry, field, number) end
    end
    applyingDocumentation = false
  end

  -- Variant tables (QuestLogConstsMainline, PetConsts_PostCata) serve their base name too.
  local eraWords = { "Mainline", "Camelot", "Standard", "Classic", "Vanilla", "TBC", "Wrath", "Cata", "Mists" }
  local function baseName(name)
    local changed = true
    while changed do
      changed = false
      for _, word in ipairs(eraWords) do
        for _, suffix in ipairs({ "Post" .. word, "Pre" .. word, word }) do
          if #name > #suffix and string.sub(name, -#suffix) == suffix then
            name = string.gsub(string.sub(name, 1, -#suffix - 1), "_$", "")
            changed = true
            break
          end
        end
        if changed then break end
      end
    end
    return name
  end

  local missingReason = "a placeholder (its documented value is an engine global the install doesn't define)"
  applyDocumentedConstants = function()
    local pending = callHost("__host_doc_constants") or {}
    applyingConstants = true
    -- A documented table is the documentation's whole: one the lists gave
    -- before is dropped for it.
    for _, constant in ipairs(pending) do
      local current = rawget(Constants, constant[1])
      if current ~= nil and carriedConstantTables[current] then rawset(Constants, constant[1], nil) end
    end
    local progressed = true
    while progressed and #pending > 0 do
      progressed = false
      local still = {}
      for _, constant in ipairs(pending) do
        local tableName, name, valueType, source = constant[1], constant[2], constant[3], constant[4]
        local fn = loadstring("return " .. tostring(source), "=Constants." .. tostring(tableName) .. "." .. tostring(name))
        local ok, value = false, nil
        if fn then ok, value = pcall(fn) end
        if ok and type(value) == "string" then
          local enum = rawget(Enum, valueType)
          if type(enum) == "table" and getmetatable(enum) == nil then value = enum[value] end
        end
        if ok and value ~= nil then
          local target = Constants[tableName]
          if type(target) ~= "table" then
            target = {}
            rawset(Constants, tableName, target)
          end
          rawset(target, name, value)
          progressed = true
        else
          still[#still + 1] = constant
        end
      end
      pending = still
    end
    local recordedTables = {}
    for _, constant in ipairs(pending) do
      local tableName, name = constant[1], constant[2]
      local target = rawget(Constants, tableName)
      if type(target) ~= "table" then
        target = {}
        rawset(Constants, tableName, target)
      end
      if recordedTables[tableName] == nil then
        recordedTables[tableName] = callHost("__host_recorded_constant_table", tableName) or false
      end
      local recorded = recordedTables[tableName]
      if recorded and recorded[name] ~= nil then
        rawset(target, name, recorded[name])
      else
        local meta = getmetatable(target)
        if meta == nil then
          local missing = {}
          meta = {
            __missing = missing,
            __index = function(_, key)
              if missing[key] then return __SKV_Placeholder("Constants." .. tableName .. "." .. key, missingReason) end
            end,
          }
          setmetatable(target, meta)
        end
        -- A table that already carries another kind of metatable (a placeholder
        -- table) keeps it: its look-up already answers with placeholders.
        if type(meta) == "table" and type(meta.__missing) == "table" then meta.__missing[name] = true end
      end
    end
    for name, variant in pairs(Constants) do
      if type(name) == "string" and type(variant) == "table" then
        local base = baseName(name)
        if base ~= name then
          local target = rawget(Constants, base)
          if type(target) ~= "table" then
            target = {}
            rawset(Constants, base, target)
          end
          for k, v in pairs(variant) do
            if rawget(target, k) == nil then rawset(target, k, v) end
          end
        end
      end
    end
    applyingConstants = false
  end

  -- What the engine gives Blizzard's secure environment.
  local function withBlizzardOnly(name, entries)
    local only = __SKV_BlizzardOnlyNamespace(name)
    return setmetatable(entries, { __index = only })
  end
  local function nothing() end
  __SKV_SECURE_ENVIRONMENT = {
    GetGlobalEnvironment = function() return _G end,
    loadstring_untainted = function(...) return loadstring(...) end,
    secretunwrap = function(...) return ... end,
    C_StoreSecure = withBlizzardOnly("C_StoreSecure", {
      IsAvailable = function() return false end,
      HasPurchaseInProgress = function() return false end,
      GetPurchaseList = nothing,
      GetFailureInfo = function() return nil end,
      GetCurrencyInfo = function() return nil end,
    }),
    C_WowTokenSecure = withBlizzardOnly("C_WowTokenSecure", { CancelRedeem = nothing }),
    C_AuthChallenge = withBlizzardOnly("C_AuthChallenge", { SetFrame = nothing }),
    C_UnitAurasPrivate = withBlizzardOnly("C_UnitAurasPrivate", {
      AddPrivateAuraUpdateCallback = nothing,
      RemovePrivateAuraUpdateCallback = nothing,
      SetPrivateAuraAnchorAddedCallback = nothing,
      SetPrivateAuraAnchorRemovedCallback = nothing,
      SetPrivateRaidBossMessageCallback = nothing,
      SetPrivateWarningTextFrame = nothing,
      GetAllPrivateAuraInstanceIDs = function() return {} end,
      GetPrivateAuraAnchors = function() return {} end,
    }),
  }
  local accountServices = __SKV_BlizzardOnlyNamespace("C_AccountServices")
  rawset(accountServices, "RequestPreferredPlaySettings", function() return false end)
  rawset(accountServices, "GetPreferredPlaySettings", function() return false, 0, 0, 0, 0, 0 end)

end
