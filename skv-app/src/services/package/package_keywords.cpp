/*
 * Builds the tables that pair each packaging keyword, such as @project-version@, with its value,
 * or with no value when git can't supply one. project_keywords covers the whole package from a
 * GitState and the build time, while file_keywords asks git about a single file. Both keep a
 * keyword in the table even when its value is unknown, and both write times through the same
 * format functions.
 */
#include "skv/app/package/package_keywords.h"

#include <fmt/format.h>

#include "skv/core/unicode_text.h"
#include "skv/core/ascii_text.h"
#include "skv/core/civil_time.h"

namespace skv {

namespace {

// Turns empty text from git into "no value", so that the table tells an unknown field from a known
// one.
std::optional<std::string> non_empty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// The order is a contract: file_keywords fills its table by index, 0 for the revision up to 6 for
// the timestamp. A keyword moved here needs its index moved there.
constexpr const char* kFileKeywords[] = {"@file-revision@",  "@file-hash@",         "@file-abbreviated-hash@",
                                         "@file-author@",    "@file-date-iso@",     "@file-date-integer@",
                                         "@file-timestamp@"};

}  // namespace

// Fixed widths pad with zeros: 86400 seconds gives "1970-01-02T00:00:00Z".
std::string format_iso_time(std::uint64_t seconds) {
    CivilTime t = civil_time(seconds);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// The same moment as bare digits: 86400 gives "19700102000000". The padding keeps such numbers in
// order of time.
std::string format_integer_time(std::uint64_t seconds) {
    CivilTime t = civil_time(seconds);
    return fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::string format_date(std::uint64_t seconds) {
    CivilTime t = civil_time(seconds);
    return fmt::format("{:04}-{:02}-{:02}", t.year, t.month, t.day);
}

KeywordTable project_keywords(const std::string& version, const std::optional<GitState>& git,
                              std::uint64_t build_time) {
    KeywordTable table;
    table.push_back({"@project-version@", version});
    if (git) {
        table.push_back({"@project-revision@", non_empty(git->revision)});
        table.push_back({"@project-hash@", non_empty(git->hash)});
        table.push_back({"@project-abbreviated-hash@", non_empty(git->abbreviated_hash)});
        table.push_back({"@project-author@", non_empty(git->author)});
        table.push_back({"@project-date-iso@", format_iso_time(git->commit_time)});
        table.push_back({"@project-date-integer@", format_integer_time(git->commit_time)});
        table.push_back({"@project-timestamp@", std::to_string(git->commit_time)});
    } else {
        // Without git the same seven keywords are still listed, each without a value.
        for (const char* keyword : {"@project-revision@", "@project-hash@", "@project-abbreviated-hash@",
                                    "@project-author@", "@project-date-iso@", "@project-date-integer@",
                                    "@project-timestamp@"})
            table.push_back({keyword, std::nullopt});
    }
    table.push_back({"@build-date@", format_date(build_time)});
    table.push_back({"@build-date-iso@", format_iso_time(build_time)});
    table.push_back({"@build-date-integer@", format_integer_time(build_time)});
    table.push_back({"@build-timestamp@", std::to_string(build_time)});
    return table;
}

KeywordTable file_keywords_without_git() {
    KeywordTable table;
    for (const char* keyword : kFileKeywords) table.push_back({keyword, std::nullopt});
    return table;
}

KeywordTable file_keywords(const std::filesystem::path& folder, const std::string& path) {
    // Asks for the last commit that touched the path, as hash, short hash, author and author time
    // parted by tabs. The "--" makes git take what follows as a path, not as a revision or an
    // option. A failed call becomes empty text, which leaves every value unset.
    std::string log = git_output(folder, {"log", "--max-count=1", "--abbrev=7", "--format=%H%x09%h%x09%an%x09%at",
                                          "--", path})
                          .value_or("");
    std::vector<std::string> fields = unicode::split(log, '\t');
    std::optional<std::uint64_t> time;
    if (fields.size() >= 4) time = ascii::parse_u64(fields[3]);
    KeywordTable table = file_keywords_without_git();
    // Relies on split giving at least one field, even for empty text.
    const std::string& hash = fields[0];
    // The file's revision is the number of commits reachable from its last commit, itself
    // included.
    if (!hash.empty()) table[0].value = git_output(folder, {"rev-list", "--count", hash});
    table[1].value = non_empty(hash);
    if (fields.size() >= 2) table[2].value = non_empty(fields[1]);
    if (fields.size() >= 3) table[3].value = non_empty(fields[2]);
    if (time) {
        table[4].value = format_iso_time(*time);
        table[5].value = format_integer_time(*time);
        table[6].value = std::to_string(*time);
    }
    return table;
}

}  // namespace skv
