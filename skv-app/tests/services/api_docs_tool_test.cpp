/*
 * Checks the answers of the api_docs tool in two parts. The first group of tests calls
 * api_docs_answer on an index filled by hand: a name that equals a documented one in any case
 * gives "matches" with details, and anything else gives a listing of the names that contain it.
 * The second group lets api_docs_index build the index from documentation files in a small CASC
 * storage written to a temporary folder, and checks that the result is cached. The last test joins
 * both parts with the tool catalog, so that the names offered in the tool's description keep
 * working.
 */
#include "skv/app/agent_tools/api_docs_tool.h"

#include <gtest/gtest.h>


#include <fmt/format.h>

#include "skv/app/agent_tools/mcp_tool_catalog.h"
#include "skv/casc/casc_builder.h"
#include "skv/casc/casc_storage.h"
#include "skv/core/json_record.h"
#include "skv/core/json_text_reader.h"
#include "skv/lua/callbacks/api_docs.h"
#include "temp_folder.h"

namespace skv {
namespace {

using lua::ApiDocs;
using lua::ApiParam;

// For expected answers written in the tests; the text has to be valid JSON, as the result is
// unwrapped at once.
JsonValue json(std::string_view text) { return parse_json_text(text).value(); }

// Stands for a probe that could not find out. No value is a third answer beside true and false,
// and leads to a match without the "skv" member.
const FunctionProbe kNoProbe = [](std::string_view) { return std::optional<bool>(); };

// A small index with a name of every kind, and names that several kinds share.
ApiDocs sample_index() {
    // ItemQuality is an event (in upper case), an enum and a structure at once, and EnableMouse
    // belongs to two widget types, so a single query can have several matches. Several tests
    // compare complete answers and counts, so a name added here can change their expected results.
    ApiDocs docs;
    docs.functions["GetTime"] = {{}, {{"seconds", "number", false}}};
    docs.functions["C_Item.GetItemInfo"] = {{{"item", "ItemLocation", false}}, {{"info", "ItemInfo", true}}};
    // The colon in the key makes this a widget method in the answers; the functions map holds
    // these beside global and namespaced functions.
    docs.functions["Frame:EnableMouse"] = {{{"enable", "bool", false}}, {}};
    docs.functions["Button:EnableMouse"] = {{{"enable", "bool", false}}, {}};
    docs.functions["Button:EnableMouseWheel"] = {{{"enable", "bool", false}}, {}};
    docs.events["ITEMQUALITY"] = {{"quality", "ItemQuality", false}};
    docs.events["PLAYER_LOGIN"] = {};
    // Legendary has no number, and the answer writes it as null.
    docs.enums["ItemQuality"] = {{"Poor", 0}, {"Common", 1}, {"Legendary", std::nullopt}};
    docs.structures["ItemQuality"] = {{"value", "number", false}};
    docs.structures["ItemLocation"] = {{"bagID", "number", true}, {"slot", "ItemQuality", false}};
    docs.structures["ItemInfo"] = {{"location", "ItemLocation", false}};
    // The key lacks the "Constants." that the answers put before it, and queries find it with or
    // without that prefix.
    docs.constants["Consts.MAX_LEVEL"] = "number";
    return docs;
}

// "kind name" of every match, or "listing" when the answer is a listing.
std::vector<std::string> match_names(const JsonValue& answer) {
    // An answer holds "matches" only when some name was matched in full, so its absence marks a
    // listing.
    const JsonValue* matches = answer.as_object().find("matches");
    if (matches == nullptr) return {"listing"};
    std::vector<std::string> names;
    for (const JsonValue& match : matches->as_array()) {
        const JsonObject& object = match.as_object();
        // The suffix shows that the match carries a "skv" member, whatever its text, so one string
        // comparison also covers whether the probe's answer was used.
        names.push_back(object.find("kind")->as_string() + " " + object.find("name")->as_string() +
                        (object.contains("skv") ? " +skv" : ""));
    }
    return names;
}

TEST(ApiDocsTool, FindsExactMatchesOfEveryKindInAnyCase) {
    const ApiDocs docs = sample_index();
    // Always has an answer, so a missing " +skv" in the expected names means that kind isn't
    // probed: widget methods, events, enums, structures and constants come without it.
    const FunctionProbe probe = [](std::string_view) { return std::optional<bool>(true); };
    // The part before a colon may be left out of a query, but the namespace before a full stop may
    // not. With the "enum." prefix ItemQuality finds the enum alone; without it the matches come
    // as event, enum, structure.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"gettime", {"function GetTime +skv"}},
        {"C_ITEM.getiteminfo", {"function C_Item.GetItemInfo +skv"}},
        // A namespaced key matches only in full.
        {"getiteminfo", {"listing"}},
        {"EnableMouse", {"widget method Button:EnableMouse", "widget method Frame:EnableMouse"}},
        {"frame:enablemouse", {"widget method Frame:EnableMouse"}},
        {"Enum.ItemQuality", {"enum Enum.ItemQuality"}},
        {"enum.itemquality", {"enum Enum.ItemQuality"}},
        {"ItemQuality", {"event ITEMQUALITY", "enum Enum.ItemQuality", "structure ItemQuality"}},
        {"player_login", {"event PLAYER_LOGIN"}},
        {"Consts.MAX_LEVEL", {"constant Constants.Consts.MAX_LEVEL"}},
        {"constants.consts.max_level", {"constant Constants.Consts.MAX_LEVEL"}},
        // The prefix alone leaves an empty query, which no key equals.
        {"enum.", {"listing"}},
        {"Constants.", {"listing"}},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(match_names(api_docs_answer(docs, name, 50, probe)), expected) << name;
    }
}

TEST(ApiDocsTool, WritesAFunctionWithItsFieldsTypesAndProbe) {
    const ApiDocs docs = sample_index();
    // Records each key the probe is asked for. The query is in lower case, so the expected single
    // entry shows that the probe gets the documented spelling and is called once.
    std::vector<std::string> probed;
    const FunctionProbe probe = [&](std::string_view key) {
        probed.emplace_back(key);
        // A definite false, unlike no value, adds the text saying that SKV doesn't answer the
        // function.
        return std::optional<bool>(false);
    };
    // The types of arguments and returns are gathered into one "types" object, so ItemLocation
    // from the argument and ItemInfo from the return stand side by side.
    const JsonValue answer = api_docs_answer(docs, "c_item.getiteminfo", 50, probe);
    EXPECT_EQ(probed, std::vector<std::string>{"C_Item.GetItemInfo"});
    // ItemLocation's own field types (ItemQuality) stay unresolved: one level only.
    EXPECT_EQ(answer, json(R"({"matches": [{
        "arguments": [{"name": "item", "nilable": false, "type": "ItemLocation"}],
        "kind": "function",
        "name": "C_Item.GetItemInfo",
        "returns": [{"name": "info", "nilable": true, "type": "ItemInfo"}],
        "skv": "SKV doesn't answer it: a call returns the documented default and logs an [UNIMPLEMENTED API WARNING] in the dev log.",
        "types": {
            "ItemInfo": {"fields": [{"name": "location", "nilable": false, "type": "ItemLocation"}], "kind": "structure"},
            "ItemLocation": {"fields": [{"name": "bagID", "nilable": true, "type": "number"},
                                        {"name": "slot", "nilable": false, "type": "ItemQuality"}],
                             "kind": "structure"}
        }
    }]})"));
}

TEST(ApiDocsTool, WritesEnumsEventsStructuresAndConstants) {
    const ApiDocs docs = sample_index();
    EXPECT_EQ(api_docs_answer(docs, "Enum.ItemQuality", 50, kNoProbe),
              json(R"({"matches": [{"kind": "enum", "name": "Enum.ItemQuality",
                                    "values": {"Common": 1, "Legendary": null, "Poor": 0}}]})"));
    // Three kinds match this query and the event is the first of them. Its payload type
    // ItemQuality names both a structure and an enum, and the structure is the one described.
    EXPECT_EQ(api_docs_answer(docs, "itemquality", 50, kNoProbe).as_object().find("matches")->as_array()[0],
              json(R"({"kind": "event", "name": "ITEMQUALITY",
                       "payload": [{"name": "quality", "nilable": false, "type": "ItemQuality"}],
                       "types": {"ItemQuality": {"fields": [{"name": "value", "nilable": false, "type": "number"}],
                                                 "kind": "structure"}}})"));
    EXPECT_EQ(api_docs_answer(docs, "Consts.MAX_LEVEL", 50, kNoProbe),
              json(R"({"matches": [{"kind": "constant", "name": "Constants.Consts.MAX_LEVEL", "type": "number"}]})"));
    // A failed probe leaves `skv` out; widget methods are never probed.
    const JsonValue time = api_docs_answer(docs, "GetTime", 50, kNoProbe);
    EXPECT_FALSE(time.as_object().find("matches")->as_array()[0].as_object().contains("skv"));
    // Two widget methods match EnableMouse, so a probe of either one would set the flag.
    bool probed = false;
    api_docs_answer(docs, "EnableMouse", 50, [&](std::string_view) {
        probed = true;
        return std::optional<bool>(true);
    });
    EXPECT_FALSE(probed);
}

TEST(ApiDocsTool, TypesResolveStructuresBeforeEnumsOnceEach) {
    ApiDocs docs = sample_index();
    // Exists as an enum only, so it shows the step from structures to enums, while ItemQuality,
    // present as both, shows that structures win.
    docs.enums["Colour"] = {{"Red", 1}};
    // ItemInfo appears in two fields and is described once. The types number and Unknown are
    // neither structures nor enums in the index, so they are left out without an error.
    const std::vector<ApiParam> fields = {{"a", "ItemInfo", false}, {"b", "number", false},
                                          {"c", "ItemInfo", true},  {"d", "Colour", false},
                                          {"e", "ItemQuality", false}, {"f", "Unknown", false}};
    EXPECT_EQ(api_doc_type_json(docs, fields), json(R"({
        "Colour": {"kind": "enum", "values": {"Red": 1}},
        "ItemInfo": {"fields": [{"name": "location", "nilable": false, "type": "ItemLocation"}], "kind": "structure"},
        "ItemQuality": {"fields": [{"name": "value", "nilable": false, "type": "number"}], "kind": "structure"}
    })"));
    // With nothing to describe the result is an empty object.
    EXPECT_EQ(api_doc_type_json(docs, {{"x", "number", false}, {"y", "string", true}}), json("{}"));
    // Type look-ups are exact.
    EXPECT_EQ(api_doc_type_json(docs, {{"x", "iteminfo", false}}), json("{}"));
}

TEST(ApiDocsTool, ListsPartialMatchesOfEveryKindInMapOrder) {
    const ApiDocs docs = sample_index();
    // No key equals "item", so the answer lists every name containing it, ignoring case. They come
    // kind by kind and in key order within a kind, and C_Item.GetItemInfo counts once although it
    // contains the text twice.
    EXPECT_EQ(api_docs_answer(docs, "ITEM", 50, kNoProbe), json(R"({
        "found": 6,
        "names": [
            {"kind": "function", "name": "C_Item.GetItemInfo"},
            {"kind": "event", "name": "ITEMQUALITY"},
            {"kind": "enum", "name": "Enum.ItemQuality"},
            {"kind": "structure", "name": "ItemInfo"},
            {"kind": "structure", "name": "ItemLocation"},
            {"kind": "structure", "name": "ItemQuality"}
        ],
        "note": "Ask with a full name for its details."
    })"));
    // Prefixes are part of the listed names: "enum." lists every enum, and
    // "s.max" finds a constant through its "Constants." name.
    EXPECT_EQ(match_names(api_docs_answer(docs, "enum.", 50, kNoProbe)), std::vector<std::string>{"listing"});
    // For a full match the prefix is taken off and nothing remains, but the listing searches for
    // the whole query, prefix included, in the names as it writes them.
    EXPECT_EQ(*api_docs_answer(docs, "enum.", 50, kNoProbe).as_object().find("names"),
              json(R"([{"kind": "enum", "name": "Enum.ItemQuality"}])"));
    EXPECT_EQ(*api_docs_answer(docs, "ts.max", 50, kNoProbe).as_object().find("names"),
              json(R"([{"kind": "constant", "name": "Constants.Consts.MAX_LEVEL"}])"));
    // Partial matching also takes in Button:EnableMouseWheel, and the methods of Button come
    // before those of Frame by key order.
    EXPECT_EQ(*api_docs_answer(docs, "mouse", 50, kNoProbe).as_object().find("names"),
              json(R"([{"kind": "widget method", "name": "Button:EnableMouse"},
                       {"kind": "widget method", "name": "Button:EnableMouseWheel"},
                       {"kind": "widget method", "name": "Frame:EnableMouse"}])"));
}

TEST(ApiDocsTool, ListingCountsEveryNameAndListsUpToTheLimit) {
    ApiDocs docs;
    // The zero padding makes the map's text order the numeric order and fixes the counts below:
    // "fn0" is in Fn001 to Fn099, which is 99 names, and "FN1" is in Fn100 to Fn120, which is 21.
    for (int i = 1; i <= 120; ++i) docs.functions[fmt::format("Fn{:03}", i)] = {};
    // None of these names contains "fn", so they don't add to the counts of the function queries.
    for (int i = 1; i <= 10; ++i) docs.events[fmt::format("OTHER_{}", i)] = {};
    struct Case {
        std::string name;
        std::uint64_t limit;
        std::uint64_t found;
        std::size_t listed;
        std::string note;
    };
    // The found count covers all names containing the query, while the limit cuts only the list.
    // The note speaks of the first names only when something was cut: with 21 found and a limit of
    // 20 it does, with 10 found and a limit of 10 it doesn't.
    const Case cases[] = {
        {"fn", 50, 120, 50, "The first 50 of 120 names; ask with more of the name, or a full one for its details."},
        {"fn", 1, 120, 1, "The first 1 of 120 names; ask with more of the name, or a full one for its details."},
        {"fn", 500, 120, 120, "Ask with a full name for its details."},
        {"fn0", 50, 99, 50, "The first 50 of 99 names; ask with more of the name, or a full one for its details."},
        {"FN1", 20, 21, 20, "The first 20 of 21 names; ask with more of the name, or a full one for its details."},
        {"other_", 10, 10, 10, "Ask with a full name for its details."},
        {"nothing", 50, 0, 0,
         "No documented name contains that. The docs leave out Blizzard's Lua functions (FrameXML) and some engine "
         "globals."},
    };
    for (const Case& c : cases) {
        const JsonValue answer = api_docs_answer(docs, c.name, c.limit, kNoProbe);
        const JsonObject& object = answer.as_object();
        // The name alone doesn't tell the cases apart, as "fn" runs with three limits, so the
        // failure messages give both.
        EXPECT_EQ(object.find("found")->as_unsigned(), c.found) << c.name << " " << c.limit;
        EXPECT_EQ(object.find("names")->as_array().size(), c.listed) << c.name << " " << c.limit;
        EXPECT_EQ(object.find("note")->as_string(), c.note) << c.name << " " << c.limit;
    }
    // The listed names are the first in map order, in their own case.
    const JsonValue first = api_docs_answer(docs, "FN", 2, kNoProbe);
    EXPECT_EQ(*first.as_object().find("names"),
              json(R"([{"kind": "function", "name": "Fn001"}, {"kind": "function", "name": "Fn002"}])"));
}

// Storage with the documentation addon's files, built in a temporary folder.
std::shared_ptr<const CascStorage> documentation_storage(const std::filesystem::path& root,
                                                         const std::map<std::string, std::string>& files) {
    std::vector<CascBuildFile> built;
    // Counts up by one for each file, so that no two files of the install share an id.
    std::uint32_t id = 100;
    for (const auto& [name, text] : files) {
        CascBuildFile file;
        file.path = "Interface\\AddOns\\Blizzard_APIDocumentationGenerated\\" + name;
        file.file_data_id = id++;
        file.bytes.assign(text.begin(), text.end());
        built.push_back(std::move(file));
    }
    // A file outside the documentation addon, so even an empty map gives an install with content.
    // The test of missing documentation then meets a storage that opens but lacks the addon.
    CascBuildFile other;
    other.path = "Interface\\FrameXML\\Other.lua";
    other.file_data_id = id++;
    other.bytes = {'x'};
    built.push_back(std::move(other));
    auto install = build_casc_install(root / "install", built);
    EXPECT_TRUE(install) << install.error().text();
    auto storage = open_casc_storage(install->data_folder, install->build_key);
    EXPECT_TRUE(storage) << storage.error().text();
    // The storage moves into shared ownership, the form in which api_docs_index takes it.
    return std::make_shared<const CascStorage>(std::move(*storage));
}

TEST(ApiDocsIndex, IsBuiltOnceFromTheMountedStorage) {
    // Declared before the storages, so it is destroyed after them and outlives what was opened
    // inside it.
    testing::TempFolder folder;
    // Passed to every call below. A failed call leaves it empty, so a later call with a usable
    // storage can still build the index; the successful call fills it.
    std::shared_ptr<const ApiDocs> cached;
    auto none = api_docs_index(cached, nullptr);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(),
              "No World of Warcraft install is mounted, so there are no API docs to read: SKV reads them from the "
              "client's Blizzard_APIDocumentationGenerated");

    auto empty = documentation_storage(folder.path() / "empty", {});
    auto missing = api_docs_index(cached, empty);
    ASSERT_FALSE(missing);
    // Compares just the beginning, as a position of 0 from rfind means the text starts with it.
    // The reason that follows isn't fixed here.
    EXPECT_EQ(missing.error().rfind("The mounted client has no API documentation: ", 0), 0u) << missing.error();
    EXPECT_FALSE(cached);

    // The .toc also lists Missing.lua, which the storage doesn't hold. The build is expected to
    // succeed with the file that is there.
    auto storage = documentation_storage(
        folder.path() / "docs",
        {{"Blizzard_APIDocumentationGenerated.toc", "ShopDocumentation.lua\nMissing.lua\n"},
         {"ShopDocumentation.lua",
          "APIDocumentation:AddDocumentationTable({ Name = 'Shop', Type = 'System', Namespace = 'C_Shop',"
          " Functions = { { Name = 'IsOpen', Type = 'Function', Returns = { { Name = 'open', Type = 'bool',"
          " Nilable = false } } } } })\n"}});
    auto built = api_docs_index(cached, storage);
    ASSERT_TRUE(built) << built.error();
    // The key joins the table's Namespace and the function's Name with a full stop.
    EXPECT_TRUE((*built)->functions.contains("C_Shop.IsOpen"));
    // Compares pointers: the cache and the caller share one index object, not two equal ones.
    EXPECT_EQ(cached, *built);
    // The cache answers without the storage.
    auto again = api_docs_index(cached, nullptr);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *built);
}

// Documentation in the install's own form, each file a piece of what the
// 11.0.5 client documents: a namespaced function, a global one, an event,
// an enum, a structure and a widget method, and a mixin as the client
// names one, only as a field's Mixin.
const std::map<std::string, std::string> kClientDocumentation = {
    {"Blizzard_APIDocumentationGenerated.toc",
     "ItemDocumentation.lua\nSystemTimeDocumentation.lua\nSystemDocumentation.lua\nItemConstantsDocumentation.lua\n"
     "ContainerDocumentation.lua\nSimpleScriptRegionAPIDocumentation.lua\n"},
    {"ItemDocumentation.lua",
     "local Item = { Name = 'Item', Type = 'System', Namespace = 'C_Item', Functions = {"
     " { Name = 'GetItemInfo', Type = 'Function', Arguments = { { Name = 'itemInfo', Type = 'ItemInfo',"
     " Nilable = false } }, Returns = { { Name = 'itemName', Type = 'cstring', Nilable = false } } },"
     " { Name = 'IsBound', Type = 'Function', Arguments = { { Name = 'itemLocation', Type = 'ItemLocation',"
     " Mixin = 'ItemLocationMixin', Nilable = false } }, Returns = { { Name = 'isBound', Type = 'bool',"
     " Nilable = false } } } }, Events = {}, Tables = {} }\nAPIDocumentation:AddDocumentationTable(Item);\n"},
    {"SystemTimeDocumentation.lua",
     "local SystemTime = { Name = 'SystemTime', Type = 'System', Functions = { { Name = 'GetTime', Type = 'Function',"
     " Returns = { { Name = 'time', Type = 'number', Nilable = false } } } }, Events = {}, Tables = {} }\n"
     "APIDocumentation:AddDocumentationTable(SystemTime);\n"},
    {"SystemDocumentation.lua",
     "local System = { Name = 'System', Type = 'System', Functions = {}, Events = { { Name = 'PlayerLogin',"
     " Type = 'Event', LiteralName = 'PLAYER_LOGIN' } }, Tables = {} }\n"
     "APIDocumentation:AddDocumentationTable(System);\n"},
    {"ItemConstantsDocumentation.lua",
     "local ItemConstants = { Tables = { { Name = 'ItemQuality', Type = 'Enumeration', NumValues = 2, MinValue = 0,"
     " MaxValue = 1, Fields = { { Name = 'Poor', Type = 'ItemQuality', EnumValue = 0 }, { Name = 'Common',"
     " Type = 'ItemQuality', EnumValue = 1 } } } } }\nAPIDocumentation:AddDocumentationTable(ItemConstants);\n"},
    {"ContainerDocumentation.lua",
     "local Container = { Name = 'Container', Type = 'System', Namespace = 'C_Container', Functions = {},"
     " Events = {}, Tables = { { Name = 'ContainerItemInfo', Type = 'Structure', Fields = { { Name = 'iconFileID',"
     " Type = 'fileID', Nilable = false }, { Name = 'stackCount', Type = 'number', Nilable = false } } } } }\n"
     "APIDocumentation:AddDocumentationTable(Container);\n"},
    {"SimpleScriptRegionAPIDocumentation.lua",
     "local SimpleScriptRegionAPI = { Name = 'SimpleScriptRegionAPI', Type = 'ScriptObject', Functions = {"
     " { Name = 'EnableMouse', Type = 'Function', Arguments = { { Name = 'enable', Type = 'bool', Nilable = false,"
     " Default = false } } } }, Events = {}, Tables = {} }\n"
     "APIDocumentation:AddDocumentationTable(SimpleScriptRegionAPI);\n"},
};

// The full names the tool's description gives as its examples: the list
// in parentheses after "A full name".
std::vector<std::string> described_full_names() {
    const JsonValue catalog = mcp_tool_catalog();
    std::string description;
    for (const JsonValue& tool : catalog.as_array()) {
        // If no tool has this name the description stays empty, the search below finds nothing and
        // the function returns no names.
        if (tool.as_object().find("name")->as_string() == "api_docs") {
            description = tool.as_object().find("description")->as_string();
        }
    }
    const std::size_t open = description.find("A full name (");
    const std::size_t close = description.find(')', open);
    if (open == std::string::npos || close == std::string::npos) return {};
    // The 13 is the length of "A full name (", so the list begins right after the opening bracket
    // and ends before the closing one. Rewording that phrase in the description means changing
    // both the search text and this number.
    std::string list = description.substr(open + 13, close - open - 13);
    std::vector<std::string> names;
    std::size_t start = 0;
    // Takes the list apart at each comma and space. For "Foo, an event Bar", 17 characters long,
    // the first comma is at 3 and the next start is 5; no further comma is found, so the item ends
    // at 17 and the start becomes 19, which ends the loop.
    while (start <= list.size()) {
        std::size_t comma = list.find(", ", start);
        if (comma == std::string::npos) comma = list.size();
        std::string name = list.substr(start, comma - start);
        // Keeps the last word only, so "an event Bar" gives Bar. This relies on the documented
        // names having no spaces.
        if (const std::size_t space = name.rfind(' '); space != std::string::npos) name = name.substr(space + 1);
        names.push_back(name);
        start = comma + 2;
    }
    return names;
}

// Every full name the description offers answers with its details, from
// documentation as the client writes it.
TEST(ApiDocsIndex, AnswersEveryFullNameItsDescriptionGives) {
    testing::TempFolder folder;
    std::shared_ptr<const ApiDocs> cached;
    auto built = api_docs_index(cached, documentation_storage(folder.path() / "docs", kClientDocumentation));
    ASSERT_TRUE(built) << built.error();
    const std::vector<std::string> names = described_full_names();
    // Without this check an empty list, as after a rewording of the description, would let the
    // loop below pass without testing a name.
    ASSERT_GE(names.size(), 6u);
    for (const std::string& name : names) {
        const JsonValue answer = api_docs_answer(**built, name, 50, kNoProbe);
        // An answer without "matches" means the name got just a listing. A name newly offered in
        // the description therefore needs its entry in kClientDocumentation too, and the message
        // prints the whole answer to show what came instead.
        EXPECT_NE(answer.as_object().find("matches"), nullptr) << name << ": " << write_json_pretty(answer);
    }
}

}  // namespace
}  // namespace skv
