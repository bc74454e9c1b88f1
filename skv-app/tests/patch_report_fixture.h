/*
 * Generates Lua API documentation for two builds that differ in known places and packs each into a
 * storage of its own. retail_docs and ptr_docs fill the same template with different values,
 * documentation_files gives the texts their in-game paths, and build_two_clients writes both
 * builds under one root. A test passes the two document sets, changed or not, to build_two_clients
 * and gets the root back.
 */
#pragma once
// An install root with a Retail and a PTR client, each with its own game
// storage holding the API documentation given, for the patch report's
// tests.

#include <filesystem>
#include <map>
#include <string>

#include "skv/casc/casc_builder.h"
#include "temp_folder.h"

namespace skv::testing {

namespace fs = std::filesystem;

using Docs = std::map<std::string, std::string>;

// Ends in a backslash because file names are appended to it directly.
constexpr std::string_view kDocFolder = "Interface\\AddOns\\Blizzard_APIDocumentationGenerated\\";

// Pastes its arguments unchecked into one fixed table, so whatever isn't an argument is equal in
// both builds. `removed` and `extra_event` must be empty or whole Lua rows with their closing
// comma and line break; the others fill a single value inside a row.
inline std::string map_system(std::string_view get_map_info_nilable, std::string_view old_or_new, std::string_view removed,
                       std::string_view continent, std::string_view name_type, std::string_view extra_event) {
    return std::string(R"(local MapUI =
{
	Name = "MapUI",
	Type = "System",
	Namespace = "C_Map",
	Functions =
	{
		{ Name = "GetMapInfo", Type = "Function",
		  Arguments = { { Name = "uiMapID", Type = "number", Nilable = )") +
           std::string(get_map_info_nilable) + R"( } },
		  Returns = { { Name = "info", Type = "UiMapDetails", Nilable = true } } },
		{ Name = ")" + std::string(old_or_new) +
           R"(", Type = "Function", Arguments = { { Name = "id", Type = "number", Nilable = false } } },
)" + std::string(removed) +
           R"(	},
	Events =
	{
		{ Name = "ZoneChanged", Type = "Event", LiteralName = "ZONE_CHANGED", Payload = { { Name = "map", Type = "UiMapDetails", Nilable = false } } },
)" + std::string(extra_event) +
           R"(	},
	Tables =
	{
		{ Name = "UIMapType", Type = "Enumeration", Fields = { { Name = "Cosmic", Type = "UIMapType", EnumValue = 0 }, { Name = "Continent", Type = "UIMapType", EnumValue = )" +
           std::string(continent) + R"( } } },
		{ Name = "UiMapDetails", Type = "Structure", Fields = { { Name = "name", Type = ")" + std::string(name_type) +
           R"(", Nilable = false } } },
	},
};

APIDocumentation:AddDocumentationTable(MapUI);
)";
}

inline std::vector<CascBuildFile> documentation_files(const Docs& docs) {
    std::map<std::string, Bytes> files;
    // For example, MapDocumentation.lua is stored as
    // Interface\AddOns\Blizzard_APIDocumentationGenerated\MapDocumentation.lua.
    for (const auto& [name, text] : docs) files[std::string(kDocFolder) + name] = Bytes(text.begin(), text.end());
    return casc_files_from_map(files);
}

// An install root holding a Retail client and a PTR client, each with its own
// storage: the PTR build in the root's Data folder, the Retail build in a
// Data folder of the _retail_ folder.
inline fs::path build_two_clients(const TempFolder& tmp, const Docs& retail, const Docs& ptr) {
    const fs::path root = tmp.path() / "World of Warcraft";
    CascBuildOptions ptr_options;
    ptr_options.product = "wowt";
    ptr_options.version = "11.1.0.59000";
    auto built_ptr = build_casc_install(root, documentation_files(ptr), ptr_options);
    // These checks are EXPECT and not ASSERT because ASSERT returns without a value, which doesn't
    // compile in a function that returns a path. The error text is read only when the check fails.
    EXPECT_TRUE(built_ptr) << built_ptr.error().text();
    EXPECT_TRUE(fs::is_directory(root / "_ptr_"));

    // A build puts `Data` and `.build.info` directly in its target folder. The root already holds
    // the PTR's, so the Retail build is made elsewhere and then moved under `_retail_`.
    const fs::path staging = tmp.path() / "retail-build";
    CascBuildOptions retail_options;
    retail_options.version = "11.0.7.58000";
    auto built_retail = build_casc_install(staging, documentation_files(retail), retail_options);
    EXPECT_TRUE(built_retail) << built_retail.error().text();
    // The rename needs this parent folder to exist. Source and target both lie in the same
    // temporary folder, so each move stays on one volume.
    fs::create_directories(root / "_retail_");
    fs::rename(staging / "Data", root / "_retail_" / "Data");
    fs::rename(staging / ".build.info", root / "_retail_" / ".build.info");
    return root;
}

inline const std::string kToc = "## Interface: 110007\nMapDocumentation.lua\n";

// The older side: a map ID that can't be nil, GetOldThing, a function Gone, Continent = 1, a
// cstring name and no extra event.
inline Docs retail_docs() {
    return {{"Blizzard_APIDocumentationGenerated.toc", kToc},
            {"MapDocumentation.lua",
             map_system("false", "GetOldThing", "\t\t{ Name = \"Gone\", Type = \"Function\" },\n", "1", "cstring", "")}};
}

// The newer side changes each of the six places: the map ID may be nil, GetOldThing is now
// GetNewThing with the same arguments, Gone is absent, Continent goes from 1 to 2, the name's type
// is string, and the event Explored is new. Its .toc also lists MissingDocumentation.lua, for
// which no file is supplied, so reading has to cope with a listed file that isn't there.
inline Docs ptr_docs() {
    return {{"Blizzard_APIDocumentationGenerated.toc", kToc + "MissingDocumentation.lua\n"},
            {"MapDocumentation.lua",
             map_system("true", "GetNewThing", "", "2", "string",
                        "\t\t{ Name = \"Explored\", Type = \"Event\", LiteralName = \"MAP_EXPLORATION_UPDATED\" },\n")}};
}

}  // namespace skv::testing
