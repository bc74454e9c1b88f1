/*
 * Turns the context items and the @-mentions of one message into the attachments that go with it.
 * gather_attachments takes the context items first, then hands each parsed mention to the helper
 * for its kind, which returns either the finished text or the reason there is none. A mention that
 * fails adds a line to the failures and the loop goes on, so one wrong name doesn't cost the
 * message its other attachments. File and SavedVariable contents are cut to kAttachmentChars and
 * put inside a code fence.
 */
#include "side_tabs/agent_tab/agent_attachments.h"

#include <system_error>

#include "side_tabs/agent_tab/agent_sending.h"
#include "skv/addon_loader/addon_discovery.h"
#include "skv/app/agent/agent_context.h"
#include "skv/app/agent/agent_file_rules.h"
#include "skv/app/common/texture_ref.h"
#include "skv/app/editor/editor_state.h"
#include "skv/app/model/app.h"
#include "skv/app/model/reload_actions.h"
#include "skv/core/files.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"
#include "skv/frame_engine/anchor_layout.h"
#include "skv/lua/world/console_queries.h"

namespace skv::agent_panel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFence = "```";

// Folds A to Z only; bytes outside ASCII must match exactly. So "playerframe" equals
// "PlayerFrame", while "É" and "é" differ.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The workspace and the file are both made canonical before they are compared, so ".." and
// symbolic links are resolved first. A value like "../other.lua" therefore ends at the
// path_is_inside check and not in an attachment.
Result<std::string, std::string> file_mention(const App& app, const EditorState& editor, const std::string& value) {
    std::error_code ec;
    const std::string_view workspace_text = unicode::trim(app.workspace_path);
    const fs::path workspace = workspace_text.empty() ? fs::path() : fs::canonical(path_from_utf8(workspace_text), ec);
    if (workspace_text.empty() || ec) return unexpected(std::string("SKV has no workspace folder"));
    // canonical fails for a path that doesn't exist, which is how a missing file is noticed. An
    // absolute value replaces the workspace in the join, so the inside check below is needed for
    // it too.
    const fs::path file = fs::canonical(workspace / path_from_utf8(value), ec);
    if (ec) return unexpected("There's no file " + value + " in the workspace");
    if (!path_is_inside(file, workspace)) return unexpected(value + " isn't inside the workspace folder");
    if (!fs::is_regular_file(file, ec)) return unexpected(value + " isn't a file");
    const std::string rel = generic_utf8_of_path(file.lexically_relative(workspace));
    const std::string language(code_fence_language(rel).value_or(""));
    // The developer's view of the file wins over the disk: the agent sees
    // what they are looking at.
    for (const EditorTab& tab : editor.tabs) {
        // A tab has its own error code, so a tab whose path can't be resolved is skipped without
        // failing the mention.
        std::error_code open_ec;
        const fs::path open = fs::weakly_canonical(tab.path, open_ec);
        if (open_ec || !paths_equal(open, file)) continue;
        // The tab's text is used whether or not it is saved; the note only tells the agent when it
        // differs from the disk.
        const std::string note = tab_is_unsaved(tab) ? ", as the user has it in SKV's code view with unsaved changes" : "";
        return "The file " + rel + note + ":\n" + std::string(kFence) + language + "\n" +
               truncate_chars_with_note(tab.text, kAttachmentChars) + "\n" + std::string(kFence);
    }
    // A failed read and bytes that aren't UTF-8 give the same reason. The check covers all the
    // bytes, before the text is cut.
    auto bytes = read_file_at_most(file, kMaxWholeFileBytes);
    if (!bytes || !unicode::is_valid_utf8(*bytes)) return unexpected(rel + " isn't a text file");
    return "The file " + rel + ":\n" + std::string(kFence) + language + "\n" +
           truncate_chars_with_note(*bytes, kAttachmentChars) + "\n" + std::string(kFence);
}

Result<std::string, std::string> frame_mention(const App& app, const LayoutResult* layout, const std::string& value) {
    std::string name = value;
    // The exact name wins. Otherwise the first name in the registry's order that matches without
    // regard to case is taken, and an empty name means that none did.
    if (!app.frames.find(value)) {
        name.clear();
        for (const auto& [candidate, record] : app.frames.frames()) {
            if (equal_ignoring_ascii_case(candidate, value)) {
                name = candidate;
                break;
            }
        }
    }
    auto found = name.empty() ? std::nullopt : frame_for_message(app.frames, layout, name);
    if (!found) return unexpected("SKV has no frame " + value);
    return found->second;
}

// Looks the name up among the declared SavedVariables first and then reads the global under its
// declared spelling, because Lua's globals are case-sensitive: a mention of "mydb" reads MyDB.
Result<std::string, std::string> sv_mention(const App& app, lua::World* world, const std::string& value) {
    const AddonEntry* addon = app.load ? first_workspace_addon(app) : nullptr;
    std::optional<std::string> declared;
    if (addon != nullptr) {
        for (const auto* list : {&addon->saved_variables, &addon->saved_variables_per_character}) {
            for (const std::string& name : *list) {
                // The test for an earlier match keeps the first one, so the account-wide list goes
                // before the per-character list.
                if (!declared && equal_ignoring_ascii_case(name, value)) declared = name;
            }
        }
    }
    if (!declared) return unexpected("The workspace addon doesn't declare a SavedVariable " + value);
    if (world == nullptr) return unexpected("SKV couldn't read " + *declared + ": no addon is loaded");
    auto read = lua::read_global_path(*world, *declared, {});
    if (!read) return unexpected("SKV couldn't read " + *declared + ": " + read.error());
    // A nil global counts as an answer, not a failure: the agent is told that the variable is nil.
    if (std::holds_alternative<lua::GlobalValueMissing>(*read))
        return "The SavedVariable " + *declared + " is nil in the runtime now.";
    const auto& value_found = std::get<lua::GlobalValueFound>(*read);
    return "The SavedVariable " + *declared + " as the runtime holds it now (what a /reload would write):\n" +
           std::string(kFence) + "lua\n" + truncate_chars_with_note(value_found.preview, kAttachmentChars) + "\n" +
           std::string(kFence);
}

}  // namespace

ContextSources context_sources_of(const App& app) {
    return ContextSources{app.dev_log.errors, app.frames, app.agent.get(), app.prefs.inspector_open};
}

GatheredAttachments gather_attachments(const App& app, const EditorState& editor, const std::string& selected_frame,
                                       lua::World* world, const LayoutResult* layout, const std::string& message) {
    GatheredAttachments gathered;
    const lua::CapturedCrash* crash = held_captured_crash(app.world.get());
    const ContextSources sources = context_sources_of(app);
    for (const ContextItem& item : collect_context_items(sources, editor, selected_frame)) {
        std::optional<Attachment> attachment = context_item_attachment(sources, editor, crash, layout, item);
        if (!attachment) continue;
        gathered.attachments.push_back(std::move(*attachment));
        // Recorded only together with an attachment, so an item that gave nothing isn't reported
        // as sent.
        gathered.sent_items.push_back(context_item_identity(item));
    }
    for (const ContextMention& mention : parse_mentions(message)) {
        // Holds an empty error until the switch puts the helper's result in its place.
        Result<std::string, std::string> text = unexpected(std::string());
        switch (mention.kind) {
        case MentionKind::File: text = file_mention(app, editor, mention.value); break;
        case MentionKind::Frame: text = frame_mention(app, layout, mention.value); break;
        case MentionKind::Sv: text = sv_mention(app, world, mention.value); break;
        }
        const std::string written = format_context_mention(mention);
        if (!text) {
            gathered.failures.push_back(written + ": " + text.error());
            continue;
        }
        // Compares the texts, not the way the mentions were written, so two spellings of one
        // frame's name give a single attachment. It has to run before the text is moved out below.
        const bool repeated = std::any_of(gathered.attachments.begin(), gathered.attachments.end(),
                                          [&](const Attachment& kept) { return kept.text == *text; });
        if (!repeated) gathered.attachments.push_back(Attachment{written, std::move(*text)});
    }
    return gathered;
}

}  // namespace skv::agent_panel
