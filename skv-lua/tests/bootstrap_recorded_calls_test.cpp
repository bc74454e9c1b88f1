/*
 * Checks how recorded results of client calls take the place of emulated ones in a bootstrapped
 * Lua world. Most tests fill `__SKV_WORLD_STATE.characterCalls`, which maps a function name to
 * argument keys and each key to a packed result, then run `__SKV_InstallCharacterCalls()` and call
 * the functions from Lua. The install has to run again after the table is replaced or cleared.
 * Engine recordings arrive through a C++ store instead and need no character.
 */
#include <gtest/gtest.h>

#include <string>

#include "bootstrap_case_support.h"
#include "skv/lua/callbacks/recorded_call_names.h"

namespace skv::lua {
namespace {

class BootstrapRecordedCalls : public testing::BootstrapCases {};

// Ends each name with a newline, the last one too, so a difference in order, count or spelling
// changes the text.
template <typename Names>
std::string joined_names(const Names& names) {
    std::string text;
    for (std::string_view name : names) text.append(name).append("\n");
    return text;
}

// The bootstrap's lists must name exactly what the companion records.
TEST_F(BootstrapRecordedCalls, ListsMatchTheRecordedNames) {
    // Each entry carries its own newline and `concat` gets no separator, which matches
    // `joined_names` exactly, down to an empty list giving an empty string. `ipairs` stops at the
    // first nil, so a hole in the Lua list shows up as missing names.
    const std::string join = "local t = {} for i, n in ipairs(%s) do t[i] = n .. '\\n' end return table.concat(t)";
    auto lua_list = [&](const std::string& global) {
        // Works on a copy, because `join` must keep its placeholder for the second list.
        std::string code = join;
        code.replace(code.find("%s"), 2, global);
        return testing::run_lua(world, code);
    };
    EXPECT_EQ(lua_list("__SKV_CHARACTER_STAT_CALLS"), joined_names(kCharacterStatCalls));
    EXPECT_EQ(lua_list("__SKV_ENGINE_CALLS"), joined_names(kEngineCalls));
}

// The key leaves nothing out: nil is written as a word, and no arguments give the empty string
// that the recordings below use as a key. Table fields come out in name order, so `{ b = 2, a =
// "x" }` becomes `{a=x;b=2}`; `pairs` order alone would not give a stable key.
TEST_F(BootstrapRecordedCalls, ArgumentKeysWriteTablesOneLevelDeep) {
    EXPECT_EQ(check(R"lua(
      eq(__SKV_RecordedArgumentKey("player", 1), "player,1")
      eq(__SKV_RecordedArgumentKey(), "")
      eq(__SKV_RecordedArgumentKey(nil, true), "nil,true")
      eq(__SKV_RecordedArgumentKey({ b = 2, a = "x" }, 3), "{a=x;b=2},3")
    )lua"),
              "ok");
}

// `n` holds the result count because results may be nil: `{ n = 3, 1, nil, 3 }` must return all
// three. `UnitStat("player", 2)` finds no key `player,2`, so it gives the documented zeros and a
// warning. A colon call passes the table itself as an argument, yet must still match the empty
// key.
TEST_F(BootstrapRecordedCalls, ACharacterAnswersOnlyTheArgumentsItRecorded) {
    // `emulatedLevel` is taken before the install so the end can check that the very same function
    // is back. `rawget` keeps the global table's metatable from answering for a name that is
    // absent.
    EXPECT_EQ(check(R"lua(
      __SKV_DOC_DEFAULTS.UnitStat = { "0", "0", "0", "0" }
      rawset(_G, "C_TransmogSets", {})
      local emulatedLevel = rawget(_G, "UnitEffectiveLevel")
      __SKV_WORLD_STATE.characterCalls = {
        UnitStat = { ["player,1"] = { n = 4, 100, 120, 20, 0 } },
        UnitEffectiveLevel = { ["player"] = { n = 1, 78 } },
        ["C_Spell.GetSpellCharges"] = {
          ["5"] = { n = 1, { currentCharges = 1, maxCharges = 2, cooldownStartTime = 50, isActive = true } } },
        ["C_TransmogSets.HasAnyValidSets"] = { [""] = { n = 1, true } },
        ["C_MountJournal.GetMountInfoByID"] = { ["6"] = { n = 4, "Horse", 458, 132261, true } },
        GetMerchantFilter = { [""] = { n = 1, 3 } },
        GetLatestCompletedAchievements = { [""] = { n = 3, 1, nil, 3 } },
      }
      __SKV_InstallCharacterCalls()
      eq(joined(UnitStat("player", 1)), "100,120,20,0")
      eq(joined(UnitStat("player", 2)), "0,0,0,0")
      eq(lastWarn(), "UnitStat(\"player\", 2) -> (0, 0, 0, 0)")
      eq(UnitEffectiveLevel("player"), 78) eq(UnitEffectiveLevel("target"), 0)
      eq(joined(GetLatestCompletedAchievements()), "1,nil,3")
      -- A table answer is new on every call, with the charges made full.
      local charges = C_Spell.GetSpellCharges(5)
      eq(charges.currentCharges, 2) eq(charges.cooldownStartTime, 0) eq(charges.isActive, false)
      charges.maxCharges = 9
      eq(C_Spell.GetSpellCharges(5).maxCharges, 2)
      eq(C_TransmogSets.HasAnyValidSets(), true) eq(C_TransmogSets:HasAnyValidSets(), true)
      eq(select(4, C_MountJournal.GetMountInfoByID(6)), false)
      eq(GetMerchantFilter(), 3)
      __SKV_MERCHANT_FILTER = 1
      eq(GetMerchantFilter(), 1)
      -- Choosing no recorded character puts the emulated answers back.
      __SKV_WORLD_STATE.characterCalls = nil
      __SKV_InstallCharacterCalls()
      eq(rawget(_G, "UnitEffectiveLevel"), emulatedLevel) eq(rawget(C_TransmogSets, "HasAnyValidSets"), nil)
      eq(rawget(_G, "UnitStat"), nil)
    )lua"),
              "ok");
}

TEST_F(BootstrapRecordedCalls, EngineRecordingsAnswerWithoutACharacter) {
    RecordedCalls calls;
    // The outer key is the function name, the inner one the argument key, empty here for a call
    // without arguments.
    calls.functions["GetMaxPlayerLevel"][""] = {JsonValue(80)};
    world.stores().recorded_engine_calls.replace(calls);
    EXPECT_EQ(check(R"lua(
      __SKV_InstallCharacterCalls()
      eq(GetMaxPlayerLevel(), 80)
      -- Arguments the recording lacks reach the client's own function, a stub here.
      eq(pcall(GetMaxPlayerLevel, 1), true)
      eq(GetMaxPlayerLevel(1), nil)
    )lua"),
              "ok");
}

// The world's settings are changed after the install and count at once, so they are consulted on
// each call. Tracking entry 3 maps to filter 12, so switching it on makes `IsFilteredOut(12)`
// false, while 13, which no entry here maps to, keeps its recorded true.
TEST_F(BootstrapRecordedCalls, WhatTheWorldChangedWinsOverTheRecording) {
    // This `CreateColor` marks its result with `isColor`, which tells a rebuilt colour from the
    // plain recorded table.
    EXPECT_EQ(check(R"lua(
      rawset(_G, "CreateColor", function(r, g, b, a) return { r = r, g = g, b = b, a = a, isColor = true } end)
      rawset(_G, "C_Minimap", {})
      rawset(_G, "C_Heirloom", {})
      rawset(_G, "C_EncounterWarnings", {})
      __SKV_WORLD_STATE.characterCalls = {
        ["C_Minimap.GetTrackingInfo"] = { ["3"] = { n = 1, { name = "Herbs", active = false } } },
        ["C_Minimap.GetTrackingFilter"] = { ["3"] = { n = 1, { filterID = 12 } } },
        ["C_Minimap.IsFilteredOut"] = { ["12"] = { n = 1, true }, ["13"] = { n = 1, true } },
        ["C_Heirloom.GetClassAndSpecFilters"] = { [""] = { n = 2, 0, 0 } },
        ["C_EncounterWarnings.GetEditModeWarningInfo"] = { ["1"] = { n = 1, { color = { r = 1, g = 0.5, b = 0, a = 1 } } } },
      }
      __SKV_InstallCharacterCalls()
      eq(C_Minimap.GetTrackingInfo(3).active, false) eq(C_Minimap.IsFilteredOut(12), true)
      __SKV_TRACKING_SET = { [3] = true }
      eq(C_Minimap.GetTrackingInfo(3).active, true)
      eq(C_Minimap.IsFilteredOut(12), false) eq(C_Minimap.IsFilteredOut(13), true)
      eq(joined(C_Heirloom.GetClassAndSpecFilters()), "0,0")
      __SKV_HEIRLOOM_FILTER = { classID = 8, specID = 62 }
      eq(joined(C_Heirloom.GetClassAndSpecFilters()), "8,62")
      local info = C_EncounterWarnings.GetEditModeWarningInfo(1)
      eq(info.color.isColor, true) eq(info.color.g, 0.5)
    )lua"),
              "ok");
}

// `defaults` changes after the install, so the predicate must be asked on every call; once it is
// false, the function that was in place before the install answers.
TEST_F(BootstrapRecordedCalls, HoldPredicatesLetTheCallFallThrough) {
    EXPECT_EQ(check(R"lua(
      local defaults = true
      rawset(_G, "C_PetJournal", {
        IsUsingDefaultFilters = function() return defaults end,
        GetPetInfoByIndex = function() return "unrecorded" end,
      })
      __SKV_WORLD_STATE.characterCalls = { ["C_PetJournal.GetPetInfoByIndex"] = { ["1"] = { n = 1, "recorded" } } }
      __SKV_InstallCharacterCalls()
      eq(C_PetJournal.GetPetInfoByIndex(1), "recorded")
      defaults = false
      eq(C_PetJournal.GetPetInfoByIndex(1), "unrecorded")
    )lua"),
              "ok");
}

}  // namespace
}  // namespace skv::lua
