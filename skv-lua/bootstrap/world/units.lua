-- Section 8: units, the group and combat. Every answer reads the world-state
-- table at the moment of the call; nothing here keeps state of its own.
do
  local INSTANCE_CATEGORY = 2 -- LE_PARTY_CATEGORY_INSTANCE: the simulated group is never an instance group
  local PLAYER_GUID = "Player-0000-00000001"
  local TARGET_GUID = "Creature-0-0000-0000-00000-0-0000000001"
  local TARGET_REASON = "SKV knows the target only by its name"

  local CLASS_INFO = {
    WARRIOR = { "Warrior", 1 }, PALADIN = { "Paladin", 2 }, HUNTER = { "Hunter", 3 }, ROGUE = { "Rogue", 4 },
    PRIEST = { "Priest", 5 }, DEATHKNIGHT = { "Death Knight", 6 }, SHAMAN = { "Shaman", 7 }, MAGE = { "Mage", 8 },
    WARLOCK = { "Warlock", 9 }, MONK = { "Monk", 10 }, DRUID = { "Druid", 11 },
    DEMONHUNTER = { "Demon Hunter", 12 }, EVOKER = { "Evoker", 13 },
  }
  local RACE_NAMES = {
    Human = "Human", Dwarf = "Dwarf", NightElf = "Night Elf", Gnome = "Gnome", Draenei = "Draenei",
    Worgen = "Worgen", Orc = "Orc", Scourge = "Undead", Tauren = "Tauren", Troll = "Troll",
    BloodElf = "Blood Elf", Goblin = "Goblin", Pandaren = "Pandaren", Dracthyr = "Dracthyr",
    EarthenDwarf = "Earthen",
  }
  -- The client's race IDs, which never change; a race that differs by
  -- faction (Pandaren, Dracthyr, Earthen) is numbered by the player's faction.
  local RACE_IDS = {
    Human = 1, Orc = 2, Dwarf = 3, NightElf = 4, Scourge = 5, Tauren = 6, Gnome = 7, Troll = 8, Goblin = 9,
    BloodElf = 10, Draenei = 11, Worgen = 22, Nightborne = 27, HighmountainTauren = 28, VoidElf = 29,
    LightforgedDraenei = 30, ZandalariTroll = 31, KulTiran = 32, DarkIronDwarf = 34, Vulpera = 35, MagharOrc = 36,
    Mechagnome = 37, Pandaren = { Alliance = 25, Horde = 26, Neutral = 24 }, Dracthyr = { Alliance = 52, Horde = 70 },
    EarthenDwarf = { Alliance = 85, Horde = 84 },
  }

  local function state()
    return __SKV_WORLD_STATE
  end
  local function members()
    local list = state().groupMembers
    if type(list) ~= "table" then return {} end
    return list
  end

  local function argumentsText(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
    return table.concat(parts, ", ")
  end
  -- A fixed answer for what the simulated world cannot know, reported with
  -- the addon line that asked.
  local function noisy(api, args, answer, reason)
    __host_unimplemented_api_warn(api, __SKV_CallerLocation("Console:1"), args,
      tostring(answer) .. " (" .. reason .. ")")
    return answer
  end
  __SKV_WORLD.noisyAnswer = noisy
  __SKV_WORLD.argumentsText = argumentsText

  -- The namespace table of that name, made when absent; one the bootstrap
  -- makes is a plain table, so the documented stubs fill what it lacks.
  local function namespace(name)
    local ns = rawget(_G, name)
    if type(ns) ~= "table" then
      ns = {}
      rawset(_G, name, ns)
    end
    return ns
  end
  __SKV_WORLD.namespace = namespace
  -- A value of an enumeration the client knows, else the fallback. A
  -- placeholder enumeration holds no raw values, so it gives the fallback.
  function __SKV_EnumValue(enumName, valueName, fallback)
    local enum = Enum[enumName]
    local value = type(enum) == "table" and rawget(enum, valueName) or nil
    if type(value) ~= "number" then return fallback end
    return value
  end
  -- The name an enumeration gives a value, nil when it gives none.
  function __SKV_EnumName(enumName, value)
    local enum = Enum[enumName]
    if type(enum) ~= "table" then return nil end
    for name, number in pairs(enum) do
      if number == value and type(name) == "string" then return name end
    end
    return nil
  end
  -- Reports an answer the simulated world cannot know as a noisy stub.
  function __SKV_WORLD.reportAnswer(apiName, argumentsText, answerText)
    __host_unimplemented_api_warn(apiName, __SKV_CallerLocation("Console:1"), argumentsText, answerText)
  end

  local function resolve(token)
    local t = string.lower(tostring(token == nil and "" or token))
    if t == "player" then return "player" end
    local world = state()
    if world.targetName ~= nil then
      if t == "target" then return "target" end
      if t == "boss1" and world.encounterID ~= nil then return "target" end
    end
    -- The player is raid1 of any raid, whether fake players fill it or the
    -- group's size alone makes it.
    if t == "raid1" and world.isInRaid then return "player" end
    local group = members()
    if #group == 0 then return nil end
    local n = string.match(t, "^party(%d+)$")
    if n then
      if world.isInRaid then return nil end
      local member = group[tonumber(n)]
      if member then return "member", member end
      return nil
    end
    n = string.match(t, "^raid(%d+)$")
    if n then
      if not world.isInRaid then return nil end
      n = tonumber(n)
      if n == 1 then return "player" end
      local member = group[n - 1]
      if member then return "member", member end
      return nil
    end
    for _, member in ipairs(group) do
      local name = tostring(member.name or "")
      if t == string.lower(name) or t == string.lower((name .. "-" .. tostring(member.fullRealm or ""))) then
        return "member", member
      end
    end
    return nil
  end
  __SKV_UnitKind = resolve

  local function classFileOf(kind, member)
    local world = state()
    if kind == "player" then return world.playerClass end
    if kind == "target" then return world.targetClass end
    if kind == "member" then return member.classFile end
  end

  function UnitExists(unit)
    return resolve(unit) ~= nil
  end
  function UnitName(unit)
    local kind, member = resolve(unit)
    if kind == "player" then return state().playerName, nil end
    if kind == "target" then return state().targetName, nil end
    if kind == "member" then return member.name, member.realm end
    return nil
  end
  UnitNameUnmodified = UnitName

  function UnitClass(unit)
    local file = classFileOf(resolve(unit))
    local info = file ~= nil and CLASS_INFO[file]
    if not info then return nil end
    return info[1], file, info[2]
  end
  function UnitClassBase(unit)
    local file = classFileOf(resolve(unit))
    local info = file ~= nil and CLASS_INFO[file]
    if not info then return end
    return file, info[2]
  end

  function UnitLevel(unit)
    local kind, member = resolve(unit)
    if kind == "player" then return state().playerLevel end
    if kind == "target" then return state().targetLevel end
    if kind == "member" then return member.level end
    return 0
  end
  UnitEffectiveLevel = UnitLevel

  function UnitHealth(unit)
    local kind, member = resolve(unit)
    if kind == "player" then return state().playerHealthPct end
    if kind == "target" then return state().targetHealthPct end
    if kind == "member" then return member.online and 100 or 0 end
    return 0
  end
  function UnitHealthMax(unit)
    return resolve(unit) and 100 or 0
  end
  function UnitIsConnected(unit)
    local kind, member = resolve(unit)
    if kind == "member" then return member.online and true or false end
    return kind ~= nil
  end
  UnitIsVisible = UnitIsConnected

  function IsInGroup(category)
    if category == INSTANCE_CATEGORY then return false end
    return (tonumber(state().groupSize) or 1) > 1
  end
  function IsInRaid(category)
    if category == INSTANCE_CATEGORY then return false end
    return state().isInRaid and true or false
  end
  function GetNumGroupMembers(category)
    if not IsInGroup(category) then return 0 end
    return tonumber(state().groupSize) or 1
  end
  function GetNumSubgroupMembers(category)
    if not IsInGroup(category) then return 0 end
    local count = GetNumGroupMembers(category)
    if IsInRaid(category) then return math.min(count, 5) - 1 end
    return count - 1
  end

  function UnitInParty(unit)
    local kind = resolve(unit)
    if kind == "member" then return true end
    if kind == "player" then return IsInGroup() end
    return false
  end
  function UnitInRaid(unit)
    if not state().isInRaid then return nil end
    local kind, member = resolve(unit)
    if kind == "player" then return 1 end
    if kind == "member" and tonumber(member.index) then return member.index + 1 end
    return nil
  end

  function UnitRace(unit)
    if resolve(unit) ~= "player" then return nil end
    local world = state()
    local file = world.playerRace
    local id = RACE_IDS[file]
    if type(id) == "table" then id = id[world.playerFaction] or id.Neutral or id.Alliance end
    return world.playerRaceName or RACE_NAMES[file] or file, file, id or 0
  end
  function UnitSex(unit)
    if resolve(unit) ~= "player" then return nil end
    return state().playerSex
  end
  function UnitFactionGroup(unit)
    if resolve(unit) ~= "player" then return nil end
    local faction = state().playerFaction
    return faction, faction
  end
  function UnitGUID(unit)
    local kind, member = resolve(unit)
    if kind == "player" then return PLAYER_GUID end
    if kind == "target" then return TARGET_GUID end
    if kind == "member" then return member.guid end
    return nil
  end
  function UnitIsUnit(a, b)
    local kindA, memberA = resolve(a)
    local kindB, memberB = resolve(b)
    return kindA ~= nil and kindA == kindB and memberA == memberB
  end

  function GetPlayerInfoByGUID(guid)
    local world = state()
    if guid == PLAYER_GUID then
      local className, classFile = UnitClass("player")
      local raceName, raceFile = UnitRace("player")
      return className, classFile, raceName, raceFile, UnitSex("player"), world.playerName, "", world.playerLevel
    end
    local players = world.fakePlayers
    if type(players) ~= "table" or guid == nil then return end
    for _, player in ipairs(players) do
      if player.guid == guid then
        local info = CLASS_INFO[player.classFile or ""]
        local className, classFile
        if info then className, classFile = info[1], player.classFile end
        return className, classFile, "", "", 1, player.name, player.realm or "", player.level
      end
    end
  end

  function GetText(token, gender, ordinal)
    local text
    if gender == 3 then
      local female = rawget(_G, tostring(token) .. "_FEMALE")
      if type(female) == "string" then text = female end
    end
    if text == nil then text = rawget(_G, tostring(token)) end
    if ordinal ~= nil then
      return noisy("GetText", argumentsText(token, gender, ordinal), text, "the ordinal is ignored")
    end
    return text
  end

  -- Power: a unit's own power is its class's display power, from the
  -- install's class table; an install without that table (one built from the
  -- public UI source) still has classes with power, as the client does.
  local classDisplayPowers = { WARRIOR = 1, PALADIN = 0, HUNTER = 2, ROGUE = 3, PRIEST = 0, DEATHKNIGHT = 6,
    SHAMAN = 0, MAGE = 0, WARLOCK = 0, MONK = 3, DRUID = 0, DEMONHUNTER = 17, EVOKER = 0 }
  local function powerTypeOfClass(file)
    if file == nil then return nil end
    local rows = __host_classes()
    for _, row in ipairs(rows) do
      if row[2] == file then return row[6] end
    end
    if type(rows) ~= "table" or #rows == 0 then return classDisplayPowers[file] end
  end
  local function powerToken(value)
    local name = __SKV_EnumName("PowerType", value)
    if name == nil then return "" end
    return (string.upper(string.gsub(name, "(%l)(%u)", "%1_%2")))
  end
  function UnitPowerType(unit)
    local kind, member = resolve(unit)
    if not kind then return end
    local value = powerTypeOfClass(classFileOf(kind, member))
    if value == nil then return end
    return value, powerToken(value), 0, 0, 0
  end
  local function asksOwnPower(unit, powerType)
    if powerType == nil then return true end
    -- Through the global: a recorded character answers UnitPowerType too.
    local own = _G.UnitPowerType(unit)
    return own ~= nil and own == powerType
  end
  function UnitPowerMax(unit, powerType)
    if resolve(unit) and asksOwnPower(unit, powerType) then return 100 end
    return 0
  end
  function UnitPower(unit, powerType)
    local kind, member = resolve(unit)
    if not kind or not asksOwnPower(unit, powerType) then return 0 end
    if kind == "player" then return state().playerPowerPct or 0 end
    if kind == "target" then return state().targetPowerPct or 0 end
    return member.online and 100 or 0
  end
  function GetComboPoints()
    return 0
  end

  -- The group and the realm.
  function InCombatLockdown()
    return state().inCombatLockdown and true or false
  end
  function GroupHasOfflineMember(category)
    if category == INSTANCE_CATEGORY then return false end
    for _, member in ipairs(members()) do
      if not member.online then return true end
    end
    return false
  end
  function UnitIsGroupLeader(unit, category)
    if category == INSTANCE_CATEGORY then return false end
    return resolve(unit) == "player" and IsInGroup()
  end
  function UnitLeadsAnyGroup(unit)
    return resolve(unit) == "player" and IsInGroup()
  end
  local function no() return false end
  UnitIsGroupAssistant, UnitInOtherParty, IsEveryoneAssistant = no, no, no
  function UnitGroupRolesAssigned()
    return "NONE"
  end
  function UnitGroupRolesAssignedEnum()
    local roles = Constants.LFG_ROLEConstants
    local value = type(roles) == "table" and roles.LFG_ROLE_NO_ROLE
    if type(value) == "number" then return value end
    return -1
  end
  function GetGroupMemberCounts()
    return { TANK = 0, HEALER = 0, DAMAGER = 0, NOROLE = GetNumGroupMembers() }
  end
  function GetRealmName()
    return state().realmName
  end
  function GetNormalizedRealmName()
    return (string.gsub(tostring(state().realmName or ""), "[%s%-]", ""))
  end
  -- The client lists the realms connected to the player's, its own among
  -- them, and nothing for a realm without connections, which the simulated
  -- one is. A table handed in is filled in place, as the client does.
  function GetAutoCompleteRealms(realms)
    local list = type(realms) == "table" and realms or {}
    for i = #list, 1, -1 do list[i] = nil end
    return list
  end
  function UnitRealmRelationship(unit)
    local kind, member = resolve(unit)
    if kind ~= "player" and kind ~= "member" then return nil end
    if kind == "member" and member.realm ~= nil then
      return noisy("UnitRealmRelationship", argumentsText(unit), nil,
        "whether " .. tostring(member.realm) .. " is connected to the player's realm isn't in the install")
    end
    local same = __host_recorded_engine_constant("LE_REALM_RELATION_SAME")
    if same ~= nil then return same end
    return noisy("UnitRealmRelationship", argumentsText(unit), nil,
      "LE_REALM_RELATION_SAME has no value in the install; the companion addon records it")
  end
  function GetLocale() return "enUS" end
  function GetCurrentRegion() return 1 end
  function GetCurrentRegionName() return "US" end

  -- Sides: whether a unit is a character, and which side it is on. The
  -- target is known only by its name, so some answers stay undecided (nil).
  local function targetIsBoss()
    local world = state()
    return world.encounterID ~= nil and world.targetName ~= nil and world.targetName == world.encounterName
  end
  local function targetIsCharacter()
    local world = state()
    local name = world.targetName
    if name == nil then return false end
    if name == world.playerName then return true end
    for _, member in ipairs(members()) do
      if member.name == name then return true end
    end
    return false
  end
  local function isCharacter(kind)
    if kind == "player" or kind == "member" then return true end
    if kind ~= "target" then return false end
    if targetIsCharacter() then return true end
    if targetIsBoss() then return false end
    return nil
  end
  local function sideOf(kind)
    local character = isCharacter(kind)
    if character then return "friend" end
    if kind == "target" and targetIsBoss() then return "enemy" end
    return nil
  end

  local function relation(api, wantSame)
    return function(a, b)
      local kindA, kindB = resolve(a), resolve(b)
      if not kindA or not kindB then return false end
      local sideA, sideB = sideOf(kindA), sideOf(kindB)
      if sideA == nil or sideB == nil then return noisy(api, argumentsText(a, b), false, TARGET_REASON) end
      return (sideA == sideB) == wantSame
    end
  end
  UnitIsFriend = relation("UnitIsFriend", true)
  UnitCanAssist = relation("UnitCanAssist", true)
  UnitIsEnemy = relation("UnitIsEnemy", false)
  UnitCanAttack = relation("UnitCanAttack", false)

  local function characterCheck(api)
    return function(unit)
      local character = isCharacter(resolve(unit))
      if character == nil then return noisy(api, argumentsText(unit), false, TARGET_REASON) end
      return character
    end
  end
  UnitIsPlayer = characterCheck("UnitIsPlayer")
  UnitIsHumanPlayer = characterCheck("UnitIsHumanPlayer")
  UnitPlayerControlled = characterCheck("UnitPlayerControlled")
  UnitInPartyIsAI = no

  function UnitIsBossMob(unit)
    if resolve(unit) ~= "target" or targetIsCharacter() then return false end
    if targetIsBoss() then return true end
    return noisy("UnitIsBossMob", argumentsText(unit), false, TARGET_REASON)
  end
  function UnitClassification(unit)
    if isCharacter(resolve(unit)) then return "normal" end
    return noisy("UnitClassification", argumentsText(unit), "", "SKV doesn't know a creature's classification")
  end
  UnitIsQuestBoss, UnitIsTapDenied, UnitIsBattlePetCompanion, UnitIsWildBattlePet = no, no, no, no
  UnitIsPossessed, UnitIsCharmed, UnitInVehicle, UnitHasVehiclePlayerFrameUI = no, no, no, no
  UnitIsGameObject, UnitHasVehicleUI, UnitTargetsVehicleInRaidUI, WorldLootObjectExists = no, no, no, no

  -- Life and death: only the player and the target have a health to lose.
  function UnitIsDead(unit)
    local kind = resolve(unit)
    return (kind == "player" or kind == "target") and UnitHealth(unit) == 0
  end
  UnitIsDeadOrGhost = UnitIsDead
  UnitIsGhost, UnitIsCorpse = no, no
  function GetReleaseTimeRemaining()
    if UnitIsDead("player") then return -1 end
    return 0
  end
  local deathInfo = namespace("C_DeathInfo")
  deathInfo.GetCorpseMapPosition = function() return nil end
  deathInfo.GetSelfResurrectOptions = function() return {} end
  namespace("C_DeathRecap").HasRecapEvents = no
  local instanceEncounter = namespace("C_InstanceEncounter")
  instanceEncounter.IsEncounterLimitingResurrections = no
  instanceEncounter.IsEncounterSuppressingRelease = no
  function HasNoReleaseAura() return false, 0, false end
  IsFalling, IsSwimming, IsFlying, UnitHasIncomingResurrection = no, no, no, no
  function ResurrectGetOfferer() return nil end
  ResurrectHasSickness, ResurrectHasTimer = no, no

  local playerInfo = namespace("C_PlayerInfo")
  function playerInfo.GetContentDifficultyCreatureForPlayer(unit)
    local difficulty = Enum.RelativeContentDifficulty
    if type(difficulty) ~= "table" then difficulty = nil end
    local level = tonumber(_G.UnitEffectiveLevel(unit))
    local own = tonumber(_G.UnitEffectiveLevel("player"))
    if not difficulty or not level or level <= 0 or not own then
      return noisy("C_PlayerInfo.GetContentDifficultyCreatureForPlayer", argumentsText(unit),
        difficulty and difficulty.Fair, "SKV doesn't know this unit's level")
    end
    local above = level - own
    if above >= 5 then return difficulty.Impossible end
    if above >= 3 then return difficulty.Difficult end
    if above >= -4 then return difficulty.Fair end
    local trivialRange = _G.UnitQuestTrivialLevelRange
    local range = type(trivialRange) == "function" and tonumber(trivialRange("player")) or 0
    if -above <= range then return difficulty.Easy end
    return difficulty.Trivial
  end

  -- PvP: only the player could be flagged, and that is the character's own.
  function UnitIsPVP(unit)
    local kind = resolve(unit)
    if not kind then return false end
    if kind == "player" then
      return noisy("UnitIsPVP", argumentsText(unit), false,
        "the player's PvP flag is the character's; the companion addon records it")
    end
    if isCharacter(kind) then return false end
    return noisy("UnitIsPVP", argumentsText(unit), false, TARGET_REASON)
  end
  function UnitPVPName(unit)
    if resolve(unit) == "player" then
      return noisy("UnitPVPName", argumentsText(unit), (UnitName(unit)),
        "the player's title is the character's; the companion addon records it")
    end
    return UnitName(unit)
  end
  UnitIsPVPFreeForAll, PlayerIsPVPInactive = no, no

  -- Range and state: no casting, threat, vehicles, pets or positions.
  function UnitInRange(unit)
    local kind, member = resolve(unit)
    if kind == "member" and member.online then return true, true end
    return false, false
  end
  function UnitDistanceSquared(unit)
    if resolve(unit) == "player" then return 0, true end
    return 0, false
  end
  function CanBeRaidTarget(unit)
    return resolve(unit) ~= nil
  end
  local function none() return nil end
  GetRaidTargetIndex, UnitCastingInfo, UnitChannelInfo, UnitThreatSituation = none, none, none, none
  UnitPhaseReason, GetUnitPowerBarInfo, UnitPowerBarTimerInfo = none, none, none
  IsThreatWarningEnabled = no
  function GetTotemInfo() return false, "", 0, 0, 0, 0, 0 end
  namespace("C_IncomingSummon").HasIncomingSummon = no
  namespace("C_SummonInfo").GetSummonConfirmTimeLeft = function() return 0 end
  function IsPlayerInWorld() return true end
  IsPlayerMoving, IsTargetLoose = no, no
  namespace("C_PlayerInteractionManager").IsReplacingUnit = no
  function GetUnitTotalModifiedMaxHealthPercent() return 0 end
  GetReadyCheckStatus = none
  function GetReadyCheckTimeLeft() return 0 end
  function GetNumShapeshiftForms() return 0 end
  GetShapeshiftFormInfo, GetShapeshiftFormID, GetPetActionInfo, GetPossessInfo = none, none, none, none
  CanExitVehicle, HasArtifactEquipped, PetHasActionBar, PetHasSpellbook = no, no, no, no
  function GetPetActionCooldown() return 0, 0, 0 end
  function GetMirrorTimerInfo() return "UNKNOWN", 0, 0, 0, 0, "", 0 end
  GetMirrorTimerProgress = none
  function GetWorldElapsedTimers() end
end
