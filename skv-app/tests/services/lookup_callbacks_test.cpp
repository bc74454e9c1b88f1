/*
 * Checks the helpers that boil application state down to plain values: the set of addons a loadout
 * takes, a filter match, a described folder entry, a fade in window pixels, a loadout read from
 * disk, a key for a context item. The tests build their input by hand and call the functions
 * directly, so they share no state and can run in any order. Those that need the disk write into a
 * TempFolder of their own.
 */
#include "skv/app/loading/lookup_callbacks.h"
#include "skv/app/paint/edge_fade.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "temp_folder.h"

namespace skv {
namespace {

using testing::TempFolder;

AddonEntry entry(std::string name, std::string title, AddonOrigin origin, std::string folder = "") {
    AddonEntry e;
    e.name = name;
    e.title = std::move(title);
    e.origin = origin;
    // With no folder given, the folder takes the addon's name. The name is read here again, so it
    // is copied above while the title can be moved.
    e.folder = std::filesystem::path("AddOns") / (folder.empty() ? name : folder);
    return e;
}

TEST(LoadoutAddonNames, TakesSwitchedOnInstalledAddonsByteSortedWithoutTheCompanion) {
    std::map<std::string, AddonEntry> addons;
    auto add = [&](AddonEntry e, bool enabled) {
        e.enabled = enabled;
        // The move is a mere cast until the assignment runs, so the key is still read from an
        // intact name.
        addons[e.name] = std::move(e);
    };
    add(entry("bags", "Bags", AddonOrigin::Installed), true);
    add(entry("Zeta", "Zeta", AddonOrigin::Installed), true);
    add(entry("Off", "Off", AddonOrigin::Installed), false);
    add(entry("Flipped", "Flipped", AddonOrigin::Installed), true);
    // A companion copy in a folder of another name is still the companion.
    add(entry("skv_companion", "Companion", AddonOrigin::Installed, "CompanionCopy"), true);
    add(entry("Work", "Work", AddonOrigin::Workspace), true);
    add(entry("Blizzard_UIParent", "UI", AddonOrigin::Blizzard), true);
    const std::map<std::string, bool> pending = {{"Off", true}, {"Flipped", false}, {"skv_companion", true},
                                                 {"Work", true}, {"Missing", true}};
    EXPECT_EQ(loadout_addon_names(addons, {}), (std::set<std::string>{"Flipped", "Zeta", "bags"}));
    // Pending switches override the stored flags: Off comes in and Flipped drops out. Work and the
    // companion stay out although they are switched on, and Missing adds nothing because no entry
    // bears that name.
    EXPECT_EQ(loadout_addon_names(addons, pending), (std::set<std::string>{"Off", "Zeta", "bags"}));
    EXPECT_TRUE(loadout_addon_names({}, pending).empty());
}

TEST(MatchesLoadoutFilter, ActsOnlyOnInstalledAddonsMatchedByNameOrTitle) {
    AddonEntry bags = entry("MyAddon", "Better Bags", AddonOrigin::Installed);
    AddonEntry companion = entry("SKV_Companion", "Companion", AddonOrigin::Installed, "skv_companion");
    AddonEntry workspace = entry("Work", "Work", AddonOrigin::Workspace);
    AddonEntry blizzard = entry("Blizzard_UIParent", "UI", AddonOrigin::Blizzard);
    blizzard.enabled = true;
    struct Case {
        const char* filter;
        const AddonEntry* addon;
        bool passes;
    };
    // The filter is compared as given against lower-cased text: bags finds the title Better Bags
    // and myadd the name MyAddon, while Bags finds nothing. Callers therefore have to pass a
    // lower-case filter.
    const Case cases[] = {
        {"", &bags, true},          {"", &companion, false}, {"", &workspace, false}, {"", &blizzard, false},
        {"bags", &bags, true},      {"myadd", &bags, true},  {"Bags", &bags, false},  {"raid", &bags, false},
        {"work", &workspace, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matches_loadout_filter(c.filter, *c.addon), c.passes) << c.filter << " " << c.addon->name;
    }
    EXPECT_EQ(addon_load_state(blizzard), 1);
    blizzard.enabled = false;
    EXPECT_EQ(addon_load_state(blizzard), 0);
    EXPECT_EQ(addon_load_state(workspace), 1);
    EXPECT_EQ(addon_load_state(companion), 0);
}

TEST(DescribeDirEntry, LeavesHiddenEntriesOutAndTellsFolders) {
    TempFolder temp;
    temp.write("a.lua", "");
    temp.write(".git/config", "");
    temp.write("..hidden", "");
    temp.write("Sub/x.lua", "");
    std::set<std::string> names;
    std::set<std::string> folders;
    // A name that is no text in the system's own form: a byte that is not
    // UTF-8 on POSIX, a lone surrogate in Windows' UTF-16. NTFS takes such a
    // name but Wine, which keeps names as UTF-8, refuses it: on Windows the
    // entry is described from its path alone.
#ifdef _WIN32
    const auto no_text = describe_dir_entry(
        std::filesystem::directory_entry(temp.path() / (std::wstring(L"bad") + wchar_t(0xD800) + L".lua")));
    ASSERT_TRUE(no_text.has_value());
    EXPECT_FALSE(no_text->is_folder);
    names.insert(no_text->name);
#else
    temp.write(std::string("bad\xff") + ".lua", "");
#endif
    for (const auto& item : std::filesystem::directory_iterator(temp.path())) {
        auto described = describe_dir_entry(item);
        if (!described) continue;
        names.insert(described->name);
        // The path must stay what the system gave, even where the name was altered to be valid
        // text, or the entry could not be opened again.
        EXPECT_EQ(described->path, item.path());
        if (described->is_folder) folders.insert(described->name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"a.lua", "Sub", "bad\xEF\xBF\xBD.lua"}));
    EXPECT_EQ(folders, std::set<std::string>{"Sub"});
}

TEST(GradientFadeRect, ScalesTheLengthsIntoWindowPixels) {
    std::map<std::string, LaidOutRect> rects = {{"Bar", {10, 20, 100, 50, 1}}, {"Flat", {0, 0, 10, 10, 0}}};
    CanvasTransform canvas{5, 6, 0.5f};
    auto fade = gradient_fade_rect(rects, canvas, "Bar", {0, 0, 0, 8});
    ASSERT_TRUE(fade);
    // With an offset of 5, 6 and a scale of 0.5 the left edge is 5 + 10 * 0.5 = 10 and the right
    // edge 5 + (10 + 100) * 0.5 = 60; top and bottom come to 16 and 41 likewise. The fade length 8
    // shrinks to 4.
    EXPECT_EQ(*fade, (GradientFade{10, 16, 60, 41, {0, 0, 0, 4}}));
    EXPECT_FALSE(gradient_fade_rect(rects, canvas, "Bar", {0, 0, 0, 0}));
    EXPECT_FALSE(gradient_fade_rect(rects, canvas, "Flat", {1, 1, 1, 1}));
    EXPECT_FALSE(gradient_fade_rect(rects, canvas, "bar", {1, 1, 1, 1}));
}

TEST(ReadSavedLoadoutFile, ReadsOneObjectAndNothingElse) {
    TempFolder temp;
    struct Case {
        const char* text;
        bool read;
    };
    const Case cases[] = {
        {"{\"name\": \"Raid\", \"addons\": [\"A\", \"B\"]}\n", true},
        {"{\"name\": \"Raid\", \"addons\": []} {\"name\": \"X\", \"addons\": []}", false},
        {"{\"name\": \"Raid\"}", false},
        {"{\"name\": 3, \"addons\": []}", false},
        {"{\"name\": \"Raid\xff\", \"addons\": []}", false},
    };
    for (const Case& c : cases) {
        auto path = temp.write("loadout.json", c.text);
        auto loadout = read_saved_loadout_file(path);
        EXPECT_EQ(loadout.has_value(), c.read) << c.text;
        if (loadout) {
            // One case alone is readable, so its content is fixed here; another readable case
            // would need its expected loadout in the table.
            EXPECT_EQ(*loadout, (SavedLoadout{"Raid", {"A", "B"}}));
        }
    }
    EXPECT_FALSE(read_saved_loadout_file(temp.path() / "none.json"));
}

TEST(ContextItemKey, EqualKeysExactlyForEqualItems) {
    // The last three names hold quotes, brackets or text that looks like a part of a key. Pasted
    // in unescaped, such names could make the keys of two different items equal.
    const ContextItem items[] = {
        {ContextItem::Crash{}},
        {ContextItem::Frame{"A"}},
        {ContextItem::Frame{"B"}},
        {ContextItem::Error{"A"}},
        {ContextItem::File{"a.lua", std::nullopt}},
        {ContextItem::File{"a.lua", std::pair<std::uint64_t, std::uint64_t>{1, 1}}},
        {ContextItem::File{"a.lua\", lines: None", std::nullopt}},
        {ContextItem::Frame{"A)"}},
        {ContextItem::Frame{"A\")"}},
    };
    std::set<std::string> keys;
    for (const ContextItem& item : items) keys.insert(context_item_key(item));
    // The set drops duplicates, so a single collision makes it smaller than the table.
    EXPECT_EQ(keys.size(), std::size(items));
    EXPECT_EQ(context_item_key(ContextItem{ContextItem::Frame{"A"}}), context_item_key(ContextItem{ContextItem::Frame{"A"}}));
}

}  // namespace
}  // namespace skv
