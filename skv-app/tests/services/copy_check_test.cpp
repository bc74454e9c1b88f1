/*
 * Checks the warning about added lines that match Blizzard's UI code, from the hash up to the text
 * shown. Interface files become an index of line windows, an edit becomes runs of added lines, and
 * matching the two gives files with line counts. A worker builds the index on a thread from what
 * the game file cache has read, and polling it hands out the latest finished index with a
 * generation number. An edit's result is kept for as long as the file's stamp and that generation
 * stay the same.
 */
#include "skv/app/agent/copy_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "skv/casc/game_file_cache.h"
#include "temp_folder.h"

namespace skv {
namespace {

// Reference values of SipHash-1-3 with zero keys, as CPython computes them
// for bytes under PYTHONHASHSEED=0.
TEST(CopyCheck, SipHashMatchesTheReference) {
    // Three bytes fit into the closing block alone; the eleven below fill one eight-byte block and
    // leave three, so both paths of the hash are covered.
    EXPECT_EQ(siphash13("abc"), 13851880170939887858ULL);
    EXPECT_EQ(siphash13("abcdefghijk"), 1450545860578130900ULL);
}

// Eight lines, of which the index keeps six: the two "end" lines are left out. The counts expected
// in the tests below depend on this text.
const std::string kBlizzard =
    "local function UpdateTheFrame(self)\n"
    "    self.texture:SetAtlas(\"frame-atlas\")\n"
    "    self.counter = self.counter + 1\n"
    "    if self.counter > LIMIT_VALUE then\n"
    "        self:HideTheFrameNow()\n"
    "        PlaySound(SOUNDKIT.SOME_SOUND)\n"
    "    end\n"
    "end\n";

// The paths use backslashes and capitals to show that names are normalised. The second file
// repeats the first one's text, and the toc has it too but must not be indexed.
CopyIndex blizzard_index() {
    return index_interface_lines({{"Interface\\AddOns\\Blizzard_Frame\\Frame.lua", kBlizzard},
                                  {"Interface\\AddOns\\Blizzard_Other\\Other.lua", kBlizzard},
                                  {"Interface\\AddOns\\Blizzard_Frame\\Frame.toc", kBlizzard}});
}

TEST(CopyCheck, IndexesInterfaceFilesByWindows) {
    const CopyIndex index = blizzard_index();
    EXPECT_EQ(index.files, (std::vector<std::string>{"blizzard_frame/frame.lua", "blizzard_other/other.lua"}));
    // A window spans four kept lines, so six lines give windows starting at the first, second and
    // third: 6 - 4 + 1 = 3.
    EXPECT_EQ(index.windows.size(), 3u);  // six kept lines; the first file keeps each window
}

TEST(CopyCheck, CopiedLinesAreFoundIgnoringWhiteSpace) {
    const CopyIndex index = blizzard_index();
    // Differs from the source in indentation, inner spaces, a carriage return and a stray "end".
    // That "end" is skipped, so it neither breaks the run of four nor adds to the count.
    const std::string added =
        "local function   UpdateTheFrame(self)\r\n"
        "self.texture:SetAtlas(\"frame-atlas\")\n"
        "end\n"
        "\tself.counter = self.counter + 1\n"
        "if self.counter > LIMIT_VALUE then\n";
    // An empty old text makes each line of the new one an added line.
    const CopiedFrom copied = find_copied_lines(index, added_line_runs("", added));
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0], (std::pair<std::string, std::uint64_t>{"blizzard_frame/frame.lua", 4}));
    EXPECT_EQ(copied_lines_warning(copied),
              "4 added lines look copied from Blizzard's UI code (blizzard_frame/frame.lua). It's Blizzard's code, not "
              "yours to ship: check it before you keep it, or ask for a call to Blizzard's own function instead.");
}

TEST(CopyCheck, UnchangedLineBreaksARunButRemovedLineDoesNot) {
    const CopyIndex index = blizzard_index();
    // The first two lines survive in the edits below and the third one is removed by them.
    const std::string old_text = "-- header comment line\nkeep this unchanged line\nold removed line here\n";
    // Takes the kept lines from index from up to but not including to, so lines(0, 2) gives two of
    // them.
    const auto lines = [](int from, int to) {
        std::string text;
        const std::string all[] = {"local function UpdateTheFrame(self)", "self.texture:SetAtlas(\"frame-atlas\")",
                                   "self.counter = self.counter + 1", "if self.counter > LIMIT_VALUE then",
                                   "self:HideTheFrameNow()", "PlaySound(SOUNDKIT.SOME_SOUND)"};
        for (int i = from; i < to; ++i) text.append(all[i]).append("\n");
        return text;
    };
    // Four copied lines are added, but the unchanged line parts them into two runs of two, and
    // neither fills a window of four.
    const std::string split_by_unchanged = "-- header comment line\n" + lines(0, 2) + "keep this unchanged line\n" + lines(2, 4);
    EXPECT_TRUE(find_copied_lines(index, added_line_runs(old_text, split_by_unchanged)).empty());
    const std::string across_removed = "-- header comment line\nkeep this unchanged line\n" + lines(0, 6);
    const CopiedFrom six = find_copied_lines(index, added_line_runs(old_text, across_removed));
    ASSERT_EQ(six.size(), 1u);
    // Three overlapping windows match, yet each line counts once: 6, not 3 times 4.
    EXPECT_EQ(six[0].second, 6u);
    // Three lines in a row are one short of a window and give no match.
    EXPECT_TRUE(find_copied_lines(index, added_line_runs("", lines(0, 3))).empty());
}

TEST(CopyCheck, WarningNamesTheLargestFileAndCountsTheOthers) {
    EXPECT_EQ(copied_lines_warning({}), "");
    // The total is summed over the files, 5 + 4 = 9, while only the first entry is named. One
    // further file reads "file", two read "files".
    EXPECT_TRUE(copied_lines_warning({{"a.lua", 5}, {"b.lua", 4}}).starts_with("9 added lines look copied from Blizzard's UI code (a.lua and 1 other file)."));
    EXPECT_TRUE(copied_lines_warning({{"a.lua", 5}, {"b.lua", 4}, {"c.lua", 4}}).find("(a.lua and 2 other files)") != std::string::npos);
}

// A storage of a few Blizzard files, read by the file cache on demand.
class FakeStorage final : public GameFileSource {
public:
    std::map<std::string, std::string> files;  // by cache key
    // Mutable because the const read methods lock it as well. The index is built on another
    // thread, so access to the map is guarded.
    mutable std::mutex lock;

    // Stores under the normalised path, and the lookups normalise in the same way, so spelling and
    // slashes need not match between the two.
    void add(std::string_view path, std::string_view text) {
        std::lock_guard guard(lock);
        files[normalize_game_path(path)] = text;
    }
    Result<std::vector<std::uint8_t>, GameFileReadFailure> read_file_by_path(std::string_view path) const override {
        std::lock_guard guard(lock);
        const auto it = files.find(normalize_game_path(path));
        if (it == files.end()) return unexpected(GameFileReadFailure::Undeliverable);
        // Copies the text while the lock is held, so the result doesn't depend on the map
        // afterwards.
        return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
    }
    bool has_file_path(std::string_view path) const override {
        std::lock_guard guard(lock);
        return files.contains(normalize_game_path(path));
    }
};

// The cache is built from storage, so storage has to be declared before it.
struct WorkerFixture {
    std::shared_ptr<FakeStorage> storage = std::make_shared<FakeStorage>();
    std::shared_ptr<CachedInstallFiles> cache = std::make_shared<CachedInstallFiles>(storage, "retail");
    CopyIndexWorker worker;

    // Both files are in the storage but only the first is read through the cache. The index covers
    // what was read, not what the storage could deliver.
    WorkerFixture() {
        storage->add("Interface/AddOns/Blizzard_Frame/Frame.lua", kBlizzard);
        storage->add("Interface/AddOns/Blizzard_Other/Other.lua",
                     "function OtherModule_OnLoad(self)\n    self:RegisterEvent(\"PLAYER_LOGIN\")\n"
                     "    self.someFieldName = CreateFrame(\"Frame\")\n    self.anotherField = {}\nend\n");
        cache->read_game_file("Interface/AddOns/Blizzard_Frame/Frame.lua");
    }

    // Polls as the frame loop does until the index of that generation is current.
    std::optional<CurrentCopyIndex> poll_until_generation(std::uint64_t generation) {
        // Bounds the wait, so a build that never finishes turns into a failed assertion in the
        // test instead of a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            // This one call does both jobs: it starts a build when one is due and picks up a
            // finished one. Without repeated calls no result would ever be taken over.
            std::optional<CurrentCopyIndex> current = current_copy_index(worker, cache);
            if (current && current->generation >= generation) return current;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
    }
};

TEST(CopyIndexWorker, BuildsOnAThreadAndRebuildsWhenTheCacheGrows) {
    WorkerFixture f;
    // The first call can only start the build, so it has nothing to return yet.
    EXPECT_EQ(current_copy_index(f.worker, f.cache), std::nullopt);
    EXPECT_TRUE(f.worker.pending);
    // The requested count goes by the entries in the file cache at the time the build starts: one
    // file read so far, so 1.
    EXPECT_EQ(f.worker.requested_count, 1u);

    const std::optional<CurrentCopyIndex> first = f.poll_until_generation(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->generation, 1u);
    EXPECT_EQ(first->index->files, (std::vector<std::string>{"blizzard_frame/frame.lua"}));
    EXPECT_EQ(f.worker.ready_count, 1u);
    // Nothing read since: the index stays and no build starts.
    const std::optional<CurrentCopyIndex> again = current_copy_index(f.worker, f.cache);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->index, first->index);
    EXPECT_FALSE(f.worker.pending);

    f.cache->read_game_file("Interface/AddOns/Blizzard_Other/Other.lua");
    // The older index serves while the new one is built.
    const std::optional<CurrentCopyIndex> during = current_copy_index(f.worker, f.cache);
    ASSERT_TRUE(during);
    EXPECT_EQ(during->generation, 1u);
    // The rebuild is already under way for two entries while the caller still gets generation 1.
    EXPECT_EQ(f.worker.requested_count, 2u);
    const std::optional<CurrentCopyIndex> second = f.poll_until_generation(2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->generation, 2u);
    EXPECT_EQ(second->index->files.size(), 2u);
    EXPECT_EQ(f.worker.ready_count, 2u);

    // An entry for a file the storage lacks changes the count too.
    f.cache->read_game_file("Interface/AddOns/Blizzard_Gone/Gone.lua");
    const std::optional<CurrentCopyIndex> third = f.poll_until_generation(3);
    ASSERT_TRUE(third);
    // A file the storage lacks sets off a third build but adds nothing to index, so the generation
    // rises while the number of files stays 2.
    EXPECT_EQ(third->index->files.size(), 2u);
}

TEST(CopyIndexWorker, WithoutAFileCacheDropsTheIndexAndKeepsCountingGenerations) {
    WorkerFixture f;
    ASSERT_TRUE(f.poll_until_generation(1));
    // Without a cache the index and any build are dropped, but the last generation stays at 1.
    // Starting again from 1 would let a result kept for the old index pass as one for the new.
    EXPECT_EQ(current_copy_index(f.worker, nullptr), std::nullopt);
    EXPECT_FALSE(f.worker.index);
    EXPECT_FALSE(f.worker.pending);
    EXPECT_EQ(f.worker.last_generation, 1u);

    // A build dropped while it runs gives out no generation.
    EXPECT_EQ(current_copy_index(f.worker, f.cache), std::nullopt);
    EXPECT_TRUE(f.worker.pending);
    EXPECT_EQ(current_copy_index(f.worker, nullptr), std::nullopt);
    EXPECT_FALSE(f.worker.pending);

    const std::optional<CurrentCopyIndex> back = f.poll_until_generation(2);
    ASSERT_TRUE(back);
    // The build dropped in between took no number, so this is 2 and not 3.
    EXPECT_EQ(back->generation, 2u);
    EXPECT_EQ(f.worker.last_generation, 2u);
}

TEST(CopyCheck, FileStampsEqualOnlyOnceComputed) {
    using Kind = FileStamp::Kind;
    // A stamp not computed yet differs even from another such stamp, so an empty result cache
    // can't count as a hit. Two unreadable stamps do match, as that is a computed state.
    EXPECT_NE(FileStamp{}, FileStamp{});
    EXPECT_NE(FileStamp{}, FileStamp{Kind::Unreadable});
    EXPECT_EQ(FileStamp{Kind::Unreadable}, FileStamp{Kind::Unreadable});
    EXPECT_EQ((FileStamp{Kind::Readable, 5, 10}), (FileStamp{Kind::Readable, 5, 10}));
    EXPECT_NE((FileStamp{Kind::Readable, 5, 10}), (FileStamp{Kind::Readable, 5, 11}));
    EXPECT_NE((FileStamp{Kind::Readable, 5, 10}), (FileStamp{Kind::Readable, 6, 10}));
    EXPECT_NE((FileStamp{Kind::Readable, 5, 10}), FileStamp{Kind::Unreadable});

    skv::testing::TempFolder folder;
    EXPECT_EQ(read_file_stamp(folder.path() / "missing.lua").kind, Kind::Unreadable);
    EXPECT_EQ(read_file_stamp(folder.path()).kind, Kind::Unreadable);  // a folder has no size
    // Five characters were written, and the size comes back as 5.
    const FileStamp file = read_file_stamp(folder.write("a.lua", "12345"));
    EXPECT_EQ(file.kind, Kind::Readable);
    EXPECT_EQ(file.size, 5u);
}

TEST(CopyCheck, EditResultIsKeptUntilTheFileOrTheIndexChanges) {
    skv::testing::TempFolder folder;
    const CopyIndex index = blizzard_index();
    // Serves as a probe: a result computed afresh against it is empty, so a non-empty list must
    // have come from the cache.
    const CopyIndex empty_index;
    // A created file with the copied lines, and a byte that is not UTF-8.
    const std::filesystem::path file = folder.write("Core.lua", "-- mine \xFF\n" + kBlizzard);
    CopyCheckCache cache;
    // No earlier text means a created file, so each line counts as added. The line with the odd
    // byte matches nothing and the six kept lines behind it are found.
    ASSERT_EQ(find_copied_blizzard_lines(file, std::nullopt, cache, index, 1),
              (CopiedFrom{{"blizzard_frame/frame.lua", 6}}));
    // Same stamp and generation: the cached list, whatever the index says now.
    EXPECT_EQ(find_copied_blizzard_lines(file, std::nullopt, cache, empty_index, 1).size(), 1u);
    // A new generation computes again.
    EXPECT_TRUE(find_copied_blizzard_lines(file, std::nullopt, cache, empty_index, 2).empty());
    // Generation 2 left an empty list in the cache; generation 3 replaces it.
    EXPECT_EQ(find_copied_blizzard_lines(file, std::nullopt, cache, index, 3).size(), 1u);

    // The same size written again with a new time is a new state.
    folder.write("Core.lua", "-- mine \xFF\n" + std::string(kBlizzard.size(), '\n'));
    // The replacement has exactly as many bytes, so only the time can tell it apart. It is moved
    // on by five seconds because two quick writes may get the same time on a coarse clock.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    EXPECT_TRUE(find_copied_blizzard_lines(file, std::nullopt, cache, index, 3).empty());
}

TEST(CopyCheck, RevertedOrVanishedEditLosesItsWarning) {
    skv::testing::TempFolder folder;
    const CopyIndex index = blizzard_index();
    // The text before the edit. Only what follows it in the file counts as added.
    const std::string earlier = "local addonName = ...\nprint(addonName)\n";
    const std::filesystem::path file = folder.write("Core.lua", earlier + kBlizzard);
    CopyCheckCache cache;
    EXPECT_EQ(find_copied_blizzard_lines(file, earlier, cache, index, 1).size(), 1u);

    folder.write("Core.lua", earlier);
    // The index and generation are as before; the shorter file changes the stamp, which forces a
    // new comparison that finds nothing added.
    EXPECT_TRUE(find_copied_blizzard_lines(file, earlier, cache, index, 1).empty());

    folder.write("Core.lua", earlier + kBlizzard);
    EXPECT_EQ(find_copied_blizzard_lines(file, earlier, cache, index, 1).size(), 1u);
    std::filesystem::remove(file);
    // The file is gone, so the list is emptied and the unreadable stamp replaces the old one. The
    // earlier warning can't come back from the cache.
    EXPECT_TRUE(find_copied_blizzard_lines(file, earlier, cache, index, 1).empty());
    EXPECT_EQ(cache.stamp.kind, FileStamp::Kind::Unreadable);
}

}  // namespace
}  // namespace skv
