#pragma once
// The Edit Mode layouts as the Settings tab names and numbers them: one
// sequence from 1, the presets, then the account layouts, then the
// character layouts; and the import of a share string as a new layout.

#include <cstdint>
#include <string>
#include <vector>

#include "side_tabs/settings_tab/settings_tab.h"
#include "skv/app/model/settings_actions.h"
#include "skv/core/edit_mode.h"
#include "skv/core/result.h"

namespace skv {

namespace lua {
class World;
}

// The name with " (preset)" or " (character)" after it; account layouts bare.
std::string format_edit_mode_layout_label(const EditModeState& state, lua::World* world, std::int32_t index);
// The current slot's layout: its entry when 2 or more, else 1.
std::int32_t current_edit_mode_layout(const EditModeState& state);
std::vector<std::string> list_spec_slot_labels(const EditModeState& state, lua::World* world);

struct EditModeImport {
    std::int32_t index = 0;
    std::string name;
    bool character = false;
};

// Adds the form's layout to the state, moving the slots that point past it
// one up; the message to show under the form when the form is refused.
Result<EditModeImport, std::string> import_edit_mode_layout(EditModeState& state, lua::World* world,
                                                            const EditModeImportForm& form);

}  // namespace skv
