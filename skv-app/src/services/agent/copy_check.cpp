#include "skv/app/agent/copy_check.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

#include "platform/detached_thread.h"
#include "skv/app/common/line_match.h"
#include "skv/app/common/ui_wake.h"
#include "skv/casc/game_file_cache.h"
#include "skv/core/unicode_text.h"
#include "skv/core/ascii_text.h"
#include "skv/core/files.h"

namespace skv {

namespace {

std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
    std::uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL, v2 = 0x6c7967656e657261ULL,
                  v3 = 0x7465646279746573ULL;
    void round() {
        v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
        v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    }
    void absorb(std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string without_white_space(std::string_view line, std::size_t& chars) {
    std::string out;
    chars = 0;
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t next = unicode::next_char_offset(line, i);
        const std::string_view one = line.substr(i, next - i);
        if (!unicode::trim(one).empty()) {
            out.append(one);
            ++chars;
        }
        i = next;
    }
    return out;
}

// The longest common subsequence table is only built for small middles; a
// larger change counts all its new lines as added, which can only warn more.
constexpr std::size_t kDiffCellLimit = 4'000'000;

// The file's bytes as UTF-8 with broken sequences replaced; empty when it
// cannot be read or is too large to check.
std::string read_lossy_text(const std::filesystem::path& path) {
    auto bytes = read_file_at_most(path, kMaxCheckedFileBytes);
    if (!bytes) return {};
    return unicode::utf8_lossy(*bytes);
}

}  // namespace

struct CopyIndexChannel {
    enum State : int { Building, Sent, SenderGone };
    // The thread writes `index` before it publishes Sent, and never touches
    // it after; the UI thread reads it only once it has seen Sent.
    std::atomic<int> state{Building};
    CopyIndex index;
};

namespace {

// The thread's whole life: it holds the channel and the file cache itself,
// so it may outlive the worker that started it without touching freed data.
void build_copy_index(const std::shared_ptr<CopyIndexChannel>& channel,
                      const std::shared_ptr<const CachedInstallFiles>& files) {
    try {
        // The cache's read lock is held only while the texts are copied out.
        const std::vector<std::pair<std::string, std::string>> entries = files->list_cached_game_files();
        channel->index = index_interface_lines(entries);
        channel->state.store(CopyIndexChannel::Sent, std::memory_order_release);
        wake_ui();
        return;
    } catch (...) {
        // Out of memory while copying or indexing: the build ends without a
        // result and the next poll starts another.
    }
    channel->state.store(CopyIndexChannel::SenderGone, std::memory_order_release);
    wake_ui();
}

}  // namespace

std::uint64_t siphash13(std::string_view bytes) {
    SipState s;
    const std::size_t full = bytes.size() / 8 * 8;
    for (std::size_t i = 0; i < full; i += 8) {
        std::uint64_t m = 0;
        for (int b = 7; b >= 0; --b) m = (m << 8) | static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(b)]);
        s.absorb(m);
    }
    std::uint64_t last = static_cast<std::uint64_t>(bytes.size() & 0xff) << 56;
    for (std::size_t i = full; i < bytes.size(); ++i)
        last |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * (i - full));
    s.absorb(last);
    s.v2 ^= 0xff;
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::vector<std::string> kept_lines(const std::vector<std::string_view>& lines) {
    std::vector<std::string> kept;
    for (const std::string_view line : lines) {
        std::size_t chars = 0;
        std::string text = without_white_space(line, chars);
        if (chars >= 12) kept.push_back(std::move(text));
    }
    return kept;
}

std::uint64_t window_hash(const std::string* four_lines) {
    std::string bytes(8, '\0');
    bytes[0] = 4;
    for (int i = 0; i < 4; ++i) {
        bytes += four_lines[i];
        bytes.push_back('\xFF');
    }
    return siphash13(bytes);
}

CopyIndex index_interface_lines(const std::vector<std::pair<std::string, std::string>>& entries) {
    CopyIndex index;
    for (const auto& [key, text] : entries) {
        const std::string lower = ascii::lowered(key);
        if (lower.size() < 4 || (!lower.ends_with(".lua") && !lower.ends_with(".xml"))) continue;
        const std::vector<std::string> kept = kept_lines(split_lines(text));
        if (kept.size() < 4) continue;
        std::string name = lower;
        std::replace(name.begin(), name.end(), '\\', '/');
        if (name.starts_with("interface/addons/")) name.erase(0, 17);
        const auto number = static_cast<std::uint32_t>(index.files.size());
        index.files.push_back(std::move(name));
        for (std::size_t i = 0; i + 4 <= kept.size(); ++i) index.windows.emplace(window_hash(&kept[i]), number);
    }
    return index;
}

std::vector<std::vector<std::string>> added_line_runs(std::string_view old_text, std::string_view new_text) {
    const std::vector<std::string_view> old_lines = old_text.empty() ? std::vector<std::string_view>{} : split_lines(old_text);
    const std::vector<std::string_view> new_lines = new_text.empty() ? std::vector<std::string_view>{} : split_lines(new_text);
    const std::vector<bool> added = added_lines(old_lines, new_lines, kDiffCellLimit);
    std::vector<std::vector<std::string>> runs;
    std::vector<std::string> run;
    for (std::size_t j = 0; j < new_lines.size(); ++j) {
        if (added[j]) {
            std::string_view line = new_lines[j];
            while (line.ends_with('\r') || line.ends_with('\n')) line.remove_suffix(1);
            run.emplace_back(line);
        } else if (!run.empty()) {
            runs.push_back(std::move(run));
            run.clear();
        }
    }
    if (!run.empty()) runs.push_back(std::move(run));
    return runs;
}

CopiedFrom find_copied_lines(const CopyIndex& index, const std::vector<std::vector<std::string>>& runs) {
    std::map<std::uint32_t, std::uint64_t> totals;
    for (const std::vector<std::string>& run : runs) {
        std::vector<std::string_view> views(run.begin(), run.end());
        const std::vector<std::string> kept = kept_lines(views);
        if (kept.size() < 4) continue;
        std::vector<bool> counted(kept.size(), false);
        for (std::size_t i = 0; i + 4 <= kept.size(); ++i) {
            const auto hit = index.windows.find(window_hash(&kept[i]));
            if (hit == index.windows.end()) continue;
            std::uint64_t fresh = 0;
            for (std::size_t k = i; k < i + 4; ++k)
                if (!counted[k]) {
                    counted[k] = true;
                    ++fresh;
                }
            if (fresh) totals[hit->second] += fresh;
        }
    }
    CopiedFrom copied;
    for (const auto& [file, total] : totals)
        if (file < index.files.size()) copied.emplace_back(index.files[file], total);
    std::sort(copied.begin(), copied.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return copied;
}

std::string copied_lines_warning(const CopiedFrom& copied) {
    if (copied.empty()) return {};
    std::uint64_t total = 0;
    for (const auto& entry : copied) total += entry.second;
    std::string files = copied[0].first;
    if (copied.size() > 1) {
        const std::size_t others = copied.size() - 1;
        files.append(" and ").append(std::to_string(others)).append(others == 1 ? " other file" : " other files");
    }
    std::string text = std::to_string(total);
    text.append(total == 1 ? " added line looks" : " added lines look");
    text.append(" copied from Blizzard's UI code (").append(files).append(
        "). It's Blizzard's code, not yours to ship: check it before you keep it, or ask for a call to Blizzard's own "
        "function instead.");
    return text;
}

bool FileStamp::operator==(const FileStamp& other) const {
    if (kind == Kind::NotComputed || other.kind == Kind::NotComputed || kind != other.kind) return false;
    return kind == Kind::Unreadable || (write_time == other.write_time && size == other.size);
}

FileStamp read_file_stamp(const std::filesystem::path& path) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return FileStamp{FileStamp::Kind::Unreadable};
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return FileStamp{FileStamp::Kind::Unreadable};
    return FileStamp{FileStamp::Kind::Readable, static_cast<std::int64_t>(time.time_since_epoch().count()),
                     static_cast<std::uint64_t>(size)};
}

std::optional<CurrentCopyIndex> current_copy_index(CopyIndexWorker& worker,
                                                   const std::shared_ptr<const CachedInstallFiles>& files) {
    if (!files) {
        worker.index.reset();
        worker.pending.reset();
        return std::nullopt;
    }
    if (worker.pending) {
        switch (worker.pending->state.load(std::memory_order_acquire)) {
            case CopyIndexChannel::Sent:
                worker.index = std::make_shared<const CopyIndex>(std::move(worker.pending->index));
                worker.generation = ++worker.last_generation;
                worker.ready_count = worker.requested_count;
                worker.pending.reset();
                break;
            case CopyIndexChannel::SenderGone:
                worker.pending.reset();
                break;
            default:
                break;
        }
    }
    const std::uint64_t count = files->cached_entry_count();
    if ((!worker.index || worker.ready_count != count) && !worker.pending) {
        auto channel = std::make_shared<CopyIndexChannel>();
        // No thread to be had now: the next call tries again.
        if (platform::start_detached_thread([channel, files] { build_copy_index(channel, files); })) {
            worker.requested_count = count;
            worker.pending = std::move(channel);
        }
    }
    if (!worker.index) return std::nullopt;
    return CurrentCopyIndex{worker.index, worker.generation};
}

const CopiedFrom& find_copied_blizzard_lines(const std::filesystem::path& path,
                                             const std::optional<std::string>& earlier_content, CopyCheckCache& cache,
                                             const CopyIndex& index, std::uint64_t generation) {
    // The stamp is taken before the text, so a change that lands in between
    // leaves a stale stamp and is checked again on the next call.
    const FileStamp stamp = read_file_stamp(path);
    if (cache.stamp == stamp && cache.generation == generation) return cache.copied_from;
    const std::string current = read_lossy_text(path);
    const std::string earlier = earlier_content ? unicode::utf8_lossy(*earlier_content) : std::string();
    cache.copied_from = find_copied_lines(index, added_line_runs(earlier, current));
    cache.stamp = stamp;
    cache.generation = generation;
    return cache.copied_from;
}

}  // namespace skv
