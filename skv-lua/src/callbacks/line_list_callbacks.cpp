#include "skv/lua/callbacks/line_list_callbacks.h"

#include <lua5.1/lua.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/lua/vm/host_function.h"

namespace skv::lua {

// The XML templates of Blizzard's start-up UI that the stand-in for it
// carries: one sorted line each, by lower-cased name.
extern const std::string_view kCarriedTemplates;
// The start-up UI's other globals, one line each in byte order, by name.
extern const std::string_view kCarriedRows;
// The client's carried surface: its lists one after another, each headed by
// a line "[kind]".
extern const std::string_view kCarriedSurface;

namespace {

// One list's text and its lines in byte order. The text is the bootstrap's
// own, the same in every state of the process, so each list is indexed once
// and kept for the process's life. The lists come sorted, so indexing them
// is one pass over the text (a set of their names cost a start a millisecond
// and a half); a list that isn't sorted is sorted here.
struct CarriedLineSet {
    std::string text;
    std::vector<std::string_view> lines;
};

struct CarriedLineSets {
    std::mutex lock;
    // A deque: the sets stay where they are as more are added.
    std::deque<CarriedLineSet> sets;
};

CarriedLineSets& carried_line_sets() {
    static CarriedLineSets sets;
    return sets;
}

std::string_view string_at(lua_State* L, int index) {
    std::size_t length = 0;
    const char* text = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
    return text == nullptr ? std::string_view{} : std::string_view(text, length);
}

// The bootstrap carries a few lists of a few hundred kilobytes. Every state
// can call the host function, and what it keeps lives outside the Lua memory
// cap for the life of the process: these bound what a script can leave here.
constexpr std::size_t kMaxCarriedSets = 64;
constexpr std::size_t kMaxCarriedBytes = 16u << 20;

// The set of a list's text: an earlier one with the same text, or a new one;
// none when the kept lists are at their limits.
std::optional<std::size_t> line_set_number(std::string_view list) {
    CarriedLineSets& all = carried_line_sets();
    std::lock_guard<std::mutex> guard(all.lock);
    std::size_t kept_bytes = 0;
    for (std::size_t i = 0; i < all.sets.size(); ++i) {
        if (all.sets[i].text == list) return i;
        kept_bytes += all.sets[i].text.size();
    }
    if (all.sets.size() >= kMaxCarriedSets || list.size() > kMaxCarriedBytes - kept_bytes) return std::nullopt;
    CarriedLineSet& set = all.sets.emplace_back();
    set.text.assign(list);
    const std::string_view text = set.text;
    // A line is what lies between two line breaks: "\n" .. name .. "\n"
    // occurs in the text exactly when the name, free of line breaks, is one.
    bool sorted = true;
    std::size_t start = text.find('\n');
    while (start != std::string_view::npos) {
        const std::size_t end = text.find('\n', start + 1);
        if (end == std::string_view::npos) break;
        const std::string_view line = text.substr(start + 1, end - start - 1);
        if (!set.lines.empty() && line < set.lines.back()) sorted = false;
        set.lines.push_back(line);
        start = end;
    }
    if (!sorted) std::sort(set.lines.begin(), set.lines.end());
    return all.sets.size() - 1;
}

bool line_listed(std::size_t number, std::string_view name) {
    CarriedLineSets& all = carried_line_sets();
    std::lock_guard<std::mutex> guard(all.lock);
    if (number >= all.sets.size()) return false;
    const CarriedLineSet& set = all.sets[number];
    if (name.find('\n') == std::string_view::npos) {
        return std::binary_search(set.lines.begin(), set.lines.end(), name);
    }
    // A name that holds a line break spans lines: only the text can answer.
    std::string needle;
    needle.reserve(name.size() + 2);
    needle.append(1, '\n').append(name).append(1, '\n');
    return set.text.find(needle) != std::string::npos;
}

// The line of a text of lines in byte order that starts with the prefix,
// found by a binary search of the text itself: a list whose lines open with
// a name and a tab answers the name's line without an index of it, which
// would cost each process a copy and a split of the list.
std::optional<std::string_view> sorted_line_starting(std::string_view text, std::string_view prefix) {
    if (prefix.empty()) return std::nullopt;
    const std::size_t size = text.size();
    // Where the first line that starts at or after `at` starts.
    const auto line_start = [&](std::size_t at) -> std::size_t {
        if (at == 0) return 0;
        const std::size_t newline = text.find('\n', at - 1);
        return newline == std::string_view::npos ? size : newline + 1;
    };
    const auto line_from = [&](std::size_t start) {
        const std::size_t end = text.find('\n', start);
        return text.substr(start, (end == std::string_view::npos ? size : end) - start);
    };
    std::size_t low = 0, high = size;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const std::size_t start = line_start(middle);
        if (start < size && line_from(start) < prefix) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    const std::size_t start = line_start(low);
    if (start >= size) return std::nullopt;
    const std::string_view line = line_from(start);
    if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
    return line;
}

// The carried surface's lists, found in the program's text once a process:
// each list's lines with a line break before and after them all, so a plain
// search for "\n" .. name finds whole names only, as the lists were searched
// when every Lua state held them as text of its own. The widget types' list is
// also kept lower-cased, as their names match without case.
constexpr std::array<std::string_view, 8> kSurfaceKinds = {"functions", "widgets", "constants", "cvars",
                                                           "events",    "enums",   "consts",    "answers"};
constexpr std::size_t kWidgetsKind = 1;

struct CarriedSurface {
    std::array<std::string_view, kSurfaceKinds.size()> lists;
    std::string lowered_widgets;
};

// The line sets of the carried lists, made at a state's first whole-name
// question of each.
struct CarriedSurfaceSets {
    std::mutex lock;
    std::array<std::optional<std::size_t>, kSurfaceKinds.size()> numbers;
};

CarriedSurfaceSets& carried_surface_sets() {
    static CarriedSurfaceSets sets;
    return sets;
}

CarriedSurface& carried_surface() {
    static CarriedSurface surface = [] {
        CarriedSurface made;
        made.lists.fill("\n");
        // One pass over the headers: a list runs from its header's line
        // break to the line break before the next header.
        const std::string_view text = kCarriedSurface;
        std::size_t header = text.substr(0, 1) == "[" ? 0 : text.find("\n[");
        if (header != std::string_view::npos && header != 0) ++header;
        while (header != std::string_view::npos) {
            const std::size_t start = text.find('\n', header);
            if (start == std::string_view::npos) break;
            std::size_t next = text.find("\n[", start);
            const std::size_t end = next == std::string_view::npos ? text.size() : next + 1;
            const std::string_view name = text.substr(header, start - header);
            for (std::size_t kind = 0; kind < kSurfaceKinds.size(); ++kind) {
                if (name.size() == kSurfaceKinds[kind].size() + 2 &&
                    name.substr(1, name.size() - 2) == kSurfaceKinds[kind]) {
                    made.lists[kind] = text.substr(start, end - start);
                }
            }
            header = next == std::string_view::npos ? next : next + 1;
        }
        const std::string_view widgets = made.lists[kWidgetsKind];
        made.lowered_widgets.assign(widgets);
        std::transform(made.lowered_widgets.begin(), made.lowered_widgets.end(), made.lowered_widgets.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        return made;
    }();
    return surface;
}

std::optional<std::size_t> surface_kind(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING) return std::nullopt;
    const std::string_view name = string_at(L, index);
    for (std::size_t kind = 0; kind < kSurfaceKinds.size(); ++kind) {
        if (kSurfaceKinds[kind] == name) return kind;
    }
    return std::nullopt;
}

std::string unknown_surface_kind(std::string_view function) {
    std::string message(function);
    message += " takes the name of a carried list:";
    for (const std::string_view kind : kSurfaceKinds) message.append(" ").append(kind);
    message += ".";
    return message;
}

// The first line of the carried list that starts with the prefix, as the
// search of its text for "\n" .. prefix found it; the widget types' list is
// searched lower-cased (the prefix given so) and answers its line as written.
std::optional<std::string_view> surface_line_starting(std::size_t kind, std::string_view prefix) {
    // A prefix with a line break would match across lines.
    if (prefix.find('\n') != std::string_view::npos) return std::nullopt;
    CarriedSurface& surface = carried_surface();
    const std::string_view list = surface.lists[kind];
    const std::string_view searched = kind == kWidgetsKind ? std::string_view(surface.lowered_widgets) : list;
    std::string needle;
    needle.reserve(prefix.size() + 1);
    needle.append(1, '\n').append(prefix);
    const std::size_t at = searched.find(needle);
    // The closing line break opens no line.
    if (at == std::string_view::npos || at + 1 >= list.size()) return std::nullopt;
    const std::size_t end = list.find('\n', at + 1);
    return list.substr(at + 1, (end == std::string_view::npos ? list.size() : end) - at - 1);
}

}  // namespace

void register_line_list_callbacks(lua_State* L) {
    register_host_function(L, "__host_line_list", [](lua_State* L) -> HostResult {
        if (lua_type(L, 1) != LUA_TSTRING) return unexpected(std::string("__host_line_list takes the list's text"));
        const std::optional<std::size_t> number = line_set_number(string_at(L, 1));
        if (!number) {
            return unexpected(
                std::string("__host_line_list keeps at most 64 lists of 16 MB in all; this one "
                            "would pass that."));
        }
        lua_pushinteger(L, static_cast<lua_Integer>(*number));
        return 1;
    });
    register_host_function(L, "__host_line_listed", [](lua_State* L) -> HostResult {
        if (lua_type(L, 1) != LUA_TNUMBER || lua_type(L, 2) != LUA_TSTRING) {
            return unexpected(std::string("__host_line_listed takes a list's number and a name"));
        }
        const lua_Integer number = lua_tointeger(L, 1);
        lua_pushboolean(L, number >= 0 && line_listed(static_cast<std::size_t>(number), string_at(L, 2)) ? 1 : 0);
        return 1;
    });
    register_host_function(L, "__host_carried_template", [](lua_State* L) -> HostResult {
        if (lua_type(L, 1) != LUA_TSTRING) {
            return unexpected(std::string("__host_carried_template takes a template's lower-cased name"));
        }
        const std::string_view name = string_at(L, 1);
        // A name with a line break or tab would match across the fields.
        std::optional<std::string_view> line;
        if (name.find_first_of("\t\n") == std::string_view::npos) {
            line = sorted_line_starting(kCarriedTemplates, std::string(name) + '\t');
        }
        if (line) {
            const std::string_view rest = line->substr(name.size() + 1);
            lua_pushlstring(L, rest.data(), rest.size());
        } else {
            lua_pushnil(L);
        }
        return 1;
    });
    register_host_function(L, "__host_carried_row", [](lua_State* L) -> HostResult {
        if (lua_type(L, 1) != LUA_TSTRING) return unexpected(std::string("__host_carried_row takes a global's name"));
        const std::string_view name = string_at(L, 1);
        // A name with a line break or tab would match across the fields.
        std::optional<std::string_view> line;
        if (!name.empty() && name.find_first_of("\t\n") == std::string_view::npos) {
            line = sorted_line_starting(kCarriedRows, std::string(name) + '\t');
        }
        if (line) {
            lua_pushlstring(L, line->data(), line->size());
        } else {
            lua_pushnil(L);
        }
        return 1;
    });
    register_host_function(L, "__host_carried_surface_set", [](lua_State* L) -> HostResult {
        const std::optional<std::size_t> kind = surface_kind(L, 1);
        if (!kind) return unexpected(unknown_surface_kind("__host_carried_surface_set"));
        const std::string_view list = carried_surface().lists[*kind];
        CarriedSurfaceSets& sets = carried_surface_sets();
        std::optional<std::size_t> number;
        {
            std::lock_guard<std::mutex> guard(sets.lock);
            if (!sets.numbers[*kind]) sets.numbers[*kind] = line_set_number(list);
            number = sets.numbers[*kind];
        }
        if (!number) {
            return unexpected(
                std::string("__host_carried_surface_set found no room for the carried list among "
                            "the host's 64 lists of 16 MB in all."));
        }
        lua_pushinteger(L, static_cast<lua_Integer>(*number));
        return 1;
    });
    register_host_function(L, "__host_carried_surface_line", [](lua_State* L) -> HostResult {
        const std::optional<std::size_t> kind = surface_kind(L, 1);
        if (!kind) return unexpected(unknown_surface_kind("__host_carried_surface_line"));
        if (lua_type(L, 2) != LUA_TSTRING) {
            return unexpected(std::string("__host_carried_surface_line takes a list's name and a prefix."));
        }
        const std::optional<std::string_view> line = surface_line_starting(*kind, string_at(L, 2));
        if (line) {
            lua_pushlstring(L, line->data(), line->size());
        } else {
            lua_pushnil(L);
        }
        return 1;
    });
}

}  // namespace skv::lua
