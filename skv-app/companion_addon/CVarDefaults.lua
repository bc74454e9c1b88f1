-- Every CVar's default as the client gives it: the install does not hold
-- them, so engine CVars the player never changed would read nil without.
local _, ns = ...

local function commandList()
  if ConsoleGetAllCommands then return ConsoleGetAllCommands() end
  if C_Console and C_Console.GetAllCommands then return C_Console.GetAllCommands() end
  return nil
end

function ns.RecordCVarDefaults()
  local started = debugprofilestop()
  local commands = commandList()
  if type(commands) ~= "table" then
    ns.Report("CVar defaults", "none (the client lists no console commands)", debugprofilestop() - started)
    return
  end
  local cvarType = (Enum and Enum.ConsoleCommandType and Enum.ConsoleCommandType.Cvar) or 0
  local values, count = {}, 0
  for _, command in ipairs(commands) do
    if command.commandType == cvarType and type(command.command) == "string" then
      local ok, default = pcall(C_CVar.GetCVarDefault, command.command)
      if ok and type(default) == "string" then
        values[command.command] = default
        count = count + 1
      end
    end
  end
  local payload = { values = values }
  local unchanged = ns.Unchanged("cvarDefaults", 1, payload)
  if not unchanged then ns.StoreData("cvarDefaults", 1, payload) end
  SKV_CompanionDB.cvarDefaults = nil
  ns.Report("CVar defaults", count .. " defaults" .. (unchanged and ", unchanged" or ""), debugprofilestop() - started)
end

local frame = CreateFrame("Frame")
frame:RegisterEvent("PLAYER_LOGIN")
frame:SetScript("OnEvent", function() ns.RecordCVarDefaults() end)
