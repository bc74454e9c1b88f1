/*
 * Runs the import of the companion addon's recordings on a client folder built in a temporary
 * directory. A test writes the addon's .toc and a SavedVariables file made of envelopes, runs the
 * import, then checks three things: the lines it logged, the recordings it returned and the status
 * of each data type. The log and the documented enums live in the fixture and carry over between
 * runs, so a test that imports more than once resets what it looks at again. The last test leaves
 * the import out and applies recordings straight to a Lua world.
 */
#include "skv/app/companion/companion_import.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "skv/lua/world/bootstrap.h"
#include "skv/lua/world/world.h"
#include "temp_folder.h"

namespace skv {
namespace {

// The version the import takes as the install's. Recordings with the same version and build count
// as current; other builds, versions and clients are told apart from it.
constexpr const char* kMounted = "12.0.5.64814";

// Lua text of an envelope's client table. The closing brace is added last, so that the target can
// be left out: an empty target writes no such field. Doubled braces in the format stand for single
// ones in the result.
std::string client_text(std::string_view version, std::string_view build, std::string_view target) {
    std::string text =
        fmt::format(R"({{ version = "{}", build = "{}", buildDate = "Jan 1 2026", interface = 120005)", version, build);
    if (!target.empty()) text += fmt::format(R"(, target = "{}")", target);
    return text + " }";
}

// Lua text of one entry in the saved data table. The type goes in twice, as the key and as the
// type field, and payload and client go in unquoted because they are Lua tables already. The
// trailing comma lets a test join entries with +.
std::string envelope(std::string_view type, std::string_view payload, std::string_view client,
                     std::string_view addon_version = "0.15.0", int schema = 1) {
    return fmt::format(
        R"(["{0}"] = {{ type = "{0}", schema = {1}, addonVersion = "{2}", client = {3}, recorded = 1760000000, payload = {4} }},)",
        type, schema, addon_version, client, payload);
}

// Each test gets its own folder and an empty log. Without install_toc the addon counts as not
// installed, and without save there are no recordings to read.
class CompanionImportTest : public ::testing::Test {
protected:
    std::filesystem::path client() const { return folder.path() / "_retail_"; }
    // The path as the log lines write it. It has to name the same file that save() writes, or the
    // expected lines won't match.
    std::string saved_variables_path() const {
        return (client() / "WTF" / "Account" / "A" / "SavedVariables" / "SKV_Companion.lua").string();
    }
    void install_toc(std::string_view toc) {
        folder.write("_retail_/Interface/AddOns/SKV_Companion/SKV_Companion.toc", toc);
    }
    // Wraps the entries in the table the addon saves. The path is the same each time, so a second
    // save in a test takes the place of the first.
    void save(std::string_view entries) {
        folder.write("_retail_/WTF/Account/A/SavedVariables/SKV_Companion.lua",
                     fmt::format("SKV_CompanionDB = {{\n  data = {{\n{}\n  }},\n}}\n", entries));
    }
    // Imports the folder as it stands now, as the Retail client at kMounted. The permission
    // changes the advice in the log lines, and the documented enums are what the recorded ones are
    // compared with.
    CompanionImportResult run(bool granted = true) {
        CompanionImportInput input;
        input.client_folder = client();
        input.mounted_version = kMounted;
        input.mounted_target = "retail";
        input.permission_granted = granted;
        input.documented_enums = documented;
        return import_companion_recordings(input, log);
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto& entry : log.entries) out.push_back(entry.text);
        return out;
    }
    // Looks for the whole line, wherever it is in the log. Tests that care about the order or
    // about extra lines compare lines() instead.
    bool logged(const std::string& text) const {
        for (const auto& line : lines()) {
            if (line == text) return true;
        }
        return false;
    }
    // The log as one text, shown when a check fails, so that the line that came instead can be
    // read.
    std::string dump() const {
        std::string out;
        for (const auto& line : lines()) out += line + "\n";
        return out;
    }

    testing::TempFolder folder;
    DevLog log;
    // Stands for the enums in the install's API docs: the enum's name, then its value names with
    // their numbers. Left empty, it means that the docs aren't loaded.
    std::map<std::string, std::vector<std::pair<std::string, std::int64_t>>> documented;
};

// The version and interface number that the import expects, so a test with this .toc gets no line
// about the installed copy.
constexpr const char* kToc = "## Interface: 120005\n## Version: 0.15.0\n";

// Four types recorded on the very build that is mounted, so nothing is flagged or dropped. The
// whole log is compared in order, which also shows that no warning was added.
TEST_F(CompanionImportTest, CurrentRecordingsOfTheMountedBuild) {
    install_toc(kToc);
    const std::string same = client_text("12.0.5", "64814", "retail");
    save(
        envelope("cvarDefaults", R"({ values = { uiScale = "1", Sound_EnableAllSound = "1" } })", same) +
        envelope(
            "characters",
            R"({ characters = { ["Thrall-Nagrand"] = { name = "Thrall", realm = "Nagrand", classFile = "SHAMAN", raceFile = "Orc", sex = 2, faction = "Horde", level = 80 } } })",
            same) +
        envelope(
            "keyBindings",
            R"({ characters = { ["Thrall-Nagrand"] = { bindingSet = 2, recorded = 5, bindings = { JUMP = { "SPACE", "MOUSEWHEELUP" } } } } })",
            same) +
        envelope(
            "engineValues",
            R"({ values = { buildDate = "Jan 1 2026", GetMaxRenderScale = 2 }, constants = { LE_EXPANSION_MIDNIGHT = 11 }, enums = { ItemQuality = { Poor = 0 } }, locales = { { localeId = 1, localeName = "enUS" } }, allLocales = { { localeId = 1, localeName = "enUS" } }, graphicsApis = { "D3D12" }, display = { physicalWidth = 1920, physicalHeight = 1080, uiWidth = 1365.33, uiHeight = 768 } })",
            same));
    const auto result = run();
    const std::string file = saved_variables_path();

    // The display line rounds the width 1365.33 to 1365, and its scale is 768 / 768 = 1.00. The
    // last line names the engine values in sorted order with capitals first, so GetMaxRenderScale
    // comes before buildDate although it was saved after it.
    EXPECT_EQ(
        lines(),
        (std::vector<std::string>{
            fmt::format("Read 2 CVar defaults recorded on 12.0.5.64814 from {}; GetCVar answers with them.", file),
            fmt::format("Read 1 recorded character(s) from {}: Thrall-Nagrand. Pick one in the Scenarios "
                        "panel to load it into the world.",
                        file),
            fmt::format("Read the key bindings of 1 recorded character(s) from {}.", file),
            fmt::format("Read 1 locale(s) the client offers (1 with the restrictions ignored) from {}; "
                        "GetAvailableLocaleInfo answers with them.",
                        file),
            fmt::format("Read the graphics APIs this machine supports (D3D12) from {}; GetGraphicsAPIs "
                        "answers with them.",
                        file),
            fmt::format("Read the game's display from {}: 1920×1080, UIParent 1365×768 (UI scale 1.00).", file),
            fmt::format("Read 1 engine LE_* constants from {}; they answer instead of placeholders.", file),
            fmt::format("Read 1 engine Enum tables from {}; the ones the API docs don't give answer instead "
                        "of placeholders.",
                        file),
            fmt::format("Read engine values recorded on 12.0.5.64814 from {}: GetMaxRenderScale, buildDate.", file),
        }))
        << dump();
    EXPECT_EQ(result.recordings.cvar_defaults.at("uiScale"), "1");
    // The build date is kept because the recording is from the mounted build; recordings from
    // another build or client lose it.
    EXPECT_EQ(result.recordings.engine_values.count("buildDate"), 1u);
    ASSERT_TRUE(result.recordings.display.has_value());
    EXPECT_EQ(result.recordings.display->width, 1920u);
    ASSERT_EQ(result.recorded_characters.size(), 1u);
    EXPECT_EQ(result.recorded_characters[0].name, "Thrall");

    // The addon saves a list of keys for each command, and this turns it round into pairs of key
    // and command. JUMP with SPACE and MOUSEWHEELUP becomes two pairs, in the order the keys were
    // saved.
    const auto wtf = wtf_recorded_key_bindings(result.recorded_key_bindings);
    const auto& thrall = wtf.at("Thrall-Nagrand");
    EXPECT_EQ(thrall.binding_set, 2u);
    EXPECT_EQ(thrall.recorded, 5u);
    EXPECT_EQ(thrall.bindings,
              (std::vector<std::pair<std::string, std::string>>{{"SPACE", "JUMP"}, {"MOUSEWHEELUP", "JUMP"}}));

    // The status has a fixed place for each type, recorded or not: 0 is the CVar defaults, 1 the
    // engine values, 3 the characters and 4 the key bindings. Place 2 is the one type that has no
    // envelope here.
    ASSERT_EQ(result.status.data_types.size(), 5u);
    EXPECT_TRUE(result.status.mounted);
    EXPECT_EQ(result.status.installed_version, "0.15.0");
    EXPECT_EQ(result.status.data_types[0].summary, "2 defaults");
    EXPECT_EQ(result.status.data_types[0].state.kind, DataTypeStateKind::Current);
    EXPECT_EQ(result.status.data_types[2].state.kind, DataTypeStateKind::NotRecorded);
    EXPECT_EQ(result.status.data_types[3].summary, "1 character(s)");
}

// Each case brings out one line about the installed copy: a different patch version, a different
// minor version without permission to update it, and a .toc with no Interface line. No recordings
// are saved, so the line about missing CVar defaults follows each time.
TEST_F(CompanionImportTest, InstalledCompanionLines) {
    const std::string addons = (client() / "Interface" / "AddOns").string();
    struct Case {
        const char* toc;
        bool granted;
        std::string expected;
    };
    // In the first case the permission is given, yet the copy isn't replaced, because this .toc
    // was written by the test and not by SKV. In the last one the version matches, so the
    // Interface line is what's left to report. 120005 is 12.0.5 as one number: 12 * 10000 + 0 *
    // 100 + 5.
    const Case cases[] = {
        {"## Interface: 120005\n## Version: 0.15.2\n", true,
         fmt::format(
             "The installed SKV_Companion in {} is 0.15.2, but this SKV is 0.15.0: SKV doesn't replace a copy it "
             "didn't write without asking: see Settings > Companion addon. A patch version records the same data "
             "format, so its recordings stay current.",
             addons)},
        {"## Interface: 120005\n## Version: 0.14.0\n", false,
         fmt::format(
             "The installed SKV_Companion in {} is 0.14.0, but this SKV is 0.15.0: give SKV permission in Settings "
             "> Companion addon to update it. What it recorded is used, flagged out of date.",
             addons)},
        {"## Version: 0.15.0\n", true,
         fmt::format(
             "The installed SKV_Companion's ## Interface (none) doesn't list this client's 120005 (12.0.5.64814): "
             "the client calls it out of date and doesn't load it unless out of date addons are allowed, so it "
             "records nothing there. Add 120005 to examples/SKV_Companion/SKV_Companion.toc, and SKV installs it "
             "again (#265).")},
    };
    for (const auto& c : cases) {
        // Emptied for each case, because the checks read the first two lines by their place in the
        // log.
        log = DevLog{};
        install_toc(c.toc);
        run(c.granted);
        EXPECT_EQ(lines().at(0), c.expected);
        // rfind with position 0 compares at the start alone, so a result of 0 means that the line
        // begins with this text.
        EXPECT_EQ(lines().at(1).rfind("No CVar defaults recorded: ", 0), 0u) << dump();
        EXPECT_NE(lines().at(1).find("(it's installed)"), std::string::npos) << dump();
    }
}

// No addon, no saved file and no permission. Two lines are expected, one for the addon and one for
// the CVar defaults, both with the same advice.
TEST_F(CompanionImportTest, MissingCompanionAndFile) {
    const auto result = run(false);
    const std::string advice =
        "give SKV permission in Settings > Companion addon to install it, or save a copy there and "
        "put it in the client's Interface/AddOns yourself";
    EXPECT_EQ(lines(),
              (std::vector<std::string>{
                  fmt::format("SKV_Companion isn't installed in {}: {}, then log in once to record what the install "
                              "doesn't have (CVar defaults, engine values).",
                              (client() / "Interface" / "AddOns").string(), advice),
                  fmt::format("No CVar defaults recorded: the client's defaults aren't in the install, so engine "
                              "CVars the player never changed are nil. Log in once with SKV_Companion in {} to "
                              "record them ({}).",
                              client().string(), advice),
              }));
    // The status lists its types even when there was no file to read.
    ASSERT_EQ(result.status.data_types.size(), 5u);
    EXPECT_EQ(result.status.data_types[1].state.kind, DataTypeStateKind::NotRecorded);
}

TEST_F(CompanionImportTest, BrokenFileLeavesEverythingEmpty) {
    install_toc(kToc);
    // Written without save(), which would close the table: the text stops after "data =", so it
    // isn't valid Lua.
    folder.write("_retail_/WTF/Account/A/SavedVariables/SKV_Companion.lua", "SKV_CompanionDB = { data = \n");
    const auto result = run();
    // The broken file is reported once, not once for each type. The ASSERT also keeps the next
    // line from indexing an empty list.
    ASSERT_EQ(lines().size(), 1u);
    // The parser's own message comes after the colon, so the start of the line is what gets
    // compared.
    EXPECT_EQ(lines()[0].rfind(fmt::format("Couldn't read the CVar defaults in {}: ", saved_variables_path()), 0), 0u);
    EXPECT_TRUE(result.recorded_characters.empty());
}

// Four entries, each odd in its own way: CVar defaults from the Beta client with the same build
// number, a type the import doesn't know, an entry that is a number and not a table, and
// characters recorded by an older minor version of the addon. None of them may stop the others
// from being read.
TEST_F(CompanionImportTest, OtherClientAndNewerTypes) {
    install_toc(kToc);
    save(envelope("cvarDefaults", R"({ values = { uiScale = "1" } })", client_text("12.0.5", "64814", "beta")) +
         envelope("collections", "{}", client_text("12.0.5", "64814", "retail")) + R"(["broken"] = 5,)" +
         envelope("characters", "{ characters = {} }", client_text("12.0.5", "64814", "retail"), "0.14.0"));
    const auto result = run();
    const std::string file = saved_variables_path();
    EXPECT_TRUE(logged(
        fmt::format("The CVar defaults in {} were recorded on the Beta 12.0.5.64814 client, not the mounted "
                    "Retail; they're used anyway, flagged. Log in with SKV_Companion on Retail to record its own.",
                    file)))
        << dump();
    EXPECT_TRUE(logged(fmt::format(
        "{} has data types this SKV doesn't know (collections), from a newer SKV_Companion; skipped.", file)))
        << dump();
    EXPECT_TRUE(logged(
        fmt::format("Read 1 CVar defaults recorded on Beta 12.0.5.64814 from {}; GetCVar answers with them.", file)))
        << dump();
    // Recordings from another client are flagged but still used for CVar defaults, unlike engine
    // calls, which are dropped.
    EXPECT_EQ(result.recordings.cvar_defaults.size(), 1u);
    EXPECT_EQ(result.status.data_types[0].client_match, ClientMatch::other_client("beta"));
    // Recorded by 0.14.0 while this SKV is 0.15.0. A patch difference alone would have left it
    // current.
    EXPECT_EQ(result.status.data_types[3].state.kind, DataTypeStateKind::OutOfDate);
    bool skipped = false;
    // Looks for any line that starts with the file and the entry's name; the reason after it isn't
    // compared.
    for (const auto& line : lines()) skipped = skipped || (line.rfind(file + ": broken: ", 0) == 0);
    EXPECT_TRUE(skipped) << dump();
}

// Recorded but empty is not the same as not recorded: the CVar defaults stay current with "0
// defaults", and the log asks for a new login. The key bindings have a higher schema number than
// SKV reads, 2 against 1, so they are refused without a look at their payload, though the addon's
// version matches.
TEST_F(CompanionImportTest, EmptyCvarDefaultsAndUnreadableSchema) {
    install_toc(kToc);
    const std::string same = client_text("12.0.5", "64814", "retail");
    save(envelope("cvarDefaults", "{ values = {} }", same) +
         envelope("keyBindings", "{ characters = {} }", same, "0.15.0", 2));
    const auto result = run();
    const std::string file = saved_variables_path();
    EXPECT_TRUE(
        logged(fmt::format("{} has no CVar defaults yet; log in with SKV_Companion (and log out or /reload) to "
                           "record them.",
                           file)))
        << dump();
    EXPECT_TRUE(
        logged(fmt::format("The recorded key bindings in {} can't be read (its format (schema 2) is newer than this "
                           "SKV reads (1)), so they aren't used; record them again with SKV_Companion 0.15.0.",
                           file)))
        << dump();
    EXPECT_EQ(result.status.data_types[0].state.kind, DataTypeStateKind::Current);
    EXPECT_EQ(result.status.data_types[0].summary, "0 defaults");
    EXPECT_EQ(result.status.data_types[4].state.kind, DataTypeStateKind::Unreadable);
}

// The recording is from build 64000 and the install is 64814, both of version 12.0.5. Numbers in
// enums and constants can move between builds, so they are used only if the recorded enums agree
// with the install's docs. Other engine values don't depend on that comparison and carry a note of
// their own.
TEST_F(CompanionImportTest, EngineValuesOfAnotherBuild) {
    install_toc(kToc);
    const std::string earlier = client_text("12.0.5", "64000", "retail");
    save(envelope(
        "engineValues",
        R"({ values = { buildDate = "x", buildInfo = "y", GetMaxRenderScale = 2 }, constants = { LE_A = 1 }, enums = { ItemQuality = { Poor = 0, Epic = 4 }, Other = { A = 1 }, Seven = { V0 = 0, V1 = 1, V2 = 2, V3 = 3, V4 = 4, V5 = 5, V6 = 6 } }, staticConstants = { A = 1 }, calls = { GetNumClasses = { [""] = { n = 1, 13 } } }, specializations = { ["1"] = { { id = 71 } } } })",
        earlier));
    const std::string file = saved_variables_path();

    // ItemQuality is in both with the same two numbers, so the recording passes. ItemQualityMeta
    // isn't in the recording and can't be compared, so the note speaks of 1 enum and not 2.
    documented = {{"ItemQuality", {{"Poor", 0}, {"Epic", 4}}}, {"ItemQualityMeta", {{"NumValues", 9}}}};
    auto result = run();
    const std::string note =
        " (recorded on 12.0.5.64000, a build of the same version: the 1 enums the install's docs give "
        "values for have the same numbers there)";
    EXPECT_TRUE(
        logged(fmt::format("Read 1 engine LE_* constants from {}{}; they answer instead of placeholders.", file, note)))
        << dump();
    EXPECT_TRUE(
        logged(fmt::format("Read 1 engine static constants from {}{}; RegisterStaticConstants fills Blizzard's table "
                           "with them.",
                           file, note)))
        << dump();
    EXPECT_TRUE(
        logged(fmt::format("Read 1 classes' specializations from {} (recorded on 12.0.5.64000; a specialization "
                           "added since is missing).",
                           file)))
        << dump();
    EXPECT_TRUE(
        logged(fmt::format("Read 1 engine calls from {} (recorded on 12.0.5.64000; record this build's if they "
                           "changed).",
                           file)))
        << dump();
    EXPECT_TRUE(
        logged(fmt::format("The engine values in {} were recorded on 12.0.5.64000, not the install's 12.0.5.64814; "
                           "the render scale limits are used anyway, GetBuildInfo's date and descriptions aren't. "
                           "Log in with SKV_Companion to record this build's.",
                           file)))
        << dump();
    // Three values were saved, but the date and the description belong to the other build, so the
    // render scale is the one left to name.
    EXPECT_TRUE(logged(fmt::format("Read engine values recorded on 12.0.5.64000 from {}: GetMaxRenderScale.", file)))
        << dump();
    EXPECT_EQ(result.recordings.engine_constants.size(), 1u);
    EXPECT_EQ(result.status.data_types[1].note,
              "Its enums and constants are used: it's a build of the same version, and its documented enums match the "
              "install's.");

    struct Case {
        std::map<std::string, std::vector<std::pair<std::string, std::int64_t>>> enums;
        std::string reason;
    };
    // V0 to V6 become 100 to 106, while the recording has 0 to 6, so all seven have moved. That is
    // two more than the reason spells out.
    std::vector<std::pair<std::string, std::int64_t>> seven;
    for (int i = 0; i < 7; ++i) seven.emplace_back(fmt::format("V{}", i), 100 + i);
    // The four ways to refuse the enums and constants: a number that moved, no docs to compare
    // with, more moved numbers than the line names, and docs that share no enum with the
    // recording. One moved number is enough, as Epic going from 4 to 5 shows with Poor unchanged.
    // With seven moved, five are named and the line ends in "and 2 more".
    const Case cases[] = {
        {{{"ItemQuality", {{"Poor", 0}, {"Epic", 5}}}},
         "1 documented enum value(s) moved since: Enum.ItemQuality.Epic 4 -> 5"},
        {{}, "the install's API docs aren't loaded, so its enums can't be compared with them"},
        {{{"Seven", seven}},
         "7 documented enum value(s) moved since: Enum.Seven.V0 0 -> 100, Enum.Seven.V1 1 -> 101, Enum.Seven.V2 2 -> 102, "
         "Enum.Seven.V3 3 -> 103, Enum.Seven.V4 4 -> 104, and 2 more"},
        {{{"Unrelated", {{"A", 1}}}}, "it has none of the enums the install's docs give values for to compare"},
    };
    // The saved file stays the same throughout; what changes is the documented enums, so the
    // reason has to come from the comparison.
    for (const auto& c : cases) {
        documented = c.enums;
        log = DevLog{};
        result = run();
        EXPECT_TRUE(logged(
            fmt::format("The engine LE_* constants in {} were recorded on 12.0.5.64000, not the install's "
                        "12.0.5.64814, so they aren't used: {}. Log in with SKV_Companion to record this build's.",
                        file, c.reason)))
            << dump();
        // Constants and static constants are refused together with the enums, since they rest on
        // the same comparison.
        EXPECT_TRUE(result.recordings.engine_constants.empty());
        EXPECT_FALSE(result.recordings.static_constants.has_value());
        EXPECT_EQ(result.status.data_types[1].note, fmt::format("Its enums and constants aren't used: {}.", c.reason));
    }
}

// First a recording from another version of the game, then one from another client with the
// install's own version and build number. Neither gets its date used, even where the number
// matches.
TEST_F(CompanionImportTest, EngineValuesOfAnotherVersionAndClient) {
    install_toc(kToc);
    save(envelope(
        "engineValues",
        R"({ values = { buildDate = "x", GetMaxRenderScale = 2 }, enums = { A = { B = 1 } }, calls = { GetNumClasses = { [""] = { n = 1, 13 } } } })",
        client_text("12.0.1", "60000", "retail")));
    run();
    const std::string file = saved_variables_path();
    // The docs are empty here too, yet the reason given is the version: that is settled before
    // enums are compared at all.
    EXPECT_TRUE(
        logged(fmt::format("The engine Enum values in {} were recorded on 12.0.1.60000, not the install's "
                           "12.0.5.64814, so they aren't used: 12.0.1 is another version than the install's 12.0.5. "
                           "Log in with SKV_Companion to record this build's.",
                           file)))
        << dump();

    // The log is emptied so that lines from the first import can't satisfy the checks of the
    // second.
    log = DevLog{};
    save(envelope(
        "engineValues",
        R"({ values = { buildDate = "x", GetMaxRenderScale = 2 }, calls = { GetNumClasses = { [""] = { n = 1, 13 } } } })",
        client_text("12.0.5", "64814", "beta")));
    const auto result = run();
    EXPECT_TRUE(
        logged(fmt::format("The engine calls in {} were recorded on Beta 12.0.5.64814, another client, so they "
                           "aren't used; log in with SKV_Companion to record this client's.",
                           file)))
        << dump();
    EXPECT_TRUE(
        logged(fmt::format("The engine values in {} were recorded on Beta 12.0.5.64814, not the mounted Retail; the "
                           "render scale limits are used anyway, GetBuildInfo's date and descriptions aren't. Log in "
                           "with SKV_Companion to record this build's.",
                           file)))
        << dump();
    // Calls from an earlier build of the same client are used with a note, but those from another
    // client are left out.
    EXPECT_TRUE(result.recordings.engine_calls.empty());
    EXPECT_EQ(result.recordings.engine_values.count("buildDate"), 0u);
}

// The UI scale is worked out from the recorded UI height alone, as 768 / 2000 = 0.384. The UI
// width of 1 is there to show that it plays no part, and the screen height would have given 768 /
// 2160, about 0.356.
TEST_F(CompanionImportTest, DisplayScaleRule) {
    install_toc(kToc);
    save(envelope(
        "engineValues",
        R"({ values = { GetMaxRenderScale = 2 }, display = { physicalWidth = 3840, physicalHeight = 2160, uiWidth = 1, uiHeight = 2000 } })",
        client_text("12.0.5", "64814", "retail")));
    auto result = run();
    ASSERT_TRUE(result.recordings.display.has_value());
    // A tolerance, because the scale is a float and 0.384 has no exact binary form.
    EXPECT_NEAR(result.recordings.display->ui_scale, 0.384f, 1e-4);

    // A screen height of 0 can't be a real display, so the display is left unset as a whole, not
    // filled in part.
    save(envelope(
        "engineValues",
        R"({ values = { GetMaxRenderScale = 2 }, display = { physicalWidth = 3840, physicalHeight = 0, uiWidth = 1, uiHeight = 2000 } })",
        client_text("12.0.5", "64814", "retail")));
    result = run();
    EXPECT_FALSE(result.recordings.display.has_value());
}

// Applying recordings replaces what the world held from an earlier import. If it merged them
// instead, values from the client mounted before would go on answering after a change of client.
TEST(CompanionRecordings, ReplaceTheWorldsRecordedStores) {
    lua::World world{std::string(lua::bootstrap_source())};
    ImportedRecordings recordings = empty_recordings();
    recordings.cvar_defaults["uiScale"] = "0.75";
    recordings.engine_constants["LE_EXPANSION_MIDNIGHT"] = 11;
    recordings.graphics_apis = {"D3D12"};
    apply_imported_recordings(world, recordings);
    EXPECT_EQ(world.lookup_cvar("uiScale"), "0.75");
    EXPECT_EQ(world.stores().recorded_engine_constants.copy().at("LE_EXPANSION_MIDNIGHT"), 11.0);
    EXPECT_EQ(world.stores().recorded_graphics_apis.copy(), std::vector<std::string>{"D3D12"});

    // Applying empty recordings has to clear the stores: the CVar is then unknown again, not
    // "0.75" and not an empty text.
    apply_imported_recordings(world, empty_recordings());
    EXPECT_EQ(world.lookup_cvar("uiScale"), std::nullopt);
    EXPECT_TRUE(world.stores().recorded_engine_constants.copy().empty());
}

}  // namespace
}  // namespace skv
