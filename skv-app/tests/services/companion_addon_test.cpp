// The companion addon run in a small stand-in of the game client: a login
// records every data type into envelopes that the import reads back.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "skv/app/companion/companion_files.h"
#include "skv/lua/world/world_operations.h"
#include "skv/core/payload_sections.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/vm/lua_vm.h"
#include "source_dir.h"

namespace skv {
namespace {

std::string read_file(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are, with no line end translation.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The addon's Lua files in the order its .toc lists them, which is the order the harness loads
// them in. Other lines, such as the ## headers, are passed over.
std::vector<std::string> toc_load_order() {
    std::vector<std::string> order;
    std::istringstream toc{std::string(carried_companion_file("SKV_Companion.toc"))};
    for (std::string line; std::getline(toc, line);) {
        // The length check comes first because size() - 4 would wrap around on a shorter line. For
        // "Core.lua" the last four of eight characters are compared. The line has to end right at
        // ".lua", so the .toc needs plain line feeds.
        if (line.size() > 4 && line.compare(line.size() - 4, 4, ".lua") == 0) order.push_back(line);
    }
    return order;
}

// One Lua VM with the harness loaded into it. Globals, printed lines and timers stay from one run
// to the next, so the steps of a test build on each other; a second GameClient starts afresh, as a
// restarted game would.
class GameClient {
public:
    GameClient() : vm_(lua::LuaVm::create()) {
        const auto harness =
            skv::testing::source_dir() / "skv-app" / "tests" / "companion_harness.lua";
        EXPECT_EQ(run(read_file(harness)), "");
    }

    // Runs Lua text; answers its first result as text (a string or a number
    // as Lua writes it), "" for none, or the error.
    std::string run(const std::string& source) {
        auto ran = lua::run_lua_text(*vm_, source, "=test", 1);
        if (!ran) return "error: " + ran.error().text();
        // front() needs a list with an entry, so a text that returns nothing has to come back as a
        // null entry, which becomes "".
        const JsonValue& first = ran->front();
        if (first.is_null()) return "";
        if (first.is_string()) return first.as_string();
        // Booleans and tables end here as "?", which is why the tests wrap such results in
        // tostring.
        if (!first.is_number()) return "?";
        char number[64];
        // Fourteen significant digits are Lua's own way to write a number, so 10.0 comes out as
        // "10" and can be compared as text.
        std::snprintf(number, sizeof number, "%.14g", first.as_number());
        return number;
    }

    // Hands the files and their order to the VM as the globals SOURCES and ORDER, then has the
    // harness load them; the addon's namespace stays reachable as Harness.ns. A failed ASSERT
    // leaves this function alone, not the test that called it.
    void load_addon() {
        JsonObject sources;
        for (const auto& file : carried_companion_files()) sources.set(std::string(file.name), std::string(file.bytes));
        ASSERT_TRUE(lua::set_global(*vm_, "SOURCES", JsonValue(std::move(sources))));
        JsonArray order;
        for (const auto& name : toc_load_order()) order.emplace_back(name);
        ASSERT_TRUE(lua::set_global(*vm_, "ORDER", JsonValue(std::move(order))));
        ASSERT_EQ(run("Harness.ns = Harness.LoadAddon(ORDER, SOURCES)"), "");
    }

    // The game's start of a session: SavedVariables, ADDON_LOADED, login,
    // then a few seconds of frames for the deferred recordings.
    void log_in(const std::string& saved_variables) {
        // The argument is itself Lua text that assigns the saved globals, so the saved_variables()
        // of another GameClient can go straight in.
        ASSERT_EQ(run(saved_variables), "");
        load_addon();
        ASSERT_EQ(run("Harness.Fire('ADDON_LOADED', 'SKV_Companion') Harness.Fire('PLAYER_LOGIN')"), "");
        // 80 frames of 0.1 make 8 seconds on the harness's clock. Each frame is checked, so an
        // error in a deferred recording fails the login instead of showing up later as missing
        // data.
        for (int frame = 0; frame < 80; ++frame) ASSERT_EQ(run("Harness.Advance(0.1)"), "");
    }

    // Writes the two globals as Lua text, the form that the import parses and that log_in takes.
    // An error comes back as text too, and then fails where the caller parses or compares it.
    std::string saved_variables() {
        return run("return Harness.WriteSavedVariables({ 'SKV_CompanionDB', 'SKV_RecordedTimelinesDB' })");
    }

private:
    std::unique_ptr<lua::LuaVm> vm_;
};

// The login starts with a timeline left in SKV_RecordedTimelinesDB. It has to end up as the one
// recording of the encounterTimelines envelope, and the old global has to be nil afterwards.
TEST(CompanionAddon, LoginRecordsEveryDataTypeInEnvelopes) {
    GameClient game;
    game.log_in("SKV_RecordedTimelinesDB = { { offset_ms = 0, event = 'ENCOUNTER_START', payload = '1, Boss' } }");
    const std::string saved = game.saved_variables();
    auto parsed = lua::parse_companion_saved_variables(saved);
    ASSERT_TRUE(parsed) << parsed.error() << "\n" << saved;
    EXPECT_TRUE(parsed->errors.empty());

    std::vector<std::string> types;
    // The key in the saved table and the type written inside the envelope are two separate values,
    // so they are checked against each other.
    for (const auto& [type, envelope] : parsed->envelopes) {
        types.push_back(type);
        EXPECT_EQ(envelope.type, type);
        EXPECT_EQ(envelope.schema, 1u) << type;
        EXPECT_EQ(envelope.addon_version, "0.15.0") << type;
        ASSERT_TRUE(envelope.client.has_value()) << type;
        EXPECT_EQ(format_client_version(*envelope.client), "12.0.5.64814");
        EXPECT_EQ(envelope.client->target, "retail");
        EXPECT_EQ(envelope.recorded, 1760000000);
    }
    // Compared in the order the envelopes are iterated, which has to be alphabetical; a type too
    // many fails here as well as a missing one.
    EXPECT_EQ(types, (std::vector<std::string>{"characters", "cvarDefaults", "encounterTimelines", "engineValues",
                                               "keyBindings"}))
        << saved;
    EXPECT_EQ(game.run("return tostring(SKV_RecordedTimelinesDB)"), "nil");

    auto cvars = read_cvar_defaults_payload(*parsed);
    // Two steps for each reader: the result is empty if the file has no envelope of that type, and
    // its outcome holds either the payload or the error that kept it from being read.
    ASSERT_TRUE(cvars && cvars->outcome);
    EXPECT_EQ(cvars->outcome->values, (std::map<std::string, std::string>{{"uiScale", "1.0"}}));

    auto bindings = read_key_bindings_payload(*parsed);
    ASSERT_TRUE(bindings && bindings->outcome) << saved;
    const auto& thrall = bindings->outcome->characters.at("Thrall-Nagrand");
    EXPECT_EQ(thrall.bindings,
              (std::map<std::string, std::vector<std::string>>{{"JUMP", {"SPACE"}}, {"TOGGLERUN", {"NUMPADDIVIDE"}}}));

    auto characters = read_characters_payload(*parsed);
    ASSERT_TRUE(characters && characters->outcome) << (characters ? characters->outcome.error() : "absent");
    const auto& record = characters->outcome->characters.at("Thrall-Nagrand");
    EXPECT_EQ(record.class_file, "SHAMAN");
    EXPECT_EQ(record.level, 80u);
    // Recorded calls are found by function name and by the arguments joined with commas, so this
    // is UnitStat("player", 2). The entry holds the call's four results.
    const auto* stat = record.calls.find("UnitStat", "player,2");
    ASSERT_NE(stat, nullptr);
    ASSERT_EQ(stat->size(), 4u);
    EXPECT_EQ((*stat)[1].as_number(), 220.0);
    // The key is built from an earlier result: stat 2 had 220 as its second value, so the addon
    // went on to ask for the crit chance of 2 and 220.
    EXPECT_NE(record.calls.find("GetCritChanceFromStat", "2,220"), nullptr);
    ASSERT_TRUE(record.achievements.has_value()) << saved;

    auto engine = read_engine_values_payload(*parsed);
    ASSERT_TRUE(engine && engine->outcome) << (engine ? engine->outcome.error() : "absent");
    EXPECT_EQ(engine->outcome->constants.at("LE_EXPANSION_MIDNIGHT"), 11.0);
    ASSERT_TRUE(engine->outcome->display.has_value());
    EXPECT_EQ(engine->outcome->display->physical_height, 1080.0);

    auto timelines = read_encounter_timelines_payload(*parsed);
    ASSERT_TRUE(timelines && timelines->outcome);
    EXPECT_EQ(timelines->outcome->recordings.size(), 1u);

    // The true in find turns Lua's patterns off, so the words are matched as they stand. The first
    // matching line is returned.
    const std::string breakdown = game.run(
        "for _, line in ipairs(Harness.printed) do if line:find('Recorded for', 1, true) then return line end end");
    EXPECT_EQ(breakdown, "|cff38bdf8[SKV Companion]|r Recorded for Thrall-Nagrand on 12.0.5.64814:");
}

// A second login with the first one's saved data records again and finds the same values. The
// types must then not count as unsaved, or each login would report changes that aren't there.
TEST(CompanionAddon, UnchangedLoginLeavesNothingUnsaved) {
    GameClient first;
    first.log_in("");
    const std::string saved = first.saved_variables();

    GameClient second;
    second.log_in(saved);
    for (const char* type : {"cvarDefaults", "engineValues", "characters", "keyBindings"}) {
        EXPECT_EQ(second.run(std::string("return tostring(Harness.ns.IsUnsaved('") + type + "'))"), "false") << type;
    }
    // Comparing the whole text also catches a changed header or a different order of keys, which
    // the check for each type can't show.
    EXPECT_EQ(second.saved_variables(), saved);
}

// The commands run in one session, and the recordings pile up from step to step, so the order of
// these checks matters.
TEST(CompanionAddon, RecorderSlashCommands) {
    GameClient game;
    game.log_in("");
    // A stop with no capture running still answers, with 0 events, and adds no recording: the next
    // line printed counts 0 encounters.
    EXPECT_EQ(game.run("SlashCmdList.SKVREC('stop') return Harness.printed[#Harness.printed]"),
              "|cff38bdf8[SKV Companion]|r Stopped capture (0 events saved).");
    EXPECT_EQ(game.run("SlashCmdList.SKVREC(' what ') return Harness.printed[#Harness.printed]"),
              "|cff38bdf8[SKV Companion]|r Recorded encounters: 0. Usage: /skvrec start | stop");
    // An encounter is recorded without a start command. Its two events are the start and the end
    // themselves, and the last argument of ENCOUNTER_END, 1, becomes the success flag true.
    EXPECT_EQ(game.run("Harness.Fire('ENCOUNTER_START', 2902, 'Ulgrax', 16) Harness.Fire('ENCOUNTER_END', 2902, "
                       "'Ulgrax', 16, 20, 1)"
                       " local r = Harness.ns.Recordings[#Harness.ns.Recordings] return r.encounterName .. ' ' .. "
                       "#r.events .. ' ' .. tostring(r.success)"),
              "Ulgrax 2 true");
    // The encounter above and eleven more captures would make twelve recordings, but the list
    // holds no more than 10. Captures without events count towards it too.
    EXPECT_EQ(game.run("for i = 1, 11 do SlashCmdList.SKVREC('start') SlashCmdList.SKVREC('stop') end return "
                       "#Harness.ns.Recordings"),
              "10");
    EXPECT_EQ(game.run("SlashCmdList.SKVCOMPANION('x') return Harness.printed[#Harness.printed]"),
              "|cff38bdf8[SKV Companion]|r Usage: /skvcompanion (open the window) | /skvcompanion achievements (record "
              "this character's achievements again)");
    // An empty argument opens the window, while the unknown 'x' before it printed the usage.
    EXPECT_EQ(game.run("SlashCmdList.SKVCOMPANION('') return tostring(SKVCompanionFrame:IsShown())"), "true");
}

// Same takes 1e15 and 1e15 + 0.5 as equal, which fits a comparison at 14 digits, but tells 1 from
// 1 + 1e-9. It also takes NaN as equal to NaN, which Lua's == doesn't, and skips the keys named in
// its third argument. ArgumentKey goes by n, so a leading nil keeps its place, and it sorts a
// table's keys, so equal tables give one key. Captured drops pcall's true and counts the rest:
// true, nil, 5 becomes n = 2.
TEST(CompanionAddon, EnvelopeRules) {
    GameClient game;
    game.log_in("");
    // The cases run in this order in one VM and lean on each other: one sets IsBetaBuild, and the
    // next clears it before it sets another global. The last ones change the addon's version: a
    // recording made under 0.15.0 stays current for 0.15.3, but not for 0.14.2 or for no version
    // at all.
    const std::pair<const char*, const char*> cases[] = {
        {"return tostring(Harness.ns.Same(1e15, 1e15 + 0.5))", "true"},
        {"return tostring(Harness.ns.Same(1, 1 + 1e-9))", "false"},
        {"return tostring(Harness.ns.Same(0/0, 0/0))", "true"},
        {"return tostring(Harness.ns.Same({ a = 1, t = 5 }, { a = 1, t = 6 }, { t = true }))", "true"},
        {"return tostring(Harness.ns.Same({ a = 1 }, { a = 1, b = 2 }))", "false"},
        {"return Harness.ns.ArgumentKey({ n = 2, nil, false })", "nil,false"},
        {"return Harness.ns.ArgumentKey({ n = 1, { tier = 1, column = 2, specializationIndex = 1 } })",
         "{column=2;specializationIndex=1;tier=1}"},
        {"return Harness.ns.ArgumentKey({ n = 0 })", ""},
        {"local r = Harness.ns.Captured(pcall(function() return nil, 5 end)) return r.n .. ' ' .. tostring(r[1]) .. ' "
         "' .. r[2]",
         "2 nil 5"},
        {"return tostring(Harness.ns.Captured(pcall(error, 'x')))", "nil"},
        {"return Harness.ns.Milliseconds(1500) .. ' ' .. Harness.ns.Milliseconds(12.34)", "1.50 s 12.3 ms"},
        {"IsBetaBuild = function() return true end return tostring(Harness.ns.ClientInfo().target)", "beta"},
        {"IsBetaBuild = nil IsPublicTestClient = function() return true end return "
         "tostring(Harness.ns.ClientInfo().target)",
         "nil"},
        {"IsPublicTestClient = nil WOW_PROJECT_CAMELOT = 5 WOW_PROJECT_ID = 5 return Harness.ns.ClientInfo().target",
         "forever"},
        {"WOW_PROJECT_CAMELOT = nil return Harness.ns.ClientInfo().target", "retail"},
        {"return tostring(Harness.ns.HeaderCurrent('cvarDefaults', 1))", "true"},
        {"Harness.version = '0.15.3' return tostring(Harness.ns.HeaderCurrent('cvarDefaults', 1))", "true"},
        {"Harness.version = '0.14.2' return tostring(Harness.ns.HeaderCurrent('cvarDefaults', 1))", "false"},
        {"Harness.version = nil return tostring(Harness.ns.HeaderCurrent('cvarDefaults', 1))", "false"},
    };
    for (const auto& [source, expected] : cases) EXPECT_EQ(game.run(source), expected) << source;
}

TEST(CompanionAddon, BurstsOfEventsRecordOnce) {
    GameClient game;
    game.log_in("");
    // The timer list is emptied first, so the count covers this burst alone. Six events leave two
    // timers, one for UNIT_STATS and one for UPDATE_BINDINGS.
    EXPECT_EQ(game.run("Harness.timers = {} for _ = 1, 3 do Harness.Fire('UNIT_STATS', 'player') "
                       "Harness.Fire('UPDATE_BINDINGS') end"
                       " return #Harness.timers"),
              "2");
    const std::string printed = game.run("return #Harness.printed");
    // Recording again with nothing changed must print nothing, so the number of printed lines
    // stays as it was.
    EXPECT_EQ(
        game.run("Harness.Advance(1) Harness.Fire('UI_SCALE_CHANGED') Harness.Advance(0.1) return #Harness.printed"),
        printed);
    // Now the stub answers differently, and the same event has to replace the recorded call: the
    // second of the results 1, 2, 0, 0 is read back.
    EXPECT_EQ(
        game.run(
            "UnitStat = function(_, i) return 1, 2, 0, 0 end Harness.Fire('UNIT_STATS', 'player') Harness.Advance(1)"
            " return tostring(Harness.ns.GetCharacter().calls.UnitStat['player,1'][2])"),
        "2");
}

TEST(CompanionAddon, CollectionsFollowTheJournalsDefaults) {
    GameClient game;
    game.log_in("");
    // These stubs set up each outcome once. The pet journal says its filters are the default ones
    // but has "cat" in its search, and the second toy in the list has no usable id, -1. The
    // displayed mount's twelfth result, 606, differs from its mount ID 6, so it shows which of the
    // two a later call was given.
    ASSERT_EQ(game.run(R"(
        C_MountJournal = { GetMountIDs = function() return { 6, 7 } end,
                           GetMountInfoByID = function(id) return "Mount " .. id end,
                           IsUsingDefaultFilters = function() return true end,
                           GetNumDisplayedMounts = function() return 1 end,
                           GetDisplayedMountInfo = function() return "Mount 6", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 606 end,
                           GetDisplayedMountID = function() return 6 end,
                           NeedsFanfare = function() return false end }
        C_PetJournal = { IsUsingDefaultFilters = function() return true end,
                         GetSearchFilter = function() return "cat" end,
                         GetNumPets = function() return 1 end }
        C_ToyBoxInfo = { IsUsingDefaultFilters = function() return true end }
        C_ToyBox = { GetNumFilteredToys = function() return 2 end,
                     GetToyFromIndex = function(i) return i == 1 and 500 or -1 end,
                     GetToyInfo = function(id) asked = (asked or "") .. id end })"),
              "");
    ASSERT_EQ(game.run("Harness.ns.RecordCollections(true)"), "");
    // The gsub cuts the line at its first ' · ', and the outer parentheses drop gsub's second
    // result, the number of replacements. The 2 listed toys are the length of the list, with the
    // -1 counted in.
    EXPECT_EQ(
        game.run("return (Harness.printed[#Harness.printed]:gsub(' · .*$', ''))"),
        "|cff38bdf8[SKV Companion]|r Collections: 2 mounts, pets not recorded (the pet journal's filters or search "
        "aren't the defaults), 1 listed mounts, 2 listed toys");
    // The stub appends each id it is asked about to a global, so a question about -1 would have
    // made this "500-1".
    EXPECT_EQ(game.run("return asked"), "500");
    // NeedsFanfare was asked with 606, not with 6. Its single result is false, and n = 1 shows
    // that it was kept as a result.
    EXPECT_EQ(game.run("return tostring(Harness.ns.GetCharacter().calls['C_MountJournal.NeedsFanfare']['606'].n)"),
              "1");
}

}  // namespace
}  // namespace skv
