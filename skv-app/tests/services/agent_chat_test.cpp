#include "skv/app/agent/agent_chat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "skv/app/agent/agent_chat_json.h"
#include "skv/core/json_text_reader.h"
#include "temp_folder.h"

namespace skv {
namespace {

using testing::TempFolder;

SavedChat sample_chat(std::string id, std::string workspace) {
    SavedChat chat;
    chat.id = std::move(id);
    chat.workspace = std::move(workspace);
    chat.agent = "claude";
    chat.session_id = "s-1";
    chat.pick = ModelPick{"opus", std::nullopt};
    chat.started = 100;
    chat.updated = 200;
    chat.entries = {TranscriptEntry::user("hello"), TranscriptEntry::assistant("hi"),
                    TranscriptEntry::tool_call(ToolCall{"t1", "read", "Read a.lua", "{\"path\":\"a.lua\"}", std::nullopt, false}),
                    TranscriptEntry::notice("Resumed."),
                    TranscriptEntry::turn_usage(TurnUsage{1, 2, 3, 4, 0.25, 1500})};
    return chat;
}

TEST(AgentChat, ReadsEntriesAndDefaults) {
    auto user = read_json_text<TranscriptEntry>(R"({"User":"hi"})");
    ASSERT_TRUE(user);
    EXPECT_EQ(*user, TranscriptEntry::user("hi"));
    auto usage = read_json_text<TranscriptEntry>(
        R"({"Usage":{"input_tokens":1,"output_tokens":2,"cache_read_tokens":3,"cache_write_tokens":4}})");
    ASSERT_TRUE(usage);
    EXPECT_FALSE(usage->usage.cost_usd);
    EXPECT_FALSE(usage->usage.duration_ms);

    auto chat = deserialize_saved_chat(
        R"({"id":"1","workspace":"w","agent":"claude","started":1,"updated":2,"entries":[],"extra":{"x":1}})");
    ASSERT_TRUE(chat);
    EXPECT_FALSE(chat->session_id);
    EXPECT_EQ(chat->pick, ModelPick{});
    const std::string written = write_json_pretty(*chat);
    EXPECT_NE(written.find("\"session_id\": null,\n  \"model\": null,\n  \"pick\": {},"), std::string::npos);
    EXPECT_EQ(written.find("extra"), std::string::npos);

    auto tool = deserialize_tool_call(R"({"id":"a","label":"L","is_error":false})");
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->name, "");
    EXPECT_FALSE(tool->input);

    auto from_array = deserialize_turn_usage("[1,2,3,4,5,6]");
    ASSERT_TRUE(from_array);
    EXPECT_EQ(from_array->cost_usd, 5.0);
    EXPECT_EQ(from_array->duration_ms, 6u);
}

TEST(AgentChat, RefusesMalformedRecords) {
    struct Case { std::string error; std::string actual; };
    auto error = [](auto result) { return result ? std::string("ok") : result.error().text(); };
    const Case cases[] = {
        {"missing field `label` at line 1 column 27", error(deserialize_tool_call(R"({"id":"a","is_error":false})"))},
        {"invalid length 4, expected struct TurnUsage with 6 elements at line 1 column 9",
         error(deserialize_turn_usage("[1,2,3,4]"))},
        {"invalid length 3, expected struct ToolCall with 6 elements at line 1 column 13",
         error(deserialize_tool_call(R"(["a","n","l"])"))},
        {"unknown variant `System`, expected one of `User`, `Assistant`, `Tool`, `Notice`, `Usage` at line 1 column 9",
         error(read_json_text<TranscriptEntry>(R"({"System":"x"})"))},
        {"invalid type: unit variant, expected newtype variant at line 1 column 6",
         error(read_json_text<TranscriptEntry>(R"("User")"))},
        {"expected value at line 1 column 11", error(read_json_text<TranscriptEntry>(R"({"User":"a","Notice":"b"})"))},
        {"invalid type: null, expected struct ModelPick at line 1 column 73",
         error(deserialize_saved_chat(R"({"id":"1","workspace":"w","agent":"a","started":1,"updated":2,"pick":null,"entries":[]})"))},
        {"invalid value: integer `-1`, expected u64 at line 1 column 50",
         error(deserialize_saved_chat(R"({"id":"1","workspace":"w","agent":"a","started":-1,"updated":2,"entries":[]})"))},
        {"invalid type: floating point `1.5`, expected u64 at line 1 column 19",
         error(deserialize_turn_usage(R"({"input_tokens":1.5})"))},
        {"duplicate field `id` at line 1 column 14", error(deserialize_saved_chat(R"({"id":"1","id":"2"})"))},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.error);
}

TEST(AgentChat, WritesNonFiniteCostAsNull) {
    TurnUsage usage{1, 2, 3, 4, std::numeric_limits<double>::infinity(), std::nullopt};
    const std::string text = write_json_pretty(usage);
    EXPECT_NE(text.find("\"cost_usd\": null"), std::string::npos);
    EXPECT_TRUE(deserialize_turn_usage(text));
}

TEST(AgentChat, StoreWritesListsAndDeletesChats) {
    TempFolder folder;
    const auto chats = folder.path() / "agent_chats";
    const SavedChat first = sample_chat("100", "C:\\Addons\\A");
    const SavedChat other = sample_chat("101", "C:\\Addons\\B");
    ASSERT_TRUE(write_saved_chat(chats, first));
    ASSERT_TRUE(write_saved_chat(chats, other));
    EXPECT_FALSE(std::filesystem::exists(chats / "100.json.tmp"));
    folder.write("agent_chats/broken.json", "{");
    folder.write("agent_chats/notes.JSON", testing::read_file(chats / "100.json"));

    auto loaded = load_saved_chat(chats, "100");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, first);

    const auto listed = list_saved_chats(chats, "C:\\Addons\\A");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], first);
    EXPECT_TRUE(list_saved_chats(chats, "c:\\addons\\a").empty());

    EXPECT_EQ(new_chat_id(chats, 100), "100-2");
    ASSERT_TRUE(write_saved_chat(chats, sample_chat("100-2", "w")));
    EXPECT_EQ(new_chat_id(chats, 100), "100-3");
    EXPECT_EQ(new_chat_id(chats, 102), "102");

    ASSERT_TRUE(delete_saved_chat(chats, "100"));
    EXPECT_FALSE(load_saved_chat(chats, "100"));
    EXPECT_FALSE(delete_saved_chat(chats, "100"));
}

TEST(AgentChat, RefusesIdsThatAreNotDigitsAndDashes) {
    TempFolder folder;
    folder.write("secret.json", "{}");
    for (const char* id : {"abc", "", "../secret", "1/2", "1.5"}) {
        auto path = chat_file_path(folder.path(), id);
        ASSERT_FALSE(path) << id;
        EXPECT_EQ(path.error().text(), std::string("not a chat id: ") + id);
        EXPECT_FALSE(delete_saved_chat(folder.path(), id));
        EXPECT_FALSE(write_saved_chat(folder.path(), sample_chat(id, "w")));
    }
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "secret.json"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(AgentChat, RedactsStoredKeysFromTheTranscript) {
    const std::string key = "sk-ant-0123456789";
    const std::vector<TranscriptEntry> entries = {TranscriptEntry::user("my key is " + key + " and " + key),
                                                  TranscriptEntry::notice("short abc")};
    const auto redacted = redact_transcript(entries, {key, "abc"});
    ASSERT_EQ(redacted.size(), 2u);
    EXPECT_EQ(redacted[0].text, "my key is <API key> and <API key>");
    EXPECT_EQ(redacted[1].text, "short abc");
    // A key that spans the JSON's own syntax leaves text that no longer reads.
    EXPECT_TRUE(redact_transcript(entries, {"\"User\": \"my"}).empty());
    EXPECT_EQ(redact_api_keys("aaaaaaaa", {"aaaaaaaa"}), "<API key>");
}

}  // namespace
}  // namespace skv
