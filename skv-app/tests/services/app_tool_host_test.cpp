// The documentation and frame tools through the tool server, against the
// headless application with and without a mounted install.

#include "skv/app/agent_tools/app_tool_host.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../../../skv-casc/tests/mini_client.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/install_actions.h"
#include "skv/app/agent_tools/tool_dispatch.h"
#include "skv/core/json_text_reader.h"
#include "skv/lua/callbacks/api_docs.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

// The one documentation file the test client ships. It documents a single function, so a query for
// C_Shop.IsOpen has one entry to find.
constexpr const char* kShopDocumentation = R"(APIDocumentation:AddDocumentationTable({
	Name = "Shop", Type = "System", Namespace = "C_Shop",
	Functions = {
		{ Name = "IsOpen", Type = "Function", Returns = { { Name = "open", Type = "bool", Nilable = false } } },
	},
}))";

// One tool reply with its wrapper removed. `value` is filled when `error` is false; for a failed
// call it stays default and `body` holds the plain message.
struct Answer {
    bool error = false;
    std::string body;
    JsonValue value;
};

// Sends the call through call_mcp_tool instead of straight to the host, so name lookup, argument
// passing and the text wrapper are exercised too. `args` has to be valid JSON, since its parse
// result is unwrapped unchecked.
Answer call(ToolHost& host, std::string_view tool, std::string_view args) {
    JsonObject params;
    params.set("name", tool);
    params.set("arguments", parse_json_text(args).value());
    ToolProgress progress;
    MethodOutcome outcome = call_mcp_tool(host, JsonValue(std::move(params)), progress);
    EXPECT_TRUE(outcome) << tool;
    // EXPECT_TRUE records a failure but carries on, so this return keeps a failed outcome from
    // being dereferenced.
    if (!outcome) return {};
    const JsonObject& result = outcome->as_object();
    Answer answer;
    answer.error = result.find("isError")->as_bool();
    const std::string& text = result.find("content")->as_array()[0].as_object().find("text")->as_string();
    // The body lies between the opening tag, which ends in a quote, a bracket and a newline (3
    // characters), and a closing tag of 12 characters counting its newline. In a text of 100
    // characters whose body starts at 30, the body is 100 - 30 - 12 = 58 long.
    const std::size_t open = text.find("\">\n") + 3;
    answer.body = text.substr(open, text.size() - open - std::string_view("\n</skv-data>").size());
    // An error body is prose, not JSON, and unwrapping its parse would fail.
    if (!answer.error) answer.value = parse_json_text(answer.body).value();
    return answer;
}

TEST(AppToolHost, ApiDocsReadsTheMountedInstallOncePerMount) {
    test::TempDir dir;
    test::MiniClientOptions options;
    const std::string docs = "Interface\\AddOns\\Blizzard_APIDocumentationGenerated\\";
    options.extra_files[docs + "Blizzard_APIDocumentationGenerated.toc"] = "ShopDocumentation.lua\n";
    options.extra_files[docs + "ShopDocumentation.lua"] = kShopDocumentation;
    auto client = test::write_mini_client(dir / "data", test::mini_client(), options);
    ASSERT_TRUE(client) << client.error().text();
    // The install path must be on disk before the app state is made, because the app mounts its
    // storage from it while starting.
    test::write_file(dir / "data" / "user_prefs.json",
                     "{\"retail_install_path\": " + test::json_path_text(client->install.install_root) + "}");
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    ASSERT_TRUE(app->install.storage);
    std::unique_ptr<ToolHost> host = make_app_tool_host(*app);

    // The spaces and the odd case are deliberate: the lookup has to trim the name and ignore case,
    // yet answer with the documented spelling.
    const Answer shop = call(*host, "api_docs", R"({"name": " c_shop.ISOPEN "})");
    ASSERT_FALSE(shop.error) << shop.body;
    const JsonObject& match = shop.value.as_object().find("matches")->as_array().at(0).as_object();
    EXPECT_EQ(match.find("name")->as_string(), "C_Shop.IsOpen");
    // The world answers it only through the documentation's stub.
    EXPECT_EQ(match.find("skv")->as_string().rfind("SKV doesn't answer it", 0), 0u);
    // Holding this pointer keeps the first index alive after the remount. Its address therefore
    // can't be reused, and the inequality at the end really tells two indexes apart.
    const std::shared_ptr<const lua::ApiDocs> first = app->install.api_docs_index;
    ASSERT_TRUE(first);
    call(*host, "api_docs", R"({"name": "shop"})");
    EXPECT_EQ(app->install.api_docs_index, first);

    // A new mount drops the index; the next call builds it again.
    mount_install_now(*app);
    // Mounting only clears the index. It is built lazily, so this check has to come before the
    // next api_docs call.
    EXPECT_FALSE(app->install.api_docs_index);
    EXPECT_FALSE(call(*host, "api_docs", R"({"name": "C_Shop.IsOpen"})").error);
    EXPECT_TRUE(app->install.api_docs_index);
    EXPECT_NE(app->install.api_docs_index, first);
}

TEST(AppToolHost, WithoutAnInstallDocsFailAndFramesAnswer) {
    test::TempDir dir;
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    // The data folder holds no preferences, so nothing names an install to mount.
    ASSERT_FALSE(app->install.storage);
    std::unique_ptr<ToolHost> host = make_app_tool_host(*app);

    const Answer docs = call(*host, "api_docs", R"({"name": "GetTime"})");
    EXPECT_TRUE(docs.error);
    EXPECT_EQ(docs.body,
              "No World of Warcraft install is mounted, so there are no API docs to read: SKV reads them from the "
              "client's Blizzard_APIDocumentationGenerated");
    // A failed call must not leave an empty index behind, which a later call could take for a
    // built one.
    EXPECT_FALSE(app->install.api_docs_index);

    // The JSON parser turns these escapes into a real tab and newline, which the tool trims before
    // it looks for the frame.
    const Answer frame = call(*host, "frame_info", R"({"name": "\tUIParent\n"})");
    ASSERT_FALSE(frame.error) << frame.body;
    EXPECT_EQ(frame.value.as_object().find("id")->as_string(), "UIParent");
    EXPECT_TRUE(frame.value.as_object().find("rect")->is_object());
    // This name gives a list under "frames" instead of one frame's details, and the limit cuts
    // that list to a single entry.
    const Answer listing = call(*host, "frame_info", R"({"name": "frame", "limit": 1})");
    ASSERT_FALSE(listing.error) << listing.body;
    EXPECT_EQ(listing.value.as_object().find("frames")->as_array().size(), 1u);
}

TEST(AppToolHost, EveryGuideResourceReadsAsItsDocument) {
    std::unique_ptr<AgentGuide> guide = make_embedded_agent_guide();
    const std::vector<DocResource> resources = guide->doc_resources();
    // With an empty list the loop below would check nothing and still pass.
    ASSERT_FALSE(resources.empty());
    for (const DocResource& resource : resources) {
        // A path would be a single line, so more than three newlines show that the text is the
        // document's content.
        const std::optional<std::string> text = guide->resource_text(resource.uri);
        ASSERT_TRUE(text) << resource.uri;
        // The document itself, never its path.
        EXPECT_GT(std::count(text->begin(), text->end(), '\n'), 3) << resource.uri << ": " << *text;
    }
    // A URI that isn't among the resources gives no value, not an empty text.
    EXPECT_EQ(guide->resource_text("skv://docs/agent/readme.md"), std::nullopt);
}

}  // namespace
}  // namespace skv
