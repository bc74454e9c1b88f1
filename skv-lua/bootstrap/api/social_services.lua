-- Guild, communities, friends, voice and calendar. The simulated player is in
-- no guild, has no Battle.net connection, no friends, no voice service, no
-- calendar events and no chat channels; requests the server would answer
-- get an empty answer on the next tick.
do
  __SKV_API.defineAnswers({
    -- Guild: none.
    { { "IsInGuild", "IsGuildLeader", "GetGuildRenameRequired", "CanGuildInvite", "CanSignPetition" }, "false" },
    { { "GetGuildLogoInfo", "GetGuildFactionGroup", "GetGuildInfo", "C_GuildInfo.GetGuildTabardInfo" }, "nil" },
    { "C_GuildInfo.GetMOTD", "\"\"" },
    { { "GetNumGuildPerks", "GuildControlGetNumRanks" }, "0" },
    { { "RequestGuildRewards", "RequestGuildChallengeInfo", "GuildControlSetRank", "C_GuildInfo.GuildRoster",
        "RequestGuildPartyState" }, "" },

    -- Petition and registrar: Blizzard's frame loops up to the signature
    -- counts, so those are numbers.
    { { "ClosePetition", "CloseGuildRegistrar", "CloseTabardCreation" }, "" },
    { "GetPetitionInfo", "nil, nil, nil, 0, nil, false, 0" },
    { "GetNumPetitionNames", "0" },
    { "GetPetitionNameInfo", "nil" },

    -- Guild bank.
    { { "CloseGuildBankFrame", "QueryGuildBankLog", "QueryGuildBankTab", "QueryGuildBankText" }, "" },
    { { "CanEditGuildBankTabInfo", "CanEditGuildTabInfo", "CanWithdrawGuildBankMoney" }, "false" },
    { { "GetGuildBankItemInfo", "GetGuildBankItemLink", "GetGuildBankMoneyTransaction", "GetGuildBankTabInfo",
        "GetGuildBankText", "GetGuildBankTransaction", "GetGuildTabardFiles" }, "nil" },
    { { "GetGuildBankMoney", "GetGuildBankWithdrawMoney", "GetNumGuildBankMoneyTransactions", "GetNumGuildBankTabs",
        "GetNumGuildBankTransactions" }, "0" },

    -- Communities.
    { "C_Club.IsEnabled", "true" },
    { { "C_Club.GetSubscribedClubs", "C_Club.GetInvitationsForSelf" }, "{}" },
    { { "C_Club.ClearAutoAdvanceStreamViewMarker", "C_Club.ClearClubPresenceSubscription", "C_Club.Flush" }, "" },
    { "C_ClubFinder.GetClubFinderDisableReason", "nil" },
    { "C_ClubFinder.GetClubRecruitmentSettings", "{ playStyleDungeon = false, playStyleRaids = false, "
      .. "playStylePvp = false, playStyleRP = false, playStyleSocial = false, roleTank = false, "
      .. "roleHealer = false, roleDps = false, sizeSmall = false, sizeMedium = false, sizeLarge = false, "
      .. "maxLevelOnly = false, enableListing = false, sortRelevance = false, sortMembers = false, "
      .. "sortNewest = false, autoAccept = false, crossFaction = false }" },
    { { "C_ClubFinder.PlayerRequestPendingClubsList", "C_ClubFinder.SetRecruitmentLocale",
        "C_ClubFinder.RequestSubscribedClubPostingIDs" }, "" },

    -- Friends, /who and Battle.net.
    { "C_SocialQueue.GetAllGroups", "{}" },
    { { "C_FriendList.GetNumFriends", "C_FriendList.GetNumOnlineFriends", "C_FriendList.GetNumIgnores" }, "0" },
    { "C_FriendList.GetNumWhoResults", "0, 0" },
    { { "C_FriendList.GetIgnoreName", "C_FriendList.GetSelectedFriend", "C_FriendList.GetSelectedIgnore" }, "nil" },
    { { "C_FriendList.IsFriend", "C_FriendList.IsIgnored", "C_FriendList.IsIgnoredByGuid",
        "C_FriendList.IsOnIgnoredList" }, "false" },
    { "C_FriendList.SetWhoToUi", "" },
    { "BNConnected", "false" },
    { "BNFeaturesEnabled", "true" },
    { "BNGetInfo", "nil, nil, nil, nil, false, false, false, false" },
    { "GetNumGroupChannels", "0" },

    -- Voice: Blizzard's audio settings ask every 5 seconds, with no time-out.
    { { "C_VoiceChat.CanAccessSettings", "C_VoiceChat.IsEnabled", "C_VoiceChat.IsLoggedIn",
        "C_VoiceChat.IsTranscriptionAllowed", "C_VoiceChat.IsSpeakForMeActive" }, "false" },
    { { "C_VoiceChat.IsMuted", "C_VoiceChat.GetActiveChannelID", "C_VoiceChat.GetActiveChannelType" }, "nil" },

    -- Calendar: no events; both index functions may return nothing.
    { { "C_Calendar.GetNumPendingInvites", "C_Calendar.GetNumDayEvents" }, "0" },
    { "C_Calendar.GetFirstPendingInvite", "nil" },
    { { "C_Calendar.GetEventIndex", "C_Calendar.ContextMenuGetEventIndex", "C_Calendar.CloseEvent" }, "" },
  })

  __SKV_DefineFunction("BNFeaturesEnabledAndConnected", function()
    return BNFeaturesEnabled() and BNConnected()
  end)

  __SKV_DefineFunction("C_FriendList.ShowFriends", function()
    __SKV_API.fireNextTick("FRIENDLIST_UPDATE")
  end)
  __SKV_DefineFunction("C_Calendar.OpenCalendar", function()
    __SKV_API.fireNextTick("CALENDAR_UPDATE_EVENT_LIST")
  end)

  local nextClubId
  __SKV_DefineFunction("C_Calendar.SetNextClubId", function(clubId)
    nextClubId = clubId
  end)
  __SKV_DefineFunction("C_Calendar.GetNextClubId", function()
    return nextClubId
  end)

  -- Blizzard's frame compares the current tab with the tab count: a number.
  local guildBankTab = 1
  __SKV_DefineFunction("GetCurrentGuildBankTab", function()
    return guildBankTab
  end)
  __SKV_DefineFunction("SetCurrentGuildBankTab", function(tab)
    if type(tab) == "number" then guildBankTab = tab end
  end)
end
