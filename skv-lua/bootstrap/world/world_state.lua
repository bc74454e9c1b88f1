-- Section 7: the world-state table, filled by the host from the simulated world.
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
