/*
 * Turns two versions of a text into hunks for display, with totals of inserted and deleted lines.
 * Both texts are split into lines, and dtl looks for a minimal set of changes until a deadline;
 * when time runs out, a quick comparison of the common start and end takes over. Both routes give
 * the same kind of step list, which diff_texts groups into hunks and cuts at a fixed length. Steps
 * point into the split lines, so those vectors must outlive them. Diffs of files on disk stay in
 * the caller's cache, by path and file stamp.
 */
#include "skv/app/agent/agent_edit_review.h"

#include <dtl/dtl.hpp>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>

#include "skv/core/unicode_text.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kContextLines = 2;
// Changes separated by more unchanged lines than this make two hunks.
constexpr std::size_t kJoinedGap = 2 * kContextLines;

// A final line feed adds no empty line, so a text with and without one gives the same lines.
// Carriage returns at line ends go too, so a change from CRLF to LF alone shows no difference.
std::vector<std::string> diff_lines_of(std::string_view bytes) {
    const std::string text = unicode::utf8_lossy(bytes);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// One line of the diff before grouping. Both numbers count from 1 and hold the position before
// this step advances it.
struct Step {
    DiffLine::Kind kind;
    const std::string* text;
    std::uint64_t old_line;
    std::uint64_t new_line;
};

std::optional<std::string> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty file sets a failure flag on the string stream, not on this one, so it still comes
    // back as an empty string.
    if (in.bad()) return std::nullopt;
    return bytes.str();
}

// The line library has no time limit of its own, but it compares lines
// through this: past the deadline a comparison ends the search by throwing,
// which stays inside `minimal_diff_steps`.
struct DiffDeadlinePassed {};

// Kept outside the comparator, so that copies of it share one count and the const impl can still
// advance it.
struct DiffDeadline {
    std::chrono::steady_clock::time_point at;
    std::uint64_t comparisons = 0;
};

class DeadlineLineCompare : public dtl::Compare<std::string> {
public:
    DeadlineLineCompare() = default;
    explicit DeadlineLineCompare(DiffDeadline* deadline) : deadline_(deadline) {}
    // The clock is read on comparison 0, 1024, 2048 and so on, so a limit of zero ends the search
    // at the first comparison.
    bool impl(const std::string& a, const std::string& b) const override {
        // Reading the clock costs more than comparing two lines.
        if (deadline_ != nullptr && deadline_->comparisons++ % 1024 == 0 &&
            std::chrono::steady_clock::now() >= deadline_->at) {
            throw DiffDeadlinePassed{};
        }
        return a == b;
    }

private:
    DiffDeadline* deadline_ = nullptr;
};

void add_diff_step(std::vector<Step>& steps, DiffLine::Kind kind, const std::string& text, std::uint64_t& old_line,
                   std::uint64_t& new_line) {
    steps.push_back({kind, &text, old_line, new_line});
    if (kind != DiffLine::Kind::Added) ++old_line;
    if (kind != DiffLine::Kind::Removed) ++new_line;
}

std::optional<std::vector<Step>> minimal_diff_steps(const std::vector<std::string>& before,
                                                    const std::vector<std::string>& after,
                                                    std::chrono::milliseconds time_limit) {
    DiffDeadline deadline{std::chrono::steady_clock::now() + time_limit};
    dtl::Diff<std::string, std::vector<std::string>, DeadlineLineCompare> diff(before, after,
                                                                               DeadlineLineCompare(&deadline));
    diff.onHuge();
    try {
        diff.compose();
    } catch (const DiffDeadlinePassed&) {
        return std::nullopt;
    }
    std::vector<Step> steps;
    std::uint64_t old_line = 1;
    std::uint64_t new_line = 1;
    // dtl counts lines from 1, so its indexes are lowered by one. An added line has its text only
    // in after.
    for (const auto& [text, info] : diff.getSes().getSequence()) {
        DiffLine::Kind kind = DiffLine::Kind::Context;
        if (info.type == dtl::SES_ADD) kind = DiffLine::Kind::Added;
        if (info.type == dtl::SES_DELETE) kind = DiffLine::Kind::Removed;
        // Point at the copy the texts keep, so no line is copied twice.
        const std::string& kept = info.type == dtl::SES_ADD ? after[static_cast<std::size_t>(info.afterIdx - 1)]
                                                             : before[static_cast<std::size_t>(info.beforeIdx - 1)];
        add_diff_step(steps, kind, kept, old_line, new_line);
    }
    return steps;
}

// The common first and last lines, and everything between as replaced.
std::vector<Step> rough_diff_steps(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
    // The tail may not reach into the head: for a, a against a, a, a the head takes two, the tail
    // none, and just the third line counts as added.
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
        ++tail;
    }
    std::vector<Step> steps;
    std::uint64_t old_line = 1;
    std::uint64_t new_line = 1;
    for (std::size_t i = 0; i < head; ++i) add_diff_step(steps, DiffLine::Kind::Context, before[i], old_line, new_line);
    for (std::size_t i = head; i < before.size() - tail; ++i) {
        add_diff_step(steps, DiffLine::Kind::Removed, before[i], old_line, new_line);
    }
    for (std::size_t i = head; i < after.size() - tail; ++i) {
        add_diff_step(steps, DiffLine::Kind::Added, after[i], old_line, new_line);
    }
    for (std::size_t i = before.size() - tail; i < before.size(); ++i) {
        add_diff_step(steps, DiffLine::Kind::Context, before[i], old_line, new_line);
    }
    return steps;
}

}  // namespace

EditDiff diff_texts(std::string_view earlier, std::string_view current, std::chrono::milliseconds time_limit) {
    const std::vector<std::string> before = diff_lines_of(earlier);
    const std::vector<std::string> after = diff_lines_of(current);
    std::optional<std::vector<Step>> minimal = minimal_diff_steps(before, after, time_limit);
    const std::vector<Step> steps = minimal ? std::move(*minimal) : rough_diff_steps(before, after);

    EditDiff result;
    // Past the limit, lines are only counted, hunk headings included, while the inserted and
    // deleted totals still cover the whole diff.
    const auto emit = [&result](DiffLine line) {
        if (result.lines.size() < kDiffLinesKept) result.lines.push_back(std::move(line));
        else ++result.omitted;
    };
    std::size_t at = 0;
    while (at < steps.size()) {
        if (steps[at].kind == DiffLine::Kind::Context) {
            ++at;
            continue;
        }
        // A hunk from this change on, as long as the next change follows
        // within the joined gap.
        std::size_t last_change = at;
        // Changes at steps 3 and 8 have four unchanged lines between them and share a hunk. At 3
        // and 9 there are five, so the first hunk ends with step 5 and the second starts at step
        // 7.
        for (std::size_t next = at + 1; next < steps.size() && next - last_change - 1 <= kJoinedGap; ++next)
            if (steps[next].kind != DiffLine::Kind::Context) last_change = next;
        const std::size_t first = at >= kContextLines ? at - kContextLines : 0;
        const std::size_t end = std::min(steps.size(), last_change + kContextLines + 1);
        emit({DiffLine::Kind::Hunk, {}, steps[first].old_line, steps[first].new_line});
        for (std::size_t i = first; i < end; ++i) {
            if (steps[i].kind == DiffLine::Kind::Added) ++result.inserted;
            if (steps[i].kind == DiffLine::Kind::Removed) ++result.deleted;
            emit({steps[i].kind, *steps[i].text, 0, 0});
        }
        at = end;
    }
    return result;
}

const EditDiff& diff_agent_edit(const AgentEdit& edit, EditDiffCache& cache) {
    // Taken before the file is read, so that a write in between leaves the older stamp in the
    // cache and the next call reads again.
    const FileStamp stamp = read_file_stamp(edit.path);
    EditDiffCache::Entry& entry = cache.entries[edit.path];
    if (entry.stamp == stamp) return entry.diff;
    // A file that can't be read counts as empty, so its original lines show as removed.
    const std::string current = read_bytes(edit.path).value_or(std::string());
    entry.diff = diff_texts(edit.original.value_or(std::string()), current);
    entry.stamp = stamp;
    return entry.diff;
}

std::optional<std::uint64_t> first_changed_line(const EditDiff& diff) {
    std::uint64_t line = 1;
    for (const DiffLine& diff_line : diff.lines) {
        switch (diff_line.kind) {
        case DiffLine::Kind::Hunk: line = diff_line.new_start; break;
        case DiffLine::Kind::Context: ++line; break;
        case DiffLine::Kind::Added:
        case DiffLine::Kind::Removed: return std::max<std::uint64_t>(line, 1);
        }
    }
    return std::nullopt;
}

}  // namespace skv
