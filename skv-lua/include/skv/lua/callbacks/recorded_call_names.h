#pragma once
// The API names whose answers the companion addon records in the real game:
// per character (stats, talents, collections, reputations and the like) and
// once per client (game rules, expansions, graphics and social systems).
// Recorded answers replace the emulated ones for exactly these names.

#include <array>
#include <string_view>
#include <vector>

namespace skv::lua {

// A name is a global ("UnitStat") or a namespace and a function joined by a
// dot ("C_Spell.GetSpellCharges"), in the order the recordings list them.
extern const std::array<std::string_view, 306> kCharacterStatCalls;
extern const std::array<std::string_view, 152> kEngineCalls;

// Every character name in its order, then the engine names that are not
// also character names.
std::vector<std::string_view> recorded_call_names_to_handle();

}  // namespace skv::lua
