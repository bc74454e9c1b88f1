// The shell's dialog pieces: the update offer's size and detail line, and
// the unsaved-edits prompt that leaves its choice empty without a click.

#include "shell/dialog_pieces.h"

#include <gtest/gtest.h>

#include "headless_gui.h"
#include "skv/app/update/update_download.h"

namespace skv {
namespace {

TEST(DialogPieces, UpdateSizeAndDetailLine) {
    const std::pair<std::uint64_t, std::string> sizes[] = {
        {0, "0 KB"}, {1, "1 KB"}, {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {13002342, "12.4 MB"},
    };
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(update_size_text(bytes), text) << bytes;
    EXPECT_EQ(update_offer_detail("", 2048), "2 KB \xC2\xB7 You have 0.15.0");
    EXPECT_EQ(update_offer_detail("2026-01-02", 1048576), "Released 2026-01-02 \xC2\xB7 1.0 MB \xC2\xB7 You have 0.15.0");
}

TEST(DialogPieces, PromptWithoutAClickLeavesTheChoiceEmpty) {
    test::HeadlessGui gui;
    std::optional<UnsavedEditsChoice> choice;
    test::HeadlessGui::begin_frame();
    ImGui::Begin("host");
    show_unsaved_edits_prompt("Core.lua", choice);
    show_dialog_frame(100.0f, [] { ImGui::TextUnformatted("content"); });
    ImGui::End();
    test::HeadlessGui::end_frame();
    EXPECT_FALSE(choice);
}

}  // namespace
}  // namespace skv
