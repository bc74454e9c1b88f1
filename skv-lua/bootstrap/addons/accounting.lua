-- Section 10: addon CPU and memory figures, from the tables the host and the
-- dispatch fill.
do
  function UpdateAddOnCPUUsage() end
  function UpdateAddOnMemoryUsage() end

  function ResetCPUUsage()
    for k in pairs(__SKV_ADDON_CPU_MS) do __SKV_ADDON_CPU_MS[k] = 0.0 end
    for k in pairs(__SKV_EVENT_CPU_MS) do __SKV_EVENT_CPU_MS[k] = 0.0 end
    for k in pairs(__SKV_EVENT_CPU_CALLS) do __SKV_EVENT_CPU_CALLS[k] = 0 end
  end

  function GetAddOnCPUUsage(name)
    return __SKV_ADDON_CPU_MS[name] or 0
  end
  function GetAddOnMemoryUsage(name)
    return __SKV_ADDON_MEM_KB[name] or 0
  end

  function GetEventCPUUsage(eventName)
    if eventName ~= nil then
      local key = "Event: " .. tostring(eventName)
      local ms = __SKV_EVENT_CPU_MS[key]
      if ms ~= nil then return ms, __SKV_EVENT_CPU_CALLS[key] or 1 end
    end
    if eventName == nil then return 0.0, 0 end
    return __SKV_EVENT_CPU_MS[eventName] or 0.0, __SKV_EVENT_CPU_CALLS[eventName] or 0
  end

  local function sumCpu(onlyAddons)
    local total = 0
    for name, ms in pairs(__SKV_ADDON_CPU_MS) do
      if not onlyAddons or not __SKV_IsBlizzardAddon(name) then total = total + ms end
    end
    return total
  end
  C_AddOnProfiler = rawget(_G, "C_AddOnProfiler") or {}
  function C_AddOnProfiler.IsEnabled() return true end
  function C_AddOnProfiler.GetAddOnMetric(name) return __SKV_ADDON_CPU_MS[name] or 0 end
  function C_AddOnProfiler.GetApplicationMetric() return sumCpu(false) end
  function C_AddOnProfiler.GetOverallMetric() return sumCpu(true) end
end
