-- Section 11: LibStub (the contract of its minor 2) with the library-conflict audit.
do
  __SKV_LIB_SHIMS = rawget(_G, "__SKV_LIB_SHIMS") or {}
  local SHIM_OWNER = "SKV_BuiltinShim"

  LibStub = { minor = 2, libs = {}, minors = {}, owners = {} }

  function LibStub:NewLibrary(major, minor)
    assert(type(major) == "string", "Bad argument #2 to `NewLibrary' (string expected)")
    minor = assert(tonumber(string.match(tostring(minor), "%d+")), "Minor version must either be a number or contain a number.")
    -- A real library replaces a shim outright: its upgrade path must not run
    -- against the shim's tables.
    if self.owners[major] == SHIM_OWNER then
      self.libs[major], self.minors[major], self.owners[major] = nil, nil, nil
    end
    __SKV_LIB_SHIMS[major] = nil
    local addon = rawget(_G, "__SKV_CURRENT_LOADING_ADDON") or "UnknownAddon"
    local oldMinor = self.minors[major]
    if oldMinor then
      local previousOwner = self.owners[major] or "UnknownAddon"
      if minor == oldMinor and addon ~= previousOwner then
        __host_record_conflict("HASH_MISMATCH", major, minor, previousOwner, addon,
          addon .. " registered identical minor v" .. minor .. " after " .. previousOwner)
        return nil
      elseif minor > oldMinor then
        __host_record_conflict("UPGRADE", major, minor,
          addon .. " (Upgraded v" .. oldMinor .. " -> v" .. minor .. ")",
          previousOwner .. " (v" .. oldMinor .. ")", "Safe upgrade")
      else
        return nil
      end
    end
    self.minors[major] = minor
    self.owners[major] = addon
    self.libs[major] = self.libs[major] or {}
    return self.libs[major], oldMinor
  end

  function LibStub:GetLibrary(major, silent)
    if not self.libs[major] then
      local shim = __SKV_LIB_SHIMS[major]
      if shim then
        self.libs[major], self.minors[major], self.owners[major] = shim.lib, shim.minor, SHIM_OWNER
      end
    end
    if not self.libs[major] and not silent then
      error("Cannot find a library instance of " .. tostring(major), 2)
    end
    return self.libs[major], self.minors[major]
  end

  function LibStub:IterateLibraries()
    return pairs(self.libs)
  end

  setmetatable(LibStub, { __call = LibStub.GetLibrary })
end
