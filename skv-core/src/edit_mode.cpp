#include "skv/core/edit_mode.h"

#include "skv/core/edit_mode_json.h"
#include "skv/core/json_writer.h"

namespace skv {

const EditModeLayout* edit_mode_layout_at(const EditModeState& state, std::int32_t index) {
    // The game computes the position in wrapping 32-bit arithmetic; doing the
    // same keeps extreme indexes and preset counts from overflowing.
    const auto wrapped = static_cast<std::uint32_t>(index) - 1u - static_cast<std::uint32_t>(state.preset_layouts);
    const auto i = static_cast<std::int32_t>(wrapped);
    if (i < 0) return nullptr;
    const auto position = static_cast<std::size_t>(i);
    if (position < state.account_layouts.size()) return &state.account_layouts[position];
    const std::size_t j = position - state.account_layouts.size();
    if (j < state.character_layouts.size()) return &state.character_layouts[j];
    return nullptr;
}

void serialize_edit_mode_field(JsonWriter& writer, std::string_view key, const std::vector<EditModeLayout>& layouts) {
    writer.key(key);
    write_json(writer, layouts);
}

}  // namespace skv
