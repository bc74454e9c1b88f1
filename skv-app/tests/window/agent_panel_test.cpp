// The Agent tab: its texts (status, ages, titles, chips), the mention
// completion, the hand-over and the send with its refusals, and the whole
// tab over headless frames with a scripted `claude`: typing and Enter send
// the message, the reply and its usage arrive, and Enter during a turn does
// nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>

#include "side_tabs/agent_tab/agent_attachments.h"
#include "side_tabs/agent_tab/agent_message_panel.h"
#include "side_tabs/agent_tab/agent_panel_texts.h"
#include "side_tabs/agent_tab/agent_turn_view.h"
#include "headless_gui.h"
#include "item_id_watch.h"
#include "side_tabs/agent_tab/agent_glyphs.h"
#include "skv/app/agent/agent_context_items.h"
#include "platform/piped_child.h"
#include "skv/app/agent/claude_stream.h"
#include "skv/app/agent/agent.h"
#include "skv/app/agent/agent_permissions.h"
#include "skv/app/agent/agent_prompts.h"
#include "side_tabs/agent_tab/agent_sending.h"
#include "side_tabs/agent_tab/coding_agent_settings.h"
#include "panel/panel.h"
#include "shell/side_panel.h"
#include "frame_loop/window_panel_list.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "test_support.h"
#include "window_panels_fixture.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using namespace agent_panel;
using agent_panel::ContextItem;

// The seconds are cut rather than rounded: 59.9 still reads "59s", and 60 is the first value with
// a minute. Minutes are the largest unit, so 3725 is 62 × 60 + 5 and reads "62m 05s".
TEST(AgentPanelTexts, ElapsedTimeShowsFromFiveSecondsWithTwoDigitSecondsPastAMinute) {
    const std::pair<double, std::string> cases[] = {
        {0, ""}, {4.9, ""}, {5, "5s"}, {59.9, "59s"}, {60, "1m 00s"}, {65, "1m 05s"}, {3725, "62m 05s"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(elapsed_text(seconds), text) << seconds;
}

// The steps build on one state, so their order matters: each adds or changes the last entry, and
// the word follows it. A waiting prompt comes before the entry: the transcript still ends in "Hel"
// when the word turns from "Writing" to the waiting text.
TEST(AgentPanelTexts, StatusWordFollowsPromptsAndTheLastEntry) {
    AgentState state = new_agent_state("");
    EXPECT_EQ(status_word(state), "Thinking");
    // A new call has no output yet, which is what makes it count as running; setting the output
    // below ends that without a new entry.
    ToolCall running = new_tool_call("t1", "Edit");
    state.transcript.push_back(TranscriptEntry::tool_call(running));
    EXPECT_EQ(status_word(state), "Working");
    state.transcript.back().tool.output = "done";
    EXPECT_EQ(status_word(state), "Thinking");
    state.transcript.push_back(TranscriptEntry::assistant("Hel"));
    EXPECT_EQ(status_word(state), "Writing");
    state.pending_prompts.push_back(PermissionPrompt{"edits", "Edit Foo.lua", "", prompt_reply::HeldToolCall{}, 1});
    EXPECT_EQ(status_word(state), "Waiting for your answer");
    // The samples lie 0.4 s apart and the fourth is back at one dot, so the row repeats after 1.2
    // s.
    EXPECT_EQ(status_dots(0.0), ".");
    EXPECT_EQ(status_dots(0.4), "..");
    EXPECT_EQ(status_dots(0.8), "...");
    EXPECT_EQ(status_dots(1.2), ".");
}

// The cases sit on both sides of each change of unit: 119 is still one minute and 120 is two, 3599
// is 59 minutes and 3600 an hour. Leftover seconds are dropped, and one of a unit is written
// without the plural s.
TEST(AgentPanelTexts, KeptChatAgesReadInWholeUnits) {
    const std::pair<std::uint64_t, std::string> cases[] = {
        {59, "just now"},          {60, "1 minute ago"},   {119, "1 minute ago"}, {120, "2 minutes ago"},
        {3599, "59 minutes ago"},  {3600, "1 hour ago"},   {86399, "23 hours ago"}, {86400, "1 day ago"},
        {172800, "2 days ago"}};
    // A fixed time larger than every age in the table keeps the unsigned now - age from wrapping
    // below zero.
    const std::uint64_t now = 2'000'000'000;
    for (const auto& [age, text] : cases) EXPECT_EQ(format_time_ago(now - age, now), text) << age;
    // A chat stamped 10 s ahead of now, as after a clock change, must not wrap to a huge unsigned
    // age; it reads as new.
    EXPECT_EQ(format_time_ago(now + 10, now), "just now");
}

// Sets just the agent and the entries. The other fields keep their defaults, so a test that needs
// a time sets updated itself.
SavedChat chat_of(std::vector<TranscriptEntry> entries, std::string agent = "claude") {
    SavedChat chat;
    chat.agent = std::move(agent);
    chat.entries = std::move(entries);
    return chat;
}

// Notices are passed over until the first user entry, whose first line is trimmed of spaces and
// the carriage return. An empty first line isn't replaced by the second: "\nsecond line" has no
// title. 80 characters stay whole, while 81 are cut to 80 with an ellipsis added.
TEST(AgentPanelTexts, KeptChatTitleIsTheFirstMessagesFirstLine) {
    const std::string long_line(81, 'x');
    const std::pair<SavedChat, std::string> cases[] = {
        {chat_of({TranscriptEntry::user(long_line)}), std::string(80, 'x') + "…"},
        {chat_of({TranscriptEntry::user(std::string(80, 'y'))}), std::string(80, 'y')},
        {chat_of({TranscriptEntry::user("\nsecond line")}), "(no message)"},
        {chat_of({TranscriptEntry::notice("hi"), TranscriptEntry::user("  Fix the bar\r\nmore")}), "Fix the bar"},
        {chat_of({TranscriptEntry::notice("only a notice")}), "(no message)"},
    };
    for (const auto& [chat, title] : cases) EXPECT_EQ(kept_chat_title(chat), title);

    // Three entries, two of them the user's: the count in the details leaves the assistant's reply
    // out. The age is 3700 - 100 = 3600 s, one hour, and an agent id that isn't known is shown as
    // Claude Code.
    SavedChat chat = chat_of({TranscriptEntry::user("a"), TranscriptEntry::assistant("b"), TranscriptEntry::user("c")},
                             "no-such-agent");
    chat.updated = 100;
    EXPECT_EQ(kept_chat_details(chat, 100 + 3600), "1 hour ago · Claude Code · 2 message(s)");
}

// A label that is too long becomes an ellipsis and its last 29 characters, 30 in all. The end is
// kept because that is where a path has its file name.
TEST(AgentPanelTexts, ChipLabelsPastThirtyCharactersKeepTheirEnd) {
    const std::string thirty(30, 'a');
    EXPECT_EQ(chip_label(thirty), thirty);
    const std::string label = "Interface/AddOns/MyAddon/Frames.lua";  // 35 characters
    // Dropping 4 of the 35 characters leaves 31, one too many. The ellipsis then stands for the
    // first two of those, so what is kept starts at character 6 of the full label.
    EXPECT_EQ(chip_label(label.substr(4)), "…" + label.substr(6));
    EXPECT_EQ(chip_label(std::string(31, 'b')), "…" + std::string(29, 'b'));
    // The é takes two bytes but counts as one character, so this is 31 characters; the é and one c
    // give way to the ellipsis.
    EXPECT_EQ(chip_label("é" + std::string(30, 'c')), "…" + std::string(29, 'c'));
}

// The string has 7 bytes: a at 0, é at 1 to 2, € at 3 to 5, b at 6. An offset inside a sequence
// counts just the characters that ended before it, so byte 2 gives 1 and byte 5 gives 2.
TEST(AgentPanelTexts, ByteOffsetsInsideASequenceNeverSplitIt) {
    // The literal is split before the b because a hex escape takes every hex digit that follows,
    // and b is one.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC" "b";  // a, é, €, b
    const std::pair<std::size_t, std::size_t> bytes_to_chars[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {5, 2}, {6, 3}, {7, 4}};
    for (const auto& [bytes, chars] : bytes_to_chars) EXPECT_EQ(char_count_before(text, bytes), chars) << bytes;
    // Character 2 is the €, which starts after one byte of a and two of é. An index past the end
    // is held at the length of the text, 7 here.
    EXPECT_EQ(byte_offset_of_char(text, 2), 3u);
    EXPECT_EQ(byte_offset_of_char(text, 9), text.size());
}

TEST(AgentMentions, CandidatesComeFilesFirstThenSavedVariablesThenOwnFrames) {
    std::vector<std::string> files;
    for (int i = 0; i < 10; ++i) files.push_back("File" + std::to_string(i) + ".lua");
    const std::vector<std::string> svs = {"MyAddonDB"};
    const std::vector<std::string> own = {"MyAddonUIFrame"};
    const std::vector<std::string> others = {"AUiParent", "Minimap"};

    // An empty query matches everything, but the list stops at 8. Ten files fill it, so File8,
    // File9, the SavedVariable and the frames don't get in.
    const auto all = mention_candidates("", files, svs, own, others);
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all.front(), (MentionCandidate{"File0.lua", MentionKind::File}));
    EXPECT_EQ(all.back(), (MentionCandidate{"File7.lua", MentionKind::File}));

    // The prefix picks the kind whatever its case, and "ui" is looked for anywhere in the name,
    // also without regard to case. The addon's own frame comes before AUiParent, which the
    // alphabet would put first.
    EXPECT_EQ(mention_candidates("FRAME:ui", files, svs, own, others),
              (std::vector<MentionCandidate>{{"MyAddonUIFrame", MentionKind::Frame}, {"AUiParent", MentionKind::Frame}}));
    EXPECT_EQ(mention_candidates("db", files, svs, own, others),
              (std::vector<MentionCandidate>{{"MyAddonDB", MentionKind::Sv}}));
    // A kind prefix with nothing of that kind gives an empty list; it doesn't fall back to files
    // or frames, though both are there.
    EXPECT_TRUE(mention_candidates("sv:", files, {}, own, others).empty());
}

// The positions are characters, not bytes: the é puts the "@" at byte 7 but at character 6.
// Counting bytes here would cut the text in the wrong place.
TEST(AgentMentions, PickReplacesTheWordUpToTheCursorCountingCharacters) {
    const std::string text = "é see @Foo and more";
    // The cursor right after "@Foo": character 10; the "@" is character 6.
    const auto [picked, cursor] = pick_mention(text, 6, 10, {"Foo.lua", MentionKind::File});
    // The pick adds a space of its own and leaves the one already behind the word, hence two. The
    // inserted "@file:Foo.lua " is 14 characters long, so the cursor lands right after it, at 6 +
    // 14 = 20.
    EXPECT_EQ(picked, "é see @file:Foo.lua  and more");
    EXPECT_EQ(cursor, 6u + 14u);
    EXPECT_EQ(pick_mention("@a", 0, 2, {"My Frame", MentionKind::Frame}).first, "@frame:\"My Frame\" ");
}

// White space alone decides on the quotes. A value with quote marks but no space is written as it
// is, while a no-break space counts as white space. That last literal is split because the B of
// "Break" would otherwise be read as part of the hex escape.
TEST(AgentMentions, MentionsQuoteValuesWithWhiteSpaceOnly) {
    const std::pair<ContextMention, std::string> cases[] = {
        {{MentionKind::File, "Core/Foo.lua"}, "@file:Core/Foo.lua"},
        {{MentionKind::Frame, "My Frame"}, "@frame:\"My Frame\""},
        {{MentionKind::Sv, "Say\"Hi\""}, "@sv:Say\"Hi\""},
        {{MentionKind::Frame, "No\xC2\xA0" "Break"}, "@frame:\"No\xC2\xA0" "Break\""},
    };
    for (const auto& [mention, text] : cases) EXPECT_EQ(format_context_mention(mention), text);
}

// A scripted `claude` in a temporary folder that logs what it receives.
struct AgentApp : ::testing::Test {
    // Declared first because the two paths below are built from it, and so destroyed last, after
    // the App that works in the folder.
    test::TempDir dir;
    fs::path workspace = dir / "Addon";
    fs::path log = dir / "log";
    std::unique_ptr<App> app;
    // What the window shows; the Agent tab's tests use their panels' own.
    WindowState own_window;
    // Tests go through this pointer rather than own_window, so the same helpers and checks work
    // when AgentTab points it at the window of its panels.
    WindowState* window = &own_window;

    // The addon is on disk before the App is given its folder. Its toc declares AddonDB, which the
    // mention test asks for in another case, and the one line of Addon.lua is what the attachment
    // tests expect to read back.
    AgentApp() {
        fs::create_directories(workspace);
        fs::create_directories(log);
        test::write_file(workspace / "Addon.toc", "## Interface: 110000\n## SavedVariables: AddonDB\nAddon.lua\n");
        test::write_file(workspace / "Addon.lua", "print('hi')\n");
        app = new_app_state(dir / "data", std::nullopt, workspace.string());
        app->prefs.setup_complete = true;
        app->prefs.activity = SidePanelTab::Agent;
        app->prefs.side_panel_open = true;
        // No inspected frame goes with the messages unless a test asks.
        app->prefs.inspector_open = false;
        own_window.attach(*app);
    }

    // Installs body as the `claude` the agent will start; LOG in it stands for the log folder. The
    // status is then set by hand to installed and signed in, so a test can send at once without a
    // probe. Tests that don't call this have an agent that isn't ready.
    void use_claude(const std::string& body) {
        const fs::path script = dir / "claude";
        std::string text = "#!/bin/sh\n" + body;
        for (std::size_t at = text.find("LOG"); at != std::string::npos; at = text.find("LOG", at))
            text.replace(at, 3, log.string());
        test::write_file(script, text);
        // The script is started as a program, so it needs the right to execute, which can be set
        // once the file exists.
        fs::permissions(script, fs::perms::owner_all);
        AgentState& agent = *app->agent;
        agent.desktop = true;
        agent.claude_status.kind = ClaudeStatus::Kind::Installed;
        agent.claude_status.path = script.string();
        agent.claude_status.sign_in.kind = ClaudeSignIn::Kind::SignedIn;
    }

    // Stands in for the window's frames: replies and the end of a turn reach the state through
    // poll_agent, so a test that merely slept would see no change. The condition is tried before
    // each poll and once more at the end, so it must be fit to be called repeatedly. On a time-out
    // the ASSERT leaves this function alone; the test goes on after the call.
    void poll_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            for (std::string& line : poll_agent(*app->agent, true)) push_dev_log(*app, kEngineLine, std::move(line));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(done()) << "timed out";
    }
};

TEST_F(AgentApp, HandedTextWaitsInTheBoxWhileTheAgentIsBusyOrNotReady) {
    app->prefs.activity = SidePanelTab::Workspace;
    // The box already holds a draft. Its trailing white space is removed and the handed text
    // follows after one blank line, so neither text is lost.
    window->agent_message_box.text = "Look at this.  \n";
    hand_text_to_agent(*app, *window, "Fix the error.");
    EXPECT_EQ(app->prefs.activity, SidePanelTab::Agent);
    EXPECT_EQ(window->agent_message_box.text, "Look at this.\n\nFix the error.");
    EXPECT_TRUE(window->agent_message_box.focus_requested);

    // A box with nothing but white space counts as empty: the handed text replaces it, with no
    // blank line in front.
    window->agent_message_box.text = " \n ";
    hand_text_to_agent(*app, *window, "Fix the error.");
    EXPECT_EQ(window->agent_message_box.text, "Fix the error.");
    EXPECT_TRUE(app->agent->transcript.empty());
}

TEST_F(AgentApp, WithoutAWorkspaceFolderTheSendIsRefusedAndTheMessageKept) {
    use_claude("cat > LOG/received\n");
    fs::remove_all(workspace);
    // The message is passed as an argument and isn't in the box beforehand, so finding it there
    // afterwards shows that the refused send put it back for another try.
    EXPECT_FALSE(send_agent_message(*app, *window, "hello", {}));
    EXPECT_EQ(window->agent_message_box.text, "hello");
    ASSERT_FALSE(app->agent->transcript.empty());
    EXPECT_EQ(app->agent->transcript.back().text,
              "Couldn't send: there's no workspace folder: choose the addon's folder first");
    EXPECT_FALSE(app->agent->session.has_value());
    // The shell would create this file as soon as the script ran, before any input, so its absence
    // goes with the missing session.
    EXPECT_FALSE(fs::exists(log / "received"));
    // The refusal is reported twice with the same reason but a different opening: in the
    // transcript for the chat, and here in the dev log.
    EXPECT_EQ(app->dev_log.entries.back().text,
              "Couldn't start Claude Code: there's no workspace folder: choose the addon's folder first");
}

TEST_F(AgentApp, HandedTextIsSentAtOnceWhenTheAgentIsReadyAndIdle) {
    // The message is written under another name and then renamed, so the poll below can't find a
    // half-written file. The last cat keeps the process alive, reading until its input is closed.
    use_claude("read -r msg; printf '%s\\n' \"$msg\" > LOG/message.tmp; mv LOG/message.tmp LOG/message; cat > /dev/null\n");
    hand_text_to_agent(*app, *window, "Fix the error.");
    EXPECT_TRUE(window->agent_message_box.text.empty());
    EXPECT_TRUE(app->agent->turn_running);
    poll_until([&] { return fs::exists(log / "message"); });
    // The agent gets one JSON object on one line, ended by a newline; the script's read depends on
    // that newline. The comparison covers the whole line, so the order of the keys counts too.
    EXPECT_EQ(test::read_file(log / "message"),
              "{\"message\":{\"content\":\"Fix the error.\",\"role\":\"user\"},\"type\":\"user\"}\n");
}

// Seven mentions give two attachments and four failures. The seventh, "./Addon.lua", is the same
// file as the first and is dropped without a message.
TEST_F(AgentApp, MentionsBecomeAttachmentsOrSayWhyNot) {
    // The file really exists, so its refusal below comes from where it lies and not from a failed
    // read.
    test::write_file(log / "outside.lua", "x\n");
    const std::string message =
        "Look at @file:Addon.lua and @file:./Addon.lua @file:../log/outside.lua @file:Nope.lua @sv:addondb "
        "@sv:OtherDB @frame:\"No Such Frame\"";
    const GatheredAttachments gathered = gather_attachments(*app, window->editor, window->selected_frame, app->world.get(), nullptr, message);
    ASSERT_EQ(gathered.attachments.size(), 2u);
    EXPECT_EQ(gathered.attachments[0].label, "@file:Addon.lua");
    // The blank line before the closing fence is the file's own final newline followed by the one
    // that the fence adds.
    EXPECT_EQ(gathered.attachments[0].text, "The file Addon.lua:\n```lua\nprint('hi')\n\n```");
    EXPECT_EQ(gathered.attachments[1].label, "@sv:addondb");
    // The label keeps the spelling the user typed, while the text uses the name as the toc
    // declares it.
    EXPECT_EQ(gathered.attachments[1].text, "The SavedVariable AddonDB is nil in the runtime now.");
    EXPECT_EQ(gathered.failures,
              (std::vector<std::string>{"@file:../log/outside.lua: ../log/outside.lua isn't inside the workspace folder",
                                        "@file:Nope.lua: There's no file Nope.lua in the workspace",
                                        "@sv:OtherDB: The workspace addon doesn't declare a SavedVariable OtherDB",
                                        "@frame:\"No Such Frame\": SKV has no frame No Such Frame"}));

    app->workspace_path.clear();
    EXPECT_EQ(gather_attachments(*app, window->editor, window->selected_frame, app->world.get(), nullptr, "@file:Addon.lua").failures,
              (std::vector<std::string>{"@file:Addon.lua: SKV has no workspace folder"}));
}

TEST_F(AgentApp, TheInspectedFrameIsOfferedUntilSentOrLeftOut) {
    app->prefs.inspector_open = true;
    window->selected_frame = "UIParent";
    const std::vector<ContextItem> items =
        collect_context_items(context_sources_of(*app), window->editor, window->selected_frame);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(context_item_label(items[0]), "UIParent");
    const GatheredAttachments gathered =
        gather_attachments(*app, window->editor, window->selected_frame, app->world.get(), nullptr, "hi");
    ASSERT_EQ(gathered.attachments.size(), 1u);
    EXPECT_EQ(gathered.attachments[0].label, "UIParent");
    // The identities of the items sent come back beside the attachments. Once one is in
    // used_context_items, as the next line puts it there, the item is no longer collected, though
    // the frame is still selected.
    EXPECT_EQ(gathered.sent_items, (std::vector<std::string>{context_item_identity(items[0])}));
    app->agent->used_context_items.insert(context_item_identity(items[0]));
    EXPECT_TRUE(collect_context_items(context_sources_of(*app), window->editor, window->selected_frame).empty());
    // Selecting the frame again offers it again.
    select_frame(*app, *window, "UIParent");
    EXPECT_EQ(collect_context_items(context_sources_of(*app), window->editor, window->selected_frame).size(), 1u);
}

TEST_F(AgentApp, AFileMentionCarriesTheCodeViewsUnsavedText) {
    // The tab holds the edited text first and the text on disk second. As they differ, the
    // attachment takes the edited one and says so; the file itself still has print('hi').
    window->editor.tabs.push_back({workspace / "Addon.lua", "Addon.lua", "print('edited')\n", "print('hi')\n"});
    const GatheredAttachments gathered =
        gather_attachments(*app, window->editor, window->selected_frame, app->world.get(), nullptr, "@file:Addon.lua");
    ASSERT_EQ(gathered.attachments.size(), 1u);
    EXPECT_EQ(gathered.attachments[0].text,
              "The file Addon.lua, as the user has it in SKV's code view with unsaved changes:\n```lua\n"
              "print('edited')\n\n```");
}

TEST_F(AgentApp, TheSettingsSectionOfAHeadlessRunOnlySaysSoAndTheWindowsStartsAProbe) {
    test::HeadlessGui gui;
    CodingAgentSettingsState settings;
    // Draws the section once in a frame of its own. What it asks for is gathered in intents and
    // applied after the frame has ended, so a probe can't be seen before draw returns.
    const auto draw = [&] {
        PanelIntents intents;
        PanelContext context{*app, *window, nullptr, intents, {}, nullptr, nullptr};
        test::HeadlessGui::begin_frame();
        ImGui::Begin("settings");
        coding_agent_settings(context, settings, true);
        ImGui::End();
        test::HeadlessGui::end_frame();
        apply_panel_intents(*app, *window, intents.take());
    };
    draw();
    EXPECT_FALSE(app->agent->probe_results);
    EXPECT_EQ(app->agent->claude_status.kind, ClaudeStatus::Kind::NotChecked);

    // The window's: an agent id the table lacks reads as Claude Code, and
    // the section asks once for a probe.
    app->agent->desktop = true;
    app->agent->agent_id = "no-such-agent";
    EXPECT_EQ(agent_name(*app->agent), "Claude Code");
    draw();
    // The pointer alone shows that a probe was started; the test doesn't wait for its results,
    // which depend on the machine.
    EXPECT_TRUE(app->agent->probe_results != nullptr);
}

// Plays one turn in two halves. It stores the message, names its session and streams some text,
// then waits for another line before it sends the result. The turn therefore stays open until the
// test writes "go", which leaves time to try Enter during it.
constexpr const char* kReplyingClaude = R"(read -r msg; printf '%s\n' "$msg" > LOG/message.tmp; mv LOG/message.tmp LOG/message
echo '{"type":"system","subtype":"init","session_id":"s1","model":"fake-model","apiKeySource":"none"}'
echo '{"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"**Hello** there"}}}'
read -r go
echo '{"type":"result","result":"ok","total_cost_usd":0.05,"duration_ms":4200,"usage":{"input_tokens":12345,"output_tokens":678,"cache_read_input_tokens":9000}}'
cat > /dev/null
)";

// Adds a headless GUI and the real panels to the scripted agent. The members are built before the
// constructor's body runs, so an ImGui context exists when the keys are mapped, and they are
// destroyed before the base's App, which the panels were given.
class AgentTab : public AgentApp {
protected:
    AgentTab() {
        ImGuiIO& io = ImGui::GetIO();
        // ImGui looks up Enter through this map; without the entry, setting KeysDown in
        // press_enter would not be seen as Enter.
        io.KeyMap[ImGuiKey_Enter] = kEnter;
        panels.emplace(*app);
        window = &panels->window();
    }

    void frame() {
        test::HeadlessGui::begin_frame();
        panels->layout();
        test::HeadlessGui::end_frame();
    }

    // One frame with the key down and one with it up. ImGui sees a press when a key goes from up
    // to down, so without the second frame the next call would look like the same key still held.
    void press_enter(bool shift) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyShift = shift;
        io.KeysDown[kEnter] = true;
        frame();
        io.KeysDown[kEnter] = false;
        io.KeyShift = false;
        frame();
    }

    // The characters wait in ImGui's input queue for the focused text box to take them during a
    // frame, so a test must give the box the focus first.
    void type(const char* text) {
        ImGui::GetIO().AddInputCharactersUTF8(text);
        frame();
        frame();
    }

    static constexpr int kEnter = 257;
    test::HeadlessGui gui{{1280.0f, 1000.0f}};
    std::optional<test::WindowPanels> panels;
};

TEST_F(AgentTab, TheEmptyMessageBoxShowsItsHintInsideTheBox) {
    use_claude(kReplyingClaude);
    frame();
    frame();
    const ImGuiWindow* input = nullptr;
    // A multi-line ImGui input draws in a child window with its own draw list, found here by the
    // id within its name. Active leaves out windows that weren't drawn in the last frame.
    for (const ImGuiWindow* candidate : GImGui->Windows) {
        if (std::strstr(candidate->Name, "##skv_agent_message") != nullptr && candidate->Active) input = candidate;
    }
    ASSERT_NE(input, nullptr);
    // The box's own fill covers what its parent draws beneath it.
    const ImDrawList& drawn = *input->DrawList;
    // The draw list holds shapes and not text, so the hint is recognised by the colour of its
    // vertices.
    const bool hint_drawn = std::any_of(drawn.VtxBuffer.begin(), drawn.VtxBuffer.end(), [](const ImDrawVert& vertex) {
        return vertex.col == palette::kFaintText.packed();
    });
    EXPECT_TRUE(hint_drawn);
}

TEST_F(AgentTab, TypingAndEnterSendTheMessageAndTheReplyArrivesWithItsUsage) {
    use_claude(kReplyingClaude);
    // The request is carried out and cleared while the tab is drawn, so the frames must come
    // before any typing.
    window->agent_message_box.focus_requested = true;
    frame();
    frame();
    EXPECT_FALSE(window->agent_message_box.focus_requested);
    type("hi");
    EXPECT_EQ(window->agent_message_box.text, "hi");
    // With Shift held, Enter puts a line break into the box instead of sending.
    press_enter(true);
    EXPECT_EQ(window->agent_message_box.text, "hi\n");
    // A change from outside replaces what the focused box holds.
    window->agent_message_box.text = "hi";
    frame();
    press_enter(false);
    ASSERT_TRUE(app->agent->turn_running);
    EXPECT_TRUE(window->agent_message_box.text.empty());
    poll_until([&] { return fs::exists(log / "message"); });
    EXPECT_EQ(test::read_file(log / "message"), "{\"message\":{\"content\":\"hi\",\"role\":\"user\"},\"type\":\"user\"}\n");
    // The first session opened the window's tool listener for the agent.
    ASSERT_TRUE(app->agent->listener.has_value());
    EXPECT_NE(app->agent->listener->port, 0);

    // Enter during the turn types nothing and sends nothing.
    type("more");
    press_enter(false);
    EXPECT_EQ(window->agent_message_box.text, "more");
    // The single entry is the user's own "hi"; a second send would have added another.
    EXPECT_EQ(app->agent->transcript.size(), 1u);

    poll_until([&] { return app->agent->transcript.size() >= 2; });
    // Answers the script's second read, so it prints the result that ends the turn.
    ASSERT_TRUE(app->agent->session->child.process->write_stdin("go\n").has_value());
    poll_until([&] { return !app->agent->turn_running; });
    frame();
    const std::vector<TranscriptEntry>& entries = app->agent->transcript;
    // The transcript keeps the reply as it was streamed, with its asterisks; they aren't turned
    // into formatting in the stored text.
    EXPECT_EQ(entries[1], TranscriptEntry::assistant("**Hello** there"));
    ASSERT_EQ(entries.back().kind, TranscriptEntry::Kind::Usage);
    // The script's figures come back formatted: 12345 gets a thousands separator and 4200 ms
    // becomes 4.2 s.
    EXPECT_EQ(usage_note(entries.back().usage), "12,345 in · 678 out · 9,000 cached · 4.2 s · ≈ $0.05");
}

TEST_F(AgentTab, AChipShowsEachItemAndClickingOneLeavesItOutOfTheMessage) {
    use_claude("read -r msg; printf '%s\\n' \"$msg\" > LOG/message.tmp; mv LOG/message.tmp LOG/message; cat > /dev/null\n");
    window->editor.tabs.push_back({workspace / "Addon.lua", "Addon.lua", "print('hi')\n", "print('hi')\n"});
    window->editor.current_tab = 0;
    push_dev_log(*app, kLuaErrorLine, "Addon.lua:1: boom\nstack traceback:");
    // The pinned text is just the first line of the logged error, without the traceback; the chip
    // is looked up by that line.
    agent_panel::pin_context_item(app->agent.get(), {ContextItem::Kind::Error, "Addon.lua:1: boom", std::nullopt});
    test::ItemIdWatch watch;
    frame();
    frame();
    // Builds the id a chip's button has: icon, label and cross. The label goes through chip_label
    // as in the tab, so a long one would still be found in its shortened form.
    const auto chip = [](std::string_view icon, const std::string& label) {
        return "##" + std::string(icon) + "|" + chip_label(label) + " " + std::string(glyphs::kCross);
    };
    const std::string file_chip = chip(glyphs::kFile, "Addon.lua");
    ASSERT_TRUE(watch.centre_of(chip(glyphs::kErrorItem, "Addon.lua:1: boom")));
    const std::optional<ImVec2> at = watch.centre_of(file_chip);
    ASSERT_TRUE(at);
    // A click takes three frames: the mouse arrives, presses and releases. An ImGui button acts on
    // a release over the item where the press began.
    panels->frame(*at, false);
    panels->frame(*at, true);
    panels->frame(*at, false);
    // Gone from the next frame on.
    frame();
    EXPECT_FALSE(watch.centre_of(file_chip));
    EXPECT_TRUE(watch.centre_of(chip(glyphs::kErrorItem, "Addon.lua:1: boom")));

    window->agent_message_box.text = "Why?";
    window->agent_message_box.focus_requested = true;
    frame();
    frame();
    press_enter(false);
    poll_until([&] { return fs::exists(log / "message"); });
    const std::string sent = test::read_file(log / "message");
    // The log holds raw JSON, where a line break is a backslash and an n; hence the doubled
    // backslashes. The error follows the message after one blank line.
    EXPECT_NE(sent.find("Why?\\n\\nThis script error from SKV's dev log:"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("open in SKV's code view"), std::string::npos) << sent;
    // Sent once, the error's chip goes; the file stays left out.
    frame();
    EXPECT_FALSE(watch.centre_of(chip(glyphs::kErrorItem, "Addon.lua:1: boom")));
    EXPECT_FALSE(watch.centre_of(file_chip));
}

// A relay's call that waits for the developer is shown whatever else the
// tab shows: here the introduction of a window where Claude Code isn't
// installed and no chat has begun. Its card answers as in a chat, and the
// tab's button counts what waits, for the developer on another tab.
TEST_F(AgentTab, AWaitingToolCallShowsItsCardOverTheIntroductionAndOnTheTabsButton) {
    AgentState& agent = *app->agent;
    agent.desktop = true;
    agent.claude_status.kind = ClaudeStatus::Kind::NotInstalled;
    // The case depends on an agent that can't chat, so that the tab shows its introduction.
    ASSERT_FALSE(coding_agent_ready(agent));
    const Panel* tab = panels->registry().side_tab(SidePanelTab::Agent);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->badge(*app), std::nullopt);

    const std::string line = R"({"id":4,"method":"tools/call","params":{"name":"run_lua","arguments":{"code":"x"}}})";
    // The held call keeps the request's whole line, its id 4 and the number of the client that
    // sent it, 7. note_tool_client below uses the same 7 to give that client a name.
    add_permission_prompt(agent, "run_lua", "Run Lua in the addon's runtime", JsonValue(),
                          prompt_reply::HeldToolCall{line, 4, 7});
    EXPECT_EQ(tab->badge(*app), "1");
    test::ItemIdWatch watch;
    frame();
    frame();
    const std::string allow_once = "##" + std::string(glyphs::kCheck) + "|Allow once";
    const std::optional<ImVec2> at = watch.centre_of(allow_once);
    ASSERT_TRUE(at) << "no card in the introduction";
    panels->frame(*at, false);
    panels->frame(*at, true);
    panels->frame(*at, false);
    // Allowing the call moves its original line, unchanged, to the held requests, where it can be
    // carried out, and takes the prompt off the list that the badge counts.
    ASSERT_EQ(agent.held_tool_requests.size(), 1u);
    EXPECT_EQ(agent.held_tool_requests[0].line, line);
    EXPECT_EQ(tab->badge(*app), std::nullopt);

    // Each card names its asker as the client named itself, or neutrally.
    note_tool_client(agent, 7, R"({"id":0,"method":"initialize","params":{"clientInfo":{"name":"inspector"}}})");
    add_permission_prompt(agent, "run_lua", "Run Lua in the addon's runtime", JsonValue(),
                          prompt_reply::HeldToolCall{line, 5, 7});
    add_permission_prompt(agent, "reload", "Reload the addon", JsonValue(), prompt_reply::HeldToolCall{"", 6, 8});
    EXPECT_EQ(tab->badge(*app), "2");
    // On a bar too short for the tab, the More button that holds it counts for it.
    const Panel* explorer = panels->registry().side_tab(SidePanelTab::Explorer);
    // The badge adds up the panels behind the button: with the Agent tab among them it shows 2,
    // with the explorer alone nothing.
    EXPECT_EQ(shell::more_button_badge(*app, {explorer, tab}), "2");
    EXPECT_EQ(shell::more_button_badge(*app, {explorer}), std::nullopt);
    // Neither prompt takes the "Claude" passed in: a call from a tool client is named after that
    // client, or "An agent" when it gave no name.
    EXPECT_EQ(prompt_asker_text(agent, agent.pending_prompts[0], "Claude"), "inspector");
    EXPECT_EQ(prompt_asker_text(agent, agent.pending_prompts[1], "Claude"), "An agent");
    // The introduction is still what the tab shows around the card.
    EXPECT_TRUE(agent.transcript.empty());
}

}  // namespace
}  // namespace skv
