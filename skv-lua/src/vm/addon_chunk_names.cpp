/*
 * Builds the chunk name of an addon file from its label, and cuts the AddOns folder out of
 * messages and tracebacks so that only the label shows.
 */
#include "skv/lua/vm/addon_chunk_names.h"

namespace skv::lua {

namespace {

constexpr std::string_view kAddonRoot = "Interface/AddOns/";

bool starts_a_name(char before) {
    switch (before) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '<':
    case '[':
    case '"':
    case '@':
        return true;
    default:
        return false;
    }
}

}  // namespace

std::string addon_chunk_name(std::string_view label) {
    std::string name = "@";
    name.append(kAddonRoot).append(label);
    return name;
}

std::string short_file_labels(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t at = text.find(kAddonRoot); at != std::string_view::npos; at = text.find(kAddonRoot, at + 1)) {
        // "@Interface/AddOns/My/a.lua" becomes "@My/a.lua", but after a '/' the folder is part of
        // a longer path and stays.
        if (at != 0 && !starts_a_name(text[at - 1])) continue;
        out.append(text.substr(copied, at - copied));
        copied = at + kAddonRoot.size();
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace skv::lua
