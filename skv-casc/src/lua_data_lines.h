#pragma once
// What the install's tables written from files of Lua assignments share
// (the global strings, the global colours): such a file is read line by
// line as data, never run, and its table is written as sparse records.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "skv/casc/db2_writer.h"
#include "skv/core/result.h"

namespace skv {

inline bool is_lua_data_blank(char c) { return c == ' ' || c == '\t'; }

// One entry for each line of `text` that is neither blank nor a comment
// (a byte order mark and CR line ends aside), made by `parse` (a line to a
// Result of an entry or the reason it is none); no two lines may give one
// name (`name_of`), and `given_again(name, first line)` says so. Else the
// number of the line that stopped the read and why.
template <typename Entry, typename Parse, typename NameOf, typename GivenAgain>
Result<std::vector<Entry>, std::pair<std::size_t, std::string>> read_lua_data_lines(std::string_view text, Parse parse,
                                                                                   NameOf name_of,
                                                                                   GivenAgain given_again) {
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::size_t> first_line_of_name;
    std::size_t number = 0;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        while (!line.empty() && is_lua_data_blank(line.front())) line.remove_prefix(1);
        while (!line.empty() && is_lua_data_blank(line.back())) line.remove_suffix(1);
        if (line.empty() || line.starts_with("--")) continue;
        auto entry = parse(line);
        if (!entry) return unexpected(std::pair{number, std::move(entry).error()});
        auto [seen, inserted] = first_line_of_name.emplace(name_of(*entry), number);
        if (!inserted) return unexpected(std::pair{number, given_again(seen->first, seen->second)});
        entries.push_back(std::move(*entry));
    }
    return entries;
}

inline void append_le32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A table of sparse records, each field whole and its texts inline, so no
// field storage is needed; the records take the ids 1, 2, 3 … in order.
inline Bytes write_sparse_db2(std::uint32_t layout_hash, std::size_t field_count, std::vector<Bytes> records) {
    Db2FileSpec spec;
    spec.format = '5';
    spec.flags = 0x1;
    spec.layout_hash = layout_hash;
    spec.fields.resize(field_count);
    Db2SectionSpec section;
    std::uint32_t id = 0;
    for (Bytes& record : records) {
        section.records.push_back(std::move(record));
        section.offset_map_ids.push_back(++id);
    }
    spec.sections.push_back(std::move(section));
    return write_db2(spec);
}

}  // namespace skv
