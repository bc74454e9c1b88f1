-- Loot rolls, mail, money and the network, as the world panel types them.
-- What only a server does (taking attachments, sending mail) stays a
-- documented stub.
do
  local namespace, enumValue = __SKV_WORLD.namespace, __SKV_EnumValue

  local function rolls()
    local list = __SKV_WORLD_STATE.lootRolls
    if type(list) ~= "table" then return {} end
    return list
  end
  local function rollFor(rollID)
    local list = rolls()
    local id = tonumber(rollID)
    return (id ~= nil and list[id]) or list[tostring(rollID)] or nil
  end

  -- Roll ID -> the game-clock time its countdown ends. Nothing ends a roll:
  -- once its time is up it stays at 0 until the world removes it.
  local rollEnds = {}

  function GetLootRollItemInfo(rollID)
    local roll = rollFor(rollID)
    if not roll then return nil end
    return roll.icon, roll.name, 1, roll.quality, false, true, true, true
  end
  function GetLootRollItemLink(rollID)
    local roll = rollFor(rollID)
    return roll and roll.link or nil
  end
  function GetActiveLootRollIDs()
    local ids = {}
    for key in pairs(rolls()) do
      local id = tonumber(key)
      if id then ids[#ids + 1] = id end
    end
    table.sort(ids)
    return ids
  end
  function __SKV_NoteLootRollStart(rollID, milliseconds)
    if type(rollID) == "number" and type(milliseconds) == "number" then
      rollEnds[rollID] = __SKV_CLOCK_TIME + milliseconds / 1000
    end
  end
  function GetLootRollTimeLeft(rollID)
    local roll = rollFor(rollID)
    if not roll then return 0 end
    local id = tonumber(rollID) or rollID
    local ends = rollEnds[id]
    if ends == nil then
      -- Kept across a reload or never announced: its full length starts now.
      ends = __SKV_CLOCK_TIME + (tonumber(roll.durationMs) or 0) / 1000
      rollEnds[id] = ends
    end
    return math.max(0, (ends - __SKV_CLOCK_TIME) * 1000)
  end
  namespace("C_Loot").GetLootRollDuration = function(rollID)
    local roll = rollFor(rollID)
    return roll and roll.durationMs or nil
  end
  function RollOnLoot(rollID)
    __SKV_FireEvent("LOOT_HISTORY_UPDATE_DROP", __SKV_WORLD_STATE.encounterID or 0, tonumber(rollID) or 0)
  end

  -- Mail: an index names the n-th mail; only attachment 1 holds an item.
  local function mails()
    local list = __SKV_WORLD_STATE.mails
    if type(list) ~= "table" then return {} end
    return list
  end
  local function mailAt(index)
    local mail = mails()[tonumber(index)]
    if type(mail) == "table" then return mail end
    return nil
  end
  local function attachedItemId(index, attachment)
    if (tonumber(attachment) or 1) ~= 1 then return nil end
    local mail = mailAt(index)
    return mail and mail.itemID or nil
  end
  local function knownAttachment(index, attachment)
    local id = attachedItemId(index, attachment)
    if id == nil then return nil end
    local item = __SKV_KnownItem(id)
    if item and item.name ~= nil then return item end
    return nil
  end
  local iconOf = __SKV_WORLD.itemIcon

  function HasNewMail()
    return #mails() > 0
  end
  function GetInboxNumItems()
    local count = #mails()
    return count, count
  end
  function GetInboxHeaderInfo(index)
    local mail = mailAt(index)
    if not mail then return nil end
    local item = knownAttachment(index, 1)
    local packageIcon, quantity, link
    if item then packageIcon, quantity, link = iconOf(item), 1, item.link end
    local hasItem = mail.itemID ~= nil and 1 or nil
    return packageIcon, nil, mail.sender, mail.subject, mail.money, 0, 30, hasItem, false, false, false, true, false,
      quantity, link
  end
  function GetInboxText(index)
    if not mailAt(index) then return nil end
    return "", nil, nil, false, false, false
  end
  function HasInboxItem(index, attachment)
    return attachedItemId(index, attachment) ~= nil
  end
  function GetInboxItem(index, attachment)
    local item = knownAttachment(index, attachment)
    if not item then return nil end
    return item.name, item.id or item.itemID or attachedItemId(index, attachment), iconOf(item), 1, item.quality,
      true, false
  end
  function GetInboxItemLink(index, attachment)
    local item = knownAttachment(index, attachment)
    return item and item.link or nil
  end
  local function none() return nil end
  local function no() return false end
  local function nothing() end
  GetInboxInvoiceInfo, GetSendMailItem = none, none
  InboxItemCanDelete, CanComplainInboxItem, HasSendMailItem = no, no, no
  SetSendMailShowing = nothing

  local function mailboxOpen()
    return __SKV_WORLD_STATE.mailboxOpen == true
  end
  function CheckInbox()
    if not mailboxOpen() then return end
    __SKV_API.fireNextTick("MAIL_INBOX_UPDATE")
  end
  function CloseMail()
    if not mailboxOpen() then return end
    __SKV_WORLD_STATE.mailboxOpen = false
    __SKV_MAILBOX_CLOSE_REQUESTED = true
    __SKV_FireEvent("MAIL_CLOSED")
    local mailInfo = enumValue("PlayerInteractionType", "MailInfo")
    if mailInfo ~= nil then __SKV_FireEvent("PLAYER_INTERACTION_MANAGER_FRAME_HIDE", mailInfo) end
  end

  local mail = namespace("C_Mail")
  mail.CanCheckInbox = function() return true, 0 end
  mail.IsCommandPending = no
  mail.SetOpeningAll = nothing
  mail.GetCraftingOrderMailInfo = none
  mail.HasInboxMoney = function(index)
    local found = mailAt(index)
    return found ~= nil and (tonumber(found.money) or 0) > 0
  end

  namespace("C_PlayerInteractionManager").IsInteractingWithNpcOfType = function(kind)
    if kind == nil or type(Enum.PlayerInteractionType) ~= "table" then return false end
    if kind == enumValue("PlayerInteractionType", "MailInfo") and mailboxOpen() then return true end
    if kind == enumValue("PlayerInteractionType", "Auctioneer") and __SKV_WORLD_STATE.auctionHouseOpen == true then
      return true
    end
    return false
  end

  -- Money and the network.
  function GetMoney()
    return __SKV_WORLD_STATE.money or 0
  end
  function GetNetStats()
    local world = __SKV_WORLD_STATE
    return 0, 0, world.latencyHome or 0, world.latencyWorld or 0
  end
  function GetFileStreamingStatus() return 0 end
  function GetBackgroundLoadingStatus() return 0 end
  function GetMovieDownloadProgress() return false, 0, 0 end
end
