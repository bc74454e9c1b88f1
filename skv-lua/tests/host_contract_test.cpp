#include "skv/lua/world/host_contract.h"

#include <gtest/gtest.h>

#include "bootstrap_test_support.h"

namespace skv::lua {
namespace {

using testing::evaluate;
using testing::run_lua;

std::string type_of_global(World& world, const char* name) {
    return evaluate(world, std::string("type(rawget(_G, '") + name + "'))");
}

TEST(HostContract, TheBootstrapDefinesEveryGlobalTheHostUses) {
    World world{std::string(bootstrap_source())};
    const std::string_view source = bootstrap_source();
    for (const char* name : bootstrap_global::kFunctions) EXPECT_EQ(type_of_global(world, name), "function") << name;
    for (const char* name : bootstrap_global::kTables) EXPECT_EQ(type_of_global(world, name), "table") << name;
    EXPECT_EQ(type_of_global(world, bootstrap_global::kBlizzardUi), "boolean");
    EXPECT_EQ(type_of_global(world, bootstrap_global::kClientFlavor), "string");
    // Nil between uses: the bootstrap reads or writes them by name.
    for (const char* name : bootstrap_global::kHostSet) EXPECT_NE(source.find(name), std::string_view::npos) << name;
    for (const char* name : bootstrap_global::kSetOnRequest) {
        EXPECT_NE(source.find(std::string(name) + " ="), std::string_view::npos) << name;
    }
}

TEST(HostContract, NewFramesCarryTheFieldsTheBridgeReads) {
    World world{std::string(bootstrap_source())};
    ASSERT_EQ(run_lua(world, "local f = CreateFrame('Frame', 'ContractFrame', UIParent) "
                             "CONTRACT = { f, f:CreateFontString(nil, 'OVERLAY'), f:CreateTexture(), "
                             "CreateFrame('StatusBar', nil, f) }"),
              "nil");
    using namespace frame_field;
    // The lists of events and scripts are made when the first is added;
    // the bridge reads a missing one as empty.
    const std::vector<const char*> every_object = {kAlpha,  kCreationIndex, kDagId, kHeight, kLevel,  kName, kParent,
                                                   kPoints, kScale,         kShown, kSource, kStrata, kType, kWidth};
    struct Made {
        int index;
        std::vector<const char*> fields;
    };
    const Made made[] = {{1, {}},
                         {2, {kDrawLayer, kSubLevel}},
                         {3, {kDrawLayer, kSubLevel}},
                         {4, {kSbMin, kSbMax, kSbVal}}};
    for (const Made& object : made) {
        std::vector<const char*> fields = every_object;
        fields.insert(fields.end(), object.fields.begin(), object.fields.end());
        for (const char* field : fields) {
            EXPECT_EQ(evaluate(world, "rawget(CONTRACT[" + std::to_string(object.index) + "], '" + field + "') ~= nil"),
                      "true")
                << object.index << " " << field;
        }
    }
    // The rest are set by the widget methods.
    const std::string_view source = bootstrap_source();
    for (const char* field : kAll) EXPECT_NE(source.find(field), std::string_view::npos) << field;
}

}  // namespace
}  // namespace skv::lua
