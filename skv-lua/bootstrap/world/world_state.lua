-- Section 7: the world-state table, filled by the host from the simulated world.
-- What the world sections share with one another and with the api sections
-- after them (the namespace maker, the answer reports, the item look-ups, the
-- timers' tick) are the fields of __SKV_WORLD.
__SKV_WORLD = {}
do
  __SKV_WORLD_STATE = {
    inCombatLockdown = false,
    playerAuras = {},
    groupSize = 1,
    isInRaid = false,
    groupMembers = {},
    fakePlayers = {},
    apiOverrides = {},
    lootRolls = {},
    items = {},
    mails = {},
    money = 0,
    latencyHome = 0,
    latencyWorld = 0,
    bagSizes = {},
    bags = {},
    auctionHouseOpen = false,
    auctionBrowseResults = {},
  }
end
