#pragma once
// The review of an agent's file edits: the diff of a file against its text
// from before the agent's first change, cached with the file's stamp, and
// putting a file back as it was.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/agent/agent.h"
#include "skv/app/agent/copy_check.h"
#include "skv/core/result.h"

namespace skv {

struct DiffLine {
    enum class Kind { Hunk, Context, Added, Removed };
    Kind kind = Kind::Context;
    std::string text;
    // For `Hunk`: the 1-based first lines in the earlier and current texts.
    std::uint64_t old_start = 0;
    std::uint64_t new_start = 0;
    bool operator==(const DiffLine&) const = default;
};

inline constexpr std::size_t kDiffLinesKept = 400;

struct EditDiff {
    std::vector<DiffLine> lines;
    std::uint64_t inserted = 0;
    std::uint64_t deleted = 0;
    // Diff lines past the 400 kept, hunk lines included.
    std::uint64_t omitted = 0;
};

// The diff runs on the window's thread: past this, a large file's diff
// gives up being minimal.
inline constexpr std::chrono::milliseconds kEditDiffTimeLimit{200};

// Hunks of a unified diff with two lines of context; changes more than four
// unchanged lines apart start a new hunk. Both texts are read as UTF-8 with
// invalid sequences replaced, and lines lose their trailing CR and LF. When
// the search for the smallest diff outlasts `time_limit`, the lines between
// the texts' common first and last lines count as all removed and added.
EditDiff diff_texts(std::string_view earlier, std::string_view current,
                    std::chrono::milliseconds time_limit = kEditDiffTimeLimit);

// The diffs of the edits under review, each computed again only when its
// file's stamp changed.
struct EditDiffCache {
    struct Entry {
        FileStamp stamp;
        EditDiff diff;
    };
    std::map<std::filesystem::path, Entry> entries;
};
const EditDiff& diff_agent_edit(const AgentEdit& edit, EditDiffCache& cache);

// The first changed line in the current text, or none when nothing changed.
std::optional<std::uint64_t> first_changed_line(const EditDiff& diff);

}  // namespace skv
