#pragma once
// Small pieces that other subsystems put into their modal dialogs: the
// scrolling dialog card, the update offer's header, the prompt before a
// tab with unsaved edits closes, and a Markdown list item's text row. None
// keeps state between frames.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skv {

enum class UnsavedEditsChoice : std::uint8_t { Save, DontSave, Cancel };

// A framed card whose content scrolls past `max_height`.
void show_dialog_frame(float max_height, const std::function<void()>& content);

void show_update_offer_header(std::string_view version, std::string_view release_date, std::uint64_t bytes);

// Sets the caller's choice when a button is clicked; leaves it empty
// otherwise, so the caller keeps the prompt up. `listed` names the files
// a question about several is about, one a line under the question.
void show_unsaved_edits_prompt(std::string_view file_name, std::optional<UnsavedEditsChoice>& choice,
                               const std::vector<std::string>& listed = {});

void markdown_list_item_text(std::string_view text);

}  // namespace skv
