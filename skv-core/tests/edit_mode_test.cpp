/*
 * Checks how a one-based layout number is resolved to a saved layout, and how edit mode state is
 * read from and written to JSON. The lookup tests build states by hand and compare the returned
 * pointer or name. The JSON tests compare structs, error messages or written text, and some read
 * the written text back to show that nothing was lost. Two wrapper structs with JsonFields
 * specializations put edit mode values inside an enclosing object, and the specializations must
 * come before the tests that read those wrappers.
 */
#include "skv/core/edit_mode.h"

#include <gtest/gtest.h>

#include "skv/core/edit_mode_json.h"


namespace skv {
namespace {

EditModeLayout named(std::string name) {
    EditModeLayout layout;
    layout.name = std::move(name);
    return layout;
}

TEST(EditModeLayoutAt, NumbersPresetsThenAccountThenCharacterLayouts) {
    EditModeState state;
    state.account_layouts = {named("A"), named("B")};
    state.character_layouts = {named("C")};
    struct Case { std::int32_t index; const char* name; };
    // With the default of two presets, 1 and 2 are taken by presets, which the state holds no
    // layouts for, so they give null like a number out of range. Account layouts follow at 3 and
    // 4, and the character layout comes at 5, after the last account layout. Adding an account
    // layout therefore shifts the numbers of the character layouts.
    for (const Case& c : {Case{3, "A"}, Case{4, "B"}, Case{5, "C"}, Case{1, nullptr}, Case{2, nullptr},
                          Case{6, nullptr}, Case{0, nullptr}, Case{-7, nullptr},
                          Case{INT32_MIN, nullptr}, Case{INT32_MAX, nullptr}}) {
        // The pointer refers to an element of one of the state's vectors, so it must not be used
        // after that vector is changed or the state is gone.
        const EditModeLayout* layout = edit_mode_layout_at(state, c.index);
        if (c.name == nullptr) {
            EXPECT_EQ(layout, nullptr) << c.index;
        } else {
            ASSERT_NE(layout, nullptr) << c.index;
            EXPECT_EQ(layout->name, c.name) << c.index;
        }
    }
    // The answer is a reference into the state, not a copy.
    EXPECT_EQ(edit_mode_layout_at(state, 5), &state.character_layouts[0]);
}

TEST(EditModeLayoutAt, WithoutPresetsIndexOneIsTheFirstSavedLayout) {
    EditModeState state;
    // With no presets and no account layouts, nothing stands before the character layouts, so
    // numbering starts with them at 1.
    state.preset_layouts = 0;
    state.character_layouts = {named("Only")};
    ASSERT_NE(edit_mode_layout_at(state, 1), nullptr);
    EXPECT_EQ(edit_mode_layout_at(state, 1)->name, "Only");
    // A negative preset count wraps like the game's arithmetic instead of overflowing.
    state.preset_layouts = INT32_MIN;
    // INT32_MAX minus INT32_MIN is 4294967295, which doesn't fit in 32 signed bits. Wrapped it is
    // -1, a position before the first layout, so the answer is null. Plain signed subtraction
    // would be undefined behaviour in C++.
    EXPECT_EQ(edit_mode_layout_at(state, INT32_MAX), nullptr);
}

TEST(EditModeJson, ReadsDefaultsForTheDefaultedStateFields) {
    // The text leaves out spec, sources and preset_layouts, which take their defaults of 0, empty
    // and 2. The other four members have to be present.
    auto state = read_json_text<EditModeState>(
        R"({"account_settings":[1,-2],"account_layouts":[],"character_layouts":[],"active_layouts":[-1,3]})");
    ASSERT_TRUE(state) << state.error().text();
    EXPECT_EQ(state->spec, 0u);
    EXPECT_TRUE(state->sources.empty());
    EXPECT_EQ(state->preset_layouts, 2);
    EXPECT_EQ(state->account_settings, (std::vector<std::int32_t>{1, -2}));
    EXPECT_EQ(state->active_layouts, (std::vector<std::int32_t>{-1, 3}));
    // A struct can also be read from an array, with its members matched by position. The four
    // elements here are the required members, and the defaulted ones may be missing at the end.
    // The order of the members is thus part of the input format: moving one would change what such
    // arrays mean.
    EXPECT_EQ(*state, read_json_text<EditModeState>("[[1,-2],[],[],[-1,3]]").value());
}

TEST(EditModeJson, RefusesMissingRequiredMembersAndBadValues) {
    struct Case { const char* text; const char* error; };
    // An empty list is accepted where a missing member or a null is refused. 2147483648 is one
    // above the largest i32 and fails instead of wrapping. The two-element array stops before the
    // third required member, and its message gives the full count of 7.
    const Case cases[] = {
        {R"({"account_layouts":[],"character_layouts":[],"active_layouts":[]})",
         "missing field `account_settings`"},
        {R"({"account_settings":[],"character_layouts":[],"active_layouts":[]})",
         "missing field `account_layouts`"},
        {R"({"account_settings":[],"account_layouts":[],"active_layouts":[]})",
         "missing field `character_layouts`"},
        {R"({"account_settings":[],"account_layouts":[],"character_layouts":[]})",
         "missing field `active_layouts`"},
        {R"({"account_settings":null,"account_layouts":[],"character_layouts":[],"active_layouts":[]})",
         "invalid type: null, expected a sequence"},
        {R"({"account_settings":[2147483648],"account_layouts":[],"character_layouts":[],"active_layouts":[]})",
         "invalid value: integer `2147483648`, expected i32"},
        {R"({"account_settings":[],"account_layouts":[],"character_layouts":[],"active_layouts":[],"sources":[null]})",
         "invalid type: null, expected a string"},
        {"[[],[]]", "invalid length 2, expected struct EditModeState with 7 elements"},
    };
    for (const Case& c : cases) {
        auto state = read_json_text<EditModeState>(c.text);
        ASSERT_FALSE(state) << c.text;
        EXPECT_EQ(state.error().message, c.error) << c.text;
    }
}

// The offsets are written as integers, 0 and -45, so reading this anchor also covers integers
// going into floating point members.
constexpr const char* kAnchor = R"({"point":4,"relative_to":"UIParent","relative_point":4,"offset_x":0,"offset_y":-45})";

TEST(EditModeJson, ReadsSystemsAnchorsAndSettings) {
    auto system = read_json_text<EditModeSystemInfo>(std::string(R"({"system":3,"is_in_default_position":true,"anchor":)") +
                                                     kAnchor + R"(,"settings":[{"setting":1,"value":7},[2,9]]})");
    ASSERT_TRUE(system) << system.error().text();
    // system_index and anchor2 are absent from the text. As optional members they read as empty
    // instead of raising a missing field error.
    EXPECT_FALSE(system->system_index);
    EXPECT_FALSE(system->anchor2);
    EXPECT_EQ(system->anchor.offset_x, 0.0);
    EXPECT_EQ(system->anchor.offset_y, -45.0);
    // The two settings come in different forms, an object and the array [2,9], and both give a
    // setting and its value.
    EXPECT_EQ(system->settings, (std::vector<EditModeSetting>{{1, 7}, {2, 9}}));

    // A missing interface_style and an explicit null read the same, and both are written back as
    // null, so the text doesn't show which form was read.
    for (const char* text : {R"({"name":"Raid healer","systems":[]})",
                             R"({"name":"Raid healer","interface_style":null,"systems":[]})"}) {
        auto layout = read_json_text<EditModeLayout>(text);
        ASSERT_TRUE(layout) << text;
        EXPECT_FALSE(layout->interface_style) << text;
        EXPECT_EQ(write_json_pretty(*layout),
                  "{\n  \"name\": \"Raid healer\",\n  \"interface_style\": null,\n  \"systems\": []\n}");
    }
}

TEST(EditModeJson, RefusesOutOfRangeAndMissingSystemParts) {
    // Takes the point as raw JSON text, so that values a u8 can't hold, such as -1 or 4.0, can be
    // put in.
    auto with_anchor = [](std::string_view point) {
        return R"({"point":)" + std::string(point) +
               R"(,"relative_to":"UIParent","relative_point":4,"offset_x":0,"offset_y":0})";
    };
    struct Case { std::string text; const char* error; };
    // Types are strict: 4.0 is refused for an integer although it is whole, and 0 is refused for a
    // boolean. A null anchor is an error because that member isn't optional. In the row with both
    // a 0 flag and a null anchor, the error is about the flag, which comes first.
    const Case cases[] = {
        {with_anchor("256"), "invalid value: integer `256`, expected u8"},
        {with_anchor("-1"), "invalid value: integer `-1`, expected u8"},
        {with_anchor("4.0"), "invalid type: floating point `4.0`, expected u8"},
        {R"({"setting":-1,"value":0})", "invalid value: integer `-1`, expected u32"},
        {R"({"setting":1})", "missing field `value`"},
        {std::string(R"({"system":1,"is_in_default_position":false,"anchor":)") + kAnchor + "}",
         "missing field `settings`"},
        {std::string(R"({"system":1,"is_in_default_position":false,"anchor":)") + kAnchor + R"(,"settings":null})",
         "invalid type: null, expected a sequence"},
        {R"({"system":1,"is_in_default_position":0,"anchor":null,"settings":[]})",
         "invalid type: integer `0`, expected a boolean"},
        {R"({"system":1,"is_in_default_position":false,"anchor":null,"settings":[]})",
         "invalid type: null, expected struct EditModeAnchor"},
        {R"({"name":"x","interface_style":-2147483649,"systems":[]})",
         "invalid value: integer `-2147483649`, expected i32"},
    };
    // Picks the type to read from the first key: a match at position 1 sits right after the
    // opening brace. The system rows contain "point" too, inside their anchor, but further along,
    // so they fall through to EditModeSystemInfo. A new row must start with the key that marks its
    // type.
    auto read_any = [](const std::string& text) -> std::string {
        if (text.find("\"point\"") == 1) {
            auto r = read_json_text<EditModeAnchor>(text);
            return r ? "ok" : r.error().message;
        }
        if (text.find("\"setting\"") == 1) {
            auto r = read_json_text<EditModeSetting>(text);
            return r ? "ok" : r.error().message;
        }
        if (text.find("\"name\"") == 1) {
            auto r = read_json_text<EditModeLayout>(text);
            return r ? "ok" : r.error().message;
        }
        auto r = read_json_text<EditModeSystemInfo>(text);
        return r ? "ok" : r.error().message;
    };
    for (const Case& c : cases) EXPECT_EQ(read_any(c.text), c.error) << c.text;
}

// A state whose only layout holds the one system of the documented example,
// wrapped in an object so that the system stands at its world-state depth.
struct WorldWithEditMode {
    EditModeState edit_mode;
    // EXPECT_EQ on the value read back needs this comparison.
    bool operator==(const WorldWithEditMode&) const = default;
};

}  // namespace

// A specialization must be declared in a namespace that encloses the template, so the unnamed
// namespace is closed before it and opened again afterwards. It has to stand ahead of the first
// read or write of WorldWithEditMode, which would otherwise use the primary template.
template <>
struct JsonFields<WorldWithEditMode> {
    static constexpr std::string_view kName = "EngineWorldState";
    static auto fields() { return std::tuple{json_required("edit_mode", &WorldWithEditMode::edit_mode)}; }
};

namespace {

TEST(EditModeJson, WritesLayoutListsWithEveryMemberAndReadsThemBack) {
    EditModeSystemInfo system;
    system.system = 0;
    system.is_in_default_position = false;
    system.anchor = EditModeAnchor{4, "UIParent", 4, 0.0, -340.5};
    system.settings = {{0, 1}};
    EditModeLayout layout = named("Main");
    layout.systems = {system};
    WorldWithEditMode world;
    world.edit_mode.account_layouts = {layout};
    world.edit_mode.active_layouts = {3, -1};
    world.edit_mode.sources = {"WTF/Account/X/edit-mode-cache-account.txt"};

    // Pins the output exactly, including indentation and member order. Empty optionals are written
    // as null, empty lists as [], and a zero offset as 0.0. Members left at their defaults, such
    // as spec and preset_layouts, are written too.
    const std::string expected =
        "{\n"
        "  \"edit_mode\": {\n"
        "    \"account_settings\": [],\n"
        "    \"account_layouts\": [\n"
        "      {\n"
        "        \"name\": \"Main\",\n"
        "        \"interface_style\": null,\n"
        "        \"systems\": [\n"
        "          {\n"
        "            \"system\": 0,\n"
        "            \"system_index\": null,\n"
        "            \"is_in_default_position\": false,\n"
        "            \"anchor\": {\n"
        "              \"point\": 4,\n"
        "              \"relative_to\": \"UIParent\",\n"
        "              \"relative_point\": 4,\n"
        "              \"offset_x\": 0.0,\n"
        "              \"offset_y\": -340.5\n"
        "            },\n"
        "            \"anchor2\": null,\n"
        "            \"settings\": [\n"
        "              {\n"
        "                \"setting\": 0,\n"
        "                \"value\": 1\n"
        "              }\n"
        "            ]\n"
        "          }\n"
        "        ]\n"
        "      }\n"
        "    ],\n"
        "    \"character_layouts\": [],\n"
        "    \"active_layouts\": [\n"
        "      3,\n"
        "      -1\n"
        "    ],\n"
        "    \"spec\": 0,\n"
        "    \"sources\": [\n"
        "      \"WTF/Account/X/edit-mode-cache-account.txt\"\n"
        "    ],\n"
        "    \"preset_layouts\": 2\n"
        "  }\n"
        "}";
    const std::string text = write_json_pretty(world);
    EXPECT_EQ(text, expected);
    auto back = read_json_text<WorldWithEditMode>(text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, world);
}

// Gives the text that the next test writes member by member a type to be read back into; its one
// member matches the key used there.
struct LayoutListHolder {
    std::vector<EditModeLayout> character_layouts;
};

}  // namespace

template <>
struct JsonFields<LayoutListHolder> {
    static constexpr std::string_view kName = "LayoutListHolder";
    static auto fields() {
        return std::tuple{json_required("character_layouts", &LayoutListHolder::character_layouts)};
    }
};

namespace {

TEST(EditModeJson, WritesPresentOptionalsAndSecondAnchors) {
    EditModeSystemInfo system;
    system.system = 7;
    system.system_index = 2;
    system.is_in_default_position = true;
    system.anchor2 = EditModeAnchor{0, "Minimap", 8, 1.5, 2.0};
    EditModeLayout layout = named("Tabs\tand \"quotes\"");
    layout.interface_style = -1;
    layout.systems = {system};

    JsonWriter writer;
    writer.begin_object();
    // Writes a single member, key and list, into an object that is already open, so the caller has
    // to supply begin_object and end_object around it. Without them the text wouldn't be an object
    // that can be read back.
    serialize_edit_mode_field(writer, "character_layouts", {layout});
    writer.end_object();
    const std::string text = writer.take();
    EXPECT_NE(text.find("\"name\": \"Tabs\\tand \\\"quotes\\\"\""), std::string::npos) << text;
    // The comma is part of the search, so a longer number that starts with -1 wouldn't match.
    EXPECT_NE(text.find("\"interface_style\": -1,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"system_index\": 2,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"offset_x\": 1.5,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"settings\": []"), std::string::npos) << text;

    auto back = read_json_text<LayoutListHolder>(text);
    ASSERT_TRUE(back) << back.error().text();
    ASSERT_EQ(back->character_layouts.size(), 1u);
    // The second anchor isn't searched for in the text above; this comparison is what covers it.
    EXPECT_EQ(back->character_layouts[0], layout);
}

}  // namespace
}  // namespace skv
