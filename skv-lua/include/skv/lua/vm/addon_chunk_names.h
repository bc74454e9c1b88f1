#pragma once
// Addon files run under the chunk names the game gives them, so that code
// finding its own folder from an error position or a stack reads what it
// reads in the game; what the program shows names them by the short label
// "<addon>/<path>".

#include <string>
#include <string_view>

namespace skv::lua {

// "@Interface/AddOns/" + label, for the label "<addon>/<path>".
std::string addon_chunk_name(std::string_view label);

// `text` with every addon file named by its short label: the game's folder
// prefix is dropped where it starts a name (the text's start, after white
// space, '<', '[', '"' or '@').
std::string short_file_labels(std::string_view text);

}  // namespace skv::lua
