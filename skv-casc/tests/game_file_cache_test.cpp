/*
 * Runs CachedInstallFiles on top of an in-memory storage that logs its calls, so a test can check
 * both an answer and whether the storage was asked for it. A read goes from the cache to the
 * storage, and its outcome, text or a lasting miss, is kept under the normalised path, while a
 * transient failure is not kept. The order of calls matters within a test, because
 * take_file_cache_if_dirty also clears the change mark that it reports. Further tests cover path
 * resolving, concurrent readers and the size of a cache folder on disk.
 */
#include "skv/casc/game_file_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

#include "install_test_folder.h"

namespace skv {
namespace {

// An in-memory storage that matches paths as the real one does (any letter
// case, either slash) and counts its reads.
class FakeStorage final : public GameFileSource {
public:
    std::map<std::string, std::string> files;  // by normalised path
    // A path listed here fails even when files holds it. Keys must be given in normalised form,
    // because the read looks them up that way and no helper converts them.
    std::map<std::string, GameFileReadFailure> failures;
    // Guards both logs and the lookups when several threads read through one cache. add does not
    // take it, so the files have to be in place before any thread starts.
    mutable std::mutex lock;
    // Holds the spelling that the cache passed on, untouched, which lets a test tell a caller's
    // path from a cache key. It is mutable because the interface's read is const.
    mutable std::vector<std::string> reads;
    mutable std::vector<std::string> lookups;

    // Normalising on entry lets a test add a file under one spelling and read it under another.
    // Adding the same path again replaces the bytes.
    void add(std::string_view path, std::string_view bytes) { files[normalize_game_path(path)] = bytes; }

    Result<std::vector<std::uint8_t>, GameFileReadFailure> read_file_by_path(std::string_view path) const override {
        std::lock_guard guard(lock);
        reads.emplace_back(path);
        const std::string key = normalize_game_path(path);
        if (auto failure = failures.find(key); failure != failures.end()) return unexpected(failure->second);
        auto it = files.find(key);
        if (it == files.end()) {
            // An unknown path gives the kind of failure that the cache is expected to remember,
            // unlike Transient.
            return unexpected(GameFileReadFailure::Undeliverable);
        }
        return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
    }

    // Looks at files alone, so a path with an entry in failures still counts as present.
    bool has_file_path(std::string_view path) const override {
        std::lock_guard guard(lock);
        lookups.emplace_back(path);
        return files.contains(normalize_game_path(path));
    }
};

// The storage is declared before the cache because members are initialised in that order and the
// cache is built from it. The test uses its own pointer to add files and to read the logs while
// the cache is in use.
struct CacheFixture {
    std::shared_ptr<FakeStorage> storage = std::make_shared<FakeStorage>();
    CachedInstallFiles cache{storage, "retail"};
};

TEST(GameFileCache, NormalisesOnlySlashesAndAsciiCase) {
    EXPECT_EQ(normalize_game_path("Interface/AddOns/Blizzard_X/A.lua"), "interface\\addons\\blizzard_x\\a.lua");
    // Blanks, the doubled slash and the "." part all survive, and the capital Ä keeps its case
    // because it is not ASCII: only the "DDONS" after it is lowered.
    EXPECT_EQ(normalize_game_path(" Interface//ÄDDONS\\.\\x "), " interface\\\\Äddons\\.\\x ");
}

TEST(GameFileCache, ReadsEachPathFromStorageOnceWhateverItsSpelling) {
    CacheFixture f;
    f.storage->add("Interface/FrameXML/Foo.lua", "print(1)");
    EXPECT_EQ(f.cache.read_game_file("Interface/FrameXML/Foo.lua"), "print(1)");
    // Both spellings normalise to interface\framexml\foo.lua, so the second read is answered by
    // the entry that the first one made.
    EXPECT_EQ(f.cache.read_game_file("INTERFACE\\framexml\\foo.lua"), "print(1)");
    // The storage gets the caller's spelling, not the cache key.
    EXPECT_EQ(f.storage->reads, std::vector<std::string>{"Interface/FrameXML/Foo.lua"});
}

TEST(GameFileCache, RemembersFilesTheStorageCannotDeliver) {
    CacheFixture f;
    EXPECT_EQ(f.cache.read_game_file("Interface/Missing.lua"), std::nullopt);
    // A miss counts as a change of the cache as much as a file does.
    EXPECT_TRUE(f.cache.take_file_cache_if_dirty().has_value());
    EXPECT_EQ(f.cache.read_game_file("interface/missing.lua"), std::nullopt);
    EXPECT_EQ(f.storage->reads.size(), 1u);

    // A missing-file entry answers exists without asking the manifest, and
    // stays out of the listing.
    f.storage->add("Interface/Missing.lua", "now present");
    // False even though the storage has the file by now: the remembered miss decides while its
    // entry stands.
    EXPECT_FALSE(f.cache.game_file_exists("Interface/Missing.lua"));
    EXPECT_TRUE(f.storage->lookups.empty());
    EXPECT_TRUE(f.cache.list_cached_game_files().empty());
}

TEST(GameFileCache, DoesNotRememberTransientReadFailures) {
    CacheFixture f;
    f.storage->add("Interface/FrameXML/Busy.lua", "ok");
    f.storage->failures[normalize_game_path("Interface/FrameXML/Busy.lua")] = GameFileReadFailure::Transient;
    EXPECT_EQ(f.cache.read_game_file("Interface/FrameXML/Busy.lua"), std::nullopt);
    // No entry was made for the busy file. Had the failure been stored as a miss, this would be a
    // map with one entry.
    EXPECT_EQ(f.cache.take_file_cache_if_dirty(), std::nullopt);

    f.storage->failures.clear();
    // With nothing remembered, the same path goes to the storage again, which makes the second
    // logged read.
    EXPECT_EQ(f.cache.read_game_file("Interface/FrameXML/Busy.lua"), "ok");
    EXPECT_EQ(f.storage->reads.size(), 2u);
}

TEST(GameFileCache, StoresFilesAsTextWithoutLeadingByteOrderMarks) {
    struct Case { const char* name; std::string bytes; std::string text; };
    // Bytes that are not valid UTF-8 become U+FFFD, written EF BF BD. The cut-off pair E2 82 is
    // the start of a valid sequence and gives one such mark, but in ED A0 80 the A0 may not follow
    // ED, so each of the three bytes gives its own. Byte-order marks are removed only at the
    // start, however many stand there.
    const Case cases[] = {
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBFlocal x", "local x"},
        {"mark inside the text is kept", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
        {"invalid byte", "a\xFFz", "a\xEF\xBF\xBDz"},
        {"truncated sequence at the end", "ab\xE2\x82", "ab\xEF\xBF\xBD"},
        {"surrogate encoded", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"empty file", "", ""},
    };
    for (const Case& c : cases) {
        // Each case needs a new cache: all use the path f.lua, and the text cached for the first
        // case would answer the rest.
        CacheFixture f;
        f.storage->add("f.lua", c.bytes);
        EXPECT_EQ(f.cache.read_game_file("f.lua"), c.text) << c.name;
    }
}

TEST(GameFileCache, ExistsAsksTheManifestForUncachedPathsAndCachesNothing) {
    CacheFixture f;
    f.storage->add("Interface/AddOns/X/a.lua", "x");
    EXPECT_TRUE(f.cache.game_file_exists("Interface/AddOns/X/./a.lua"));
    EXPECT_FALSE(f.cache.game_file_exists("Interface/AddOns/X/b.lua"));
    // The path is resolved before the storage is asked, so "./" is gone and the slashes are
    // turned, but the letter case stays as the caller wrote it.
    EXPECT_EQ(f.storage->lookups, (std::vector<std::string>{"Interface\\AddOns\\X\\a.lua", "Interface\\AddOns\\X\\b.lua"}));
    EXPECT_TRUE(f.storage->reads.empty());
    EXPECT_EQ(f.cache.take_file_cache_if_dirty(), std::nullopt);

    EXPECT_EQ(f.cache.read_game_file("Interface/AddOns/X/a.lua"), "x");
    // The doubled slash and the capitals lead to the entry that the read just made, so the count
    // of lookups stays at two.
    EXPECT_TRUE(f.cache.game_file_exists("INTERFACE//ADDONS/X/A.LUA"));
    EXPECT_EQ(f.storage->lookups.size(), 2u);
}

TEST(GameFileCache, HandsOverTheMapOnlyAfterAChange) {
    CacheFixture f;
    f.storage->add("a.lua", "A");
    EXPECT_EQ(f.cache.take_file_cache_if_dirty(), std::nullopt);
    f.cache.read_game_file("a.lua");
    f.cache.read_game_file("b.lua");
    // b.lua was never added to the storage, so it appears as a key without text beside the text of
    // a.lua.
    const GameFileMap expected = {{"a.lua", "A"}, {"b.lua", std::nullopt}};
    EXPECT_EQ(f.cache.take_file_cache_if_dirty(), expected);
    // Taking the map clears the change mark but keeps the entries, which is why A.LUA below is
    // still a hit.
    EXPECT_EQ(f.cache.take_file_cache_if_dirty(), std::nullopt);
    f.cache.read_game_file("A.LUA");  // a hit changes nothing
    EXPECT_EQ(f.cache.take_file_cache_if_dirty(), std::nullopt);
}

TEST(GameFileCache, StartsFromRestoredEntriesWithoutReadingTheStorage) {
    auto storage = std::make_shared<FakeStorage>();
    // The restored keys are in normalised form, the form that a request for "Interface/A.lua" is
    // turned into before the lookup.
    CachedInstallFiles cache(storage, "beta", {{"interface\\a.lua", "restored"}, {"interface\\gone.lua", std::nullopt}});
    EXPECT_EQ(cache.read_game_file("Interface/A.lua"), "restored");
    EXPECT_EQ(cache.read_game_file("Interface/Gone.lua"), std::nullopt);
    EXPECT_TRUE(storage->reads.empty());
    // Restoring is not a change, so entries that were just loaded are not handed out again.
    EXPECT_EQ(cache.take_file_cache_if_dirty(), std::nullopt);
    EXPECT_EQ(cache.list_cached_game_files(),
              (std::vector<std::pair<std::string, std::string>>{{"interface\\a.lua", "restored"}}));
    // Entries of missing files count too: the count tells whether anything was read since.
    EXPECT_EQ(cache.cached_entry_count(), 2u);
}

// The key alone decides both answers, and its letter case counts: "forever" selects its own game
// type, while "Forever" is treated as mainline and not as a test client.
TEST(GameFileCache, FileSourceFlagsFollowTheClientKey) {
    struct Case { const char* key; GameType game; bool beta_or_ptr; };
    constexpr GameType kMainline = GameType::Mainline;
    for (const Case& c : {Case{"retail", kMainline, false}, Case{"forever", GameType::Forever, false},
                          Case{"ptr", kMainline, true}, Case{"xptr", kMainline, true}, Case{"beta", kMainline, true},
                          Case{"Forever", kMainline, false}}) {
        CachedInstallFiles cache(std::make_shared<FakeStorage>(), c.key);
        EXPECT_EQ(cache.game_type(), c.game) << c.key;
        EXPECT_EQ(cache.beta_or_ptr_client(), c.beta_or_ptr) << c.key;
    }
    EXPECT_EQ(CachedInstallFiles::debug_description(), "CachedInstallFiles");
}

TEST(GameFileCache, FileSourceResolvesAndReadsGamePathsWithoutDisk) {
    struct Case { const char* base; const char* relative; const char* resolved; };
    // The base Interface\AddOns\X has three parts, so five ".." remove those three, the other two
    // are dropped, and d.lua is left. In "/C:/e.lua" neither the leading slash nor the drive
    // letter starts a new root: "C:" is joined on like any folder name.
    for (const Case& c : {
             Case{"Interface\\AddOns\\X", "a.lua", "Interface\\AddOns\\X\\a.lua"},
             Case{"Interface\\AddOns\\X", "Libs/./Lib//b.xml", "Interface\\AddOns\\X\\Libs\\Lib\\b.xml"},
             Case{"Interface\\AddOns\\X", "..\\Y\\c.lua", "Interface\\AddOns\\Y\\c.lua"},
             // Game paths have nothing above the top: the surplus ".." is dropped.
             Case{"Interface\\AddOns\\X", "..\\..\\..\\..\\..\\d.lua", "d.lua"},
             Case{"Interface/AddOns/X", "/C:/e.lua", "Interface\\AddOns\\X\\C:\\e.lua"},
         }) {
        EXPECT_EQ(CachedInstallFiles::resolve_path(c.base, c.relative), c.resolved) << c.relative;
    }

    CacheFixture f;
    f.storage->add("Interface/AddOns/X/a.lua", "x");
    EXPECT_EQ(f.cache.read_text("Interface\\AddOns\\X\\.\\a.lua"), "x");
    // The key has no "." part although normalize_game_path would keep it, so read_text resolves
    // the path before it forms the key.
    EXPECT_EQ(f.cache.take_file_cache_if_dirty(), (GameFileMap{{"interface\\addons\\x\\a.lua", "x"}}));
    EXPECT_TRUE(f.cache.exists("Interface\\AddOns\\X\\a.lua"));
}

TEST(GameFileCache, ManyThreadsReadingTheSameFilesAgree) {
    CacheFixture f;
    // Built by appending: g++ 12 warns falsely about literal + std::string here.
    const auto text_of = [](int i) { std::string text = "text "; return text.append(std::to_string(i)); };
    for (int i = 0; i < 50; ++i) f.storage->add(std::string(1, 'f').append(std::to_string(i)), text_of(i));
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop changes it while the thread runs. The rest is captured by
        // reference, which holds because all threads are joined before these locals end.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // Only f0 to f49 exist, so numbers 50 to 59 make the threads compete over misses
                // as well.
                for (int i = 0; i < 60; ++i) {
                    // Odd threads ask for "F7" where even ones ask for "f7", so two spellings meet
                    // at one entry.
                    const std::string path = std::string(1, t % 2 ? 'F' : 'f').append(std::to_string(i));
                    const auto text = f.cache.read_game_file(path);
                    const auto expected = i < 50 ? std::optional<std::string>(text_of(i)) : std::nullopt;
                    if (text != expected) ++wrong;
                    if (f.cache.game_file_exists(path) != (i < 50)) ++wrong;
                }
                // The results are not used: these calls are here to run at the same time as the
                // reads of other threads.
                f.cache.list_cached_game_files();
                f.cache.take_file_cache_if_dirty();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // The ten remembered misses are not listed, which leaves the 50 files.
    EXPECT_EQ(f.cache.list_cached_game_files().size(), 50u);
}

TEST(GameFileCache, CacheFolderSizeCountsPlainFilesDirectlyInside) {
    testing::InstallTestFolder tmp;
    // The sizes differ so that a wrong total shows its cause: the right one is 10 + 20 = 30, and
    // counting the subfolder or following the link would add 40 each.
    tmp.file("game_cache/retail/mount.bin", std::string(10, 'm'));
    tmp.file("game_cache/retail/files.bin", std::string(20, 'f'));
    tmp.file("game_cache/retail/sub/deep.bin", std::string(40, 'd'));
    // A link to a file counts no more than the folder does. Windows makes
    // symbolic links only with a privilege (and Wine not at all); without
    // one the plain files are still counted below.
    std::error_code link_error;
    std::filesystem::create_symlink(tmp.root() / "game_cache/retail/sub/deep.bin", tmp.root() / "game_cache/retail/link",
                                    link_error);
#ifndef _WIN32
    ASSERT_FALSE(link_error) << link_error.message();
#endif
    tmp.file("game_cache/secret.bin", std::string(99, 's'));
    const std::filesystem::path folder = tmp.root() / "game_cache";

    EXPECT_EQ(cache_folder_size(folder, "retail"), 30u);
    EXPECT_EQ(cache_folder_size(folder, "ptr"), 0u);
    // A name must stay directly inside the folder.
    for (const char* name : {"", ".", "..", "retail/sub", "../game_cache/retail", "C:retail"}) {
        // The folder passed here is retail itself. If these names were followed, "" and "." would
        // count its 30 bytes and ".." the 99 bytes of secret.bin one level up.
        EXPECT_EQ(cache_folder_size(folder / "retail", name), 0u) << name;
    }
}

}  // namespace
}  // namespace skv
