/*
 * Follows an external library from its .pkgmeta declaration to files in the addon:
 * classify_external settles address, kind and version, resolve_external finds the revision,
 * fetch_external fills or reuses a cache entry, and copy_externals_into_addon places the files.
 * Helper parsers and the zip reader are tested on literal input, git against a local bare
 * repository, and Subversion and zip against a local HTTP server. The clock is passed in as a
 * number, so dates in messages can be compared exactly. Tests that fetch twice share one cache
 * folder, and there the order of calls decides between "fetched" and "cache".
 */
#include "skv/app/settings/app_records.h"
#include "skv/app/package/externals.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "ci_skip.h"
#include "http_test_server.h"
#include "skv/app/package/package.h"
#include "skv/app/common/zip_writer.h"
#include "test_support.h"
#include "test_environment.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

// Declares an external at Libs/Foo and classifies it. An argument left at nullopt stands for a key
// the .pkgmeta doesn't set, which is not the same as an empty string.
ExternalRef classify(std::string url, std::optional<std::string> kind = std::nullopt,
                     std::optional<std::string> reference = std::nullopt, std::optional<std::string> type = std::nullopt,
                     std::optional<std::string> sub_path = std::nullopt, std::optional<std::string> slug = std::nullopt) {
    PkgmetaExternal external;
    external.path = "Libs/Foo";
    external.url = std::move(url);
    external.reference_kind = std::move(kind);
    external.reference = std::move(reference);
    external.external_type = std::move(type);
    external.sub_path = std::move(sub_path);
    external.curse_slug = std::move(slug);
    return classify_external(external);
}

using K = ExternalKind::Kind;
using V = VersionRef::Kind;

TEST(ClassifyExternalTest, CleansAndRewritesAddresses) {
    struct Case {
        ExternalRef ref;
        std::string url;
        K kind;
        V version;
        std::string version_text;
        std::optional<std::string> sub_path;
    };
    // Cleaning is minimal: a comment goes with one space before it, and one trailing slash is
    // dropped, so a// becomes a/. A tag inside a Subversion address moves into the version and
    // trunk takes its place: tags/1.2/Sub gives trunk/Sub with tag 1.2. A tree/ part of a GitHub
    // address becomes the sub path, unless a slug is given. The rewritten address wins over a
    // declared type that contradicts it, "latest" means the newest tag for a commit key too, and
    // an empty reference counts as none.
    const Case cases[] = {
        {classify("https://x.org/a  # c"), "https://x.org/a ", K::Git, V::Default, "", std::nullopt},
        {classify("https://x.org/a # c"), "https://x.org/a", K::Git, V::Default, "", std::nullopt},
        {classify("https://x.org/a//"), "https://x.org/a/", K::Git, V::Default, "", std::nullopt},
        {classify("git://git.curseforge.com/wow/mylib/mainline.git"), "https://repos.curseforge.com/wow/mylib", K::Git,
         V::Default, "", std::nullopt},
        {classify("svn://svn.wowace.com/wow/mylib/mainline/trunk"), "https://repos.wowace.com/wow/mylib/trunk", K::Svn,
         V::Default, "", std::nullopt},
        {classify("https://repos.curseforge.com/wow/mylib/tags/1.2/Sub"), "https://repos.curseforge.com/wow/mylib/trunk/Sub",
         K::Svn, V::Tag, "1.2", std::nullopt},
        {classify("https://repos.curseforge.com/wow/mylib/tags/latest"), "https://repos.curseforge.com/wow/mylib/trunk",
         K::Svn, V::Latest, "", std::nullopt},
        {classify("https://repos.curseforge.com/wow/mylib/mainline"), "https://repos.curseforge.com/wow/mylib", K::Git,
         V::Default, "", "mainline"},
        {classify("https://github.com/o/r/tree/main/Lib"), "https://github.com/o/r", K::Git, V::Default, "",
         "tree/main/Lib"},
        {classify("https://github.com/o/r"), "https://github.com/o/r", K::Git, V::Default, "", std::nullopt},
        {classify("https://github.com/o/r/tree/main/Lib/Core", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                  "Lib"),
         "https://github.com/o/r/tree/main/Lib/Core", K::Git, V::Default, "", std::nullopt},
        {classify("https://x.org/lib", std::nullopt, std::nullopt, "ZIP"), "https://x.org/lib", K::Zip, V::Default, "",
         std::nullopt},
        {classify("https://x.org/lib.zip"), "https://x.org/lib.zip", K::Zip, V::Default, "", std::nullopt},
        {classify("git://git.curseforge.com/wow/a/mainline.git", std::nullopt, std::nullopt, "svn"),
         "https://repos.curseforge.com/wow/a", K::Git, V::Default, "", std::nullopt},
        {classify("svn://x.org/a", std::nullopt, std::nullopt, "hg"), "svn://x.org/a", K::Svn, V::Default, "",
         std::nullopt},
        {classify("https://x.org/a", "tag", "latest"), "https://x.org/a", K::Git, V::Latest, "", std::nullopt},
        {classify("https://x.org/a", "commit", "latest"), "https://x.org/a", K::Git, V::Latest, "", std::nullopt},
        {classify("https://x.org/a", "tag", ""), "https://x.org/a", K::Git, V::Default, "", std::nullopt},
        {classify("https://x.org/a", "branch", "dev"), "https://x.org/a", K::Git, V::Branch, "dev", std::nullopt},
        {classify("https://x.org/a", std::nullopt, std::nullopt, std::nullopt, "/Sub/Dir/"), "https://x.org/a", K::Git,
         V::Default, "", "Sub/Dir"},
        {classify("https://x.org/a", std::nullopt, std::nullopt, std::nullopt, "/"), "https://x.org/a", K::Git,
         V::Default, "", std::nullopt},
    };
    // The address is checked first because it labels the later failures.
    for (const Case& c : cases) {
        EXPECT_EQ(c.ref.url, c.url);
        EXPECT_EQ(c.ref.kind.kind, c.kind) << c.url;
        EXPECT_EQ(c.ref.version.kind, c.version) << c.url;
        EXPECT_EQ(c.ref.version.text, c.version_text) << c.url;
        EXPECT_EQ(c.ref.sub_path, c.sub_path) << c.url;
    }
    EXPECT_EQ(classify("https://x.org/a", std::nullopt, std::nullopt, "bzr").kind, (ExternalKind{K::Other, "bzr"}));
    // An empty type is kept as an unknown kind with empty text, whereas an unset type lets the
    // address decide and gives Git here.
    EXPECT_EQ(classify("https://x.org/a", std::nullopt, std::nullopt, "").kind, (ExternalKind{K::Other, ""}));
}

TEST(ExternalsHelpersTest, NaturalOrderLsRemoteAndDecoding) {
    // Runs of digits compare as numbers: 10 beats 9, and 05 equals 5. When one name is the start
    // of the other, as with 2.0 and 2.0-beta, the longer ranks higher.
    EXPECT_GT(compare_natural("rel-1.10", "rel-1.9"), 0);
    EXPECT_EQ(compare_natural("1.05", "1.5"), 0);
    EXPECT_GT(compare_natural("2.0-beta", "2.0"), 0);
    std::vector<LsRemoteRef> refs =
        parse_ls_remote("aaa\trefs/tags/rel-2\nbbb\trefs/tags/rel-2^{}\nno tab here\nccc\tHEAD\n");
    // Four lines go in and three come out, because a line without a tab is skipped.
    ASSERT_EQ(refs.size(), 3u);
    // The ^{} suffix is stripped but duplicates stay, so an annotated tag is listed twice.
    EXPECT_EQ(collect_git_tag_names(refs), (std::vector<std::string>{"rel-2", "rel-2"}));
    // For an annotated tag, git lists the tag object (aaa) and then, with ^{}, the commit it
    // points to (bbb). The commit is the one wanted.
    EXPECT_EQ(find_tag_commit(refs, "rel-2"), "bbb");
    // Incomplete or non-hex escapes such as %zz and %4 pass through as written.
    EXPECT_EQ(percent_decode_lossy("a%20b%2Fc%zz%4"), "a b/c%zz%4");
    EXPECT_EQ(percent_decode_lossy("%C3%A9"), "é");
    // A lone FF byte isn't valid UTF-8, so it is replaced by U+FFFD, whose UTF-8 form is EF BF BD.
    EXPECT_EQ(percent_decode_lossy("%FF"), "\xEF\xBF\xBD");
    // Rules are rebased onto the library's folder: Lib/tests becomes tests. Lib/ itself would
    // become an empty rule and Other/x lies outside the folder, so both are dropped.
    ExternalRules rules = external_pkgmeta_rules("ignore:\n  - Lib/tests\n  - Lib/\n  - Other/x\n  - Lib/a/*\n", "Lib/");
    EXPECT_EQ(rules.ignore, (std::vector<std::string>{"tests", "a/*"}));
    // The origin runs up to the first slash after the host and keeps the port; text without a
    // scheme has none.
    EXPECT_EQ(url_origin("https://h:1/a/b"), "https://h:1");
    EXPECT_EQ(url_origin("https://h"), "https://h");
    EXPECT_EQ(url_origin("nothing"), std::nullopt);
}

TEST(ExternalsHelpersTest, ReadsMultistatusAnswers) {
    // The answer packs several traps into one text: an href escaped twice, a second href nested
    // inside the properties, and a last response that is never closed.
    std::vector<DavEntry> entries = parse_dav_multistatus(
        "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/r/a&amp;amp;b/</D:href>"
        "<D:propstat><D:prop><lp1:version-name>7</lp1:version-name><D:resourcetype><D:collection/></D:resourcetype>"
        "<S:externals>x</S:externals><lp2:baseline-relative-path>trunk</lp2:baseline-relative-path>"
        "<D:href>/ignored</D:href></D:prop></D:propstat></D:response><D:response><D:href>/unclosed</D:href>");
    // The unclosed response is dropped rather than returned half read.
    ASSERT_EQ(entries.size(), 1u);
    // Entities are decoded once, so &amp;amp; gives &amp; and not a bare ampersand. The nested
    // href must not replace the response's own.
    EXPECT_EQ(entries[0].href, "/r/a&amp;b/");
    EXPECT_EQ(entries[0].version_name, "7");
    EXPECT_EQ(entries[0].baseline_relative_path, "trunk");
    EXPECT_TRUE(entries[0].collection);
    EXPECT_TRUE(entries[0].externals);
}

// ---- zip reader -----------------------------------------------------------------

struct RawMember {
    std::string name;
    // A zip method number: 0 is stored, 8 is deflate.
    std::uint16_t method = 0;
    std::string data;  // as stored
    // 0xFFFFFFFE means "use the real length of data". Another value goes into the directory as it
    // is, so a test can claim 1000 bytes for a member that holds one.
    std::uint32_t compressed = 0xFFFFFFFE;
    // Written to the directory unchecked, so by default it says 0 whatever the member holds.
    std::uint32_t uncompressed = 0;
};

// Zip numbers are little-endian, so the low byte goes first. 0x04034B50 written through put32
// becomes 50 4B 03 04, which begins with "PK".
void put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Builds an archive by hand, so that it can hold names, methods and sizes a normal writer wouldn't
// produce. Local headers and data go to out while the matching directory records gather in
// central, which is appended afterwards and followed by the end record. The runs of zero bytes
// fill the fields these tests don't set, checksums among them.
std::string raw_zip(const std::vector<RawMember>& members) {
    std::string out, central;
    for (const RawMember& m : members) {
        std::uint32_t compressed = m.compressed == 0xFFFFFFFE ? static_cast<std::uint32_t>(m.data.size()) : m.compressed;
        // Must be taken before the local header is appended, since the directory record points at
        // the header's first byte.
        std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        put32(out, 0x04034B50);
        // Method and sizes stay zero in the local header; the real or faked values stand in the
        // central directory alone.
        out += std::string(22, '\0');
        put16(out, static_cast<std::uint32_t>(m.name.size()));
        put16(out, 0);
        out += m.name + m.data;
        put32(central, 0x02014B50);
        central += std::string(6, '\0');
        put16(central, m.method);
        central += std::string(8, '\0');
        put32(central, compressed);
        put32(central, m.uncompressed);
        put16(central, static_cast<std::uint32_t>(m.name.size()));
        central += std::string(12, '\0');
        put32(central, offset);
        central += m.name;
    }
    // Where the directory starts, taken before it is appended, because the end record needs this
    // offset.
    std::uint32_t directory = static_cast<std::uint32_t>(out.size());
    out += central;
    put32(out, 0x06054B50);
    out += std::string(6, '\0');
    put16(out, static_cast<std::uint32_t>(members.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, directory);
    put16(out, 0);
    return out;
}

// A raw deflate stream of `size` zero bytes, made without holding them.
std::string deflated_zeros(std::uint64_t size) {
    z_stream stream{};
    // Negative window bits make zlib write a raw stream without its own header and checksum, which
    // is the form a zip member with method 8 holds.
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string zeros(1 << 20, '\0');
    std::string out;
    char buffer[65536];
    for (std::uint64_t done = 0; done < size;) {
        // Feeds the same 1 MiB block again and again; the last piece is whatever remains, so the
        // total is exactly size.
        std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), size - done));
        done += piece;
        stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
        stream.avail_in = static_cast<uInt>(piece);
        // Finishing with an earlier piece would end the stream there, and the later zeros would be
        // lost.
        int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled buffer may mean that more output is waiting, so deflate is called
        // again until it leaves room.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

TEST(ZipReaderTest, RefusesWhatItCannotReadOrWouldEscape) {
    struct Case {
        std::string archive;
        std::string error;
    };
    // Backslashes count as separators, so a\..\..\b is judged and reported as a/../../b. A size of
    // 0xFFFFFFFF is the format's marker for ZIP64, and 1000 runs past the end of the archive. FF
    // FF sets both block type bits, a value that deflate reserves, so inflating fails at once.
    const Case cases[] = {
        {"short", "the archive isn't a zip SKV can read"},
        {raw_zip({{"../evil.lua", 0, "x"}}), "the archive holds ../evil.lua, which would be written outside it"},
        {raw_zip({{"/abs.lua", 0, "x"}}), "the archive holds /abs.lua, which would be written outside it"},
        {raw_zip({{"C:x", 0, "x"}}), "the archive holds C:x, which would be written outside it"},
        {raw_zip({{"a\\..\\..\\b", 0, "x"}}), "the archive holds a/../../b, which would be written outside it"},
        {raw_zip({{"a.lua", 12, "x"}}), "a.lua is compressed with method 12, which SKV doesn't read"},
        {raw_zip({{"a.lua", 0, "x", 0xFFFFFFFF}}), "the archive uses ZIP64, which SKV doesn't read"},
        {raw_zip({{"a.lua", 0, "x", 1000}}), "the archive isn't a zip SKV can read"},
        {raw_zip({{"a.lua", 8, "\xFF\xFF"}}), "a.lua: invalid block type"},
    };
    for (const Case& c : cases) {
        auto members = read_zip_members(c.archive);
        ASSERT_FALSE(members.has_value()) << c.error;
        EXPECT_EQ(members.error(), c.error);
    }
    // The folder entry Dir/ is left out of the result, and a "." component is accepted where ".."
    // is not.
    auto folders = read_zip_members(raw_zip({{"Dir/", 0, ""}, {"Dir/./a.lua", 0, "x"}}));
    ASSERT_TRUE(folders.has_value());
    ASSERT_EQ(folders->size(), 1u);
}

TEST(ZipReaderTest, BoundsInflatedSizePerMemberAndInAll) {
    // The directory claims one byte while the stream inflates to one byte over the cap, so the
    // limit has to count what really comes out and not what is declared.
    auto bomb = read_zip_members(raw_zip({{"bomb.bin", 8, deflated_zeros(kExternalSizeCap + 1), 0xFFFFFFFE, 1}}));
    ASSERT_FALSE(bomb.has_value());
    EXPECT_EQ(bomb.error(), "bomb.bin inflates to more than 256 MB");
    // Each half fits under the cap alone, but two of them pass it, which tests the running total
    // apart from the limit per member.
    std::string half = deflated_zeros(kExternalSizeCap / 2 + 1);
    auto pair = read_zip_members(raw_zip({{"a.bin", 8, half}, {"b.bin", 8, half}}));
    ASSERT_FALSE(pair.has_value());
    EXPECT_EQ(pair.error(), "the archive inflates to more than 256 MB");
}

TEST(ZipReaderTest, ArchiveTopFolderIsTheOneFolderHoldingEveryFile) {
    struct Case {
        std::vector<std::string> names;
        std::optional<std::string> top;
    };
    const Case cases[] = {
        {{"A/x.lua", "A/sub/y.lua"}, "A"},
        {{"A/x.lua", "B/y.lua"}, std::nullopt},
        {{"A/x.lua", "readme.txt"}, std::nullopt},
        // One first component, but one entry is a file at the top.
        {{"A/x.lua", "A"}, std::nullopt},
        {{"A/x.lua"}, "A"},
        {{"x.lua"}, std::nullopt},
        // Only folders: the reader leaves them out, so no file is left.
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(archive_top_folder(c.names), c.top) << ::testing::PrintToString(c.names);
    }
}

// ---- git externals ------------------------------------------------------------------

class GitExternalsTest : public ::testing::Test {
protected:
    // Builds three commits: the first has the annotated tag 1.0, the second the plain tag 1.10 and
    // the branch dev, and the third is an untagged head. LibFoo.lua differs in each, so its
    // content tells which commit was fetched. Tests fetch from the bare clone and keep the working
    // copy for asking git about hashes.
    void SetUp() override {
        SKV_REQUIRE_GIT();
        work_ = root_ / "work";
        fs::create_directories(work_);
        test::git(work_, {"init", "-q"});
        test::write_file(work_ / "LibFoo.lua", "v = \"@project-version@\"\n");
        test::write_file(work_ / ".pkgmeta", "ignore:\n  - tests\n");
        test::write_file(work_ / "tests/t.lua", "x");
        test::write_file(work_ / "Sub/s.lua", "s");
        test::commit_all(work_, "first", "2024-03-01T10:00:00Z");
        // Read now, because the later commits move HEAD.
        first_ = test::git(work_, {"rev-parse", "HEAD"});
        // -a creates a tag object of its own, so resolving 1.0 has to go on to the commit behind
        // it. 1.10 points at its commit directly.
        test::git(work_, {"tag", "-a", "1.0", "-m", "one"}, "2024-03-01T10:00:00Z");
        test::write_file(work_ / "LibFoo.lua", "v = 2\n");
        test::commit_all(work_, "second", "2024-03-02T10:00:00Z");
        test::git(work_, {"tag", "1.10"}, "2024-03-02T10:00:00Z");
        // dev is made before the third commit and stays at the second, the same commit as tag
        // 1.10.
        test::git(work_, {"branch", "dev"});
        test::write_file(work_ / "LibFoo.lua", "v = 3\n");
        test::commit_all(work_, "third", "2024-03-03T10:00:00Z");
        bare_ = root_ / "lib.git";
        test::git(root_.path(), {"clone", "-q", "--bare", work_.string(), bare_.string()});
    }

    // Declares the bare repository as an external at Libs/LibFoo; without arguments it asks for
    // the default branch.
    ExternalRef ref(std::optional<std::string> kind = std::nullopt, std::optional<std::string> reference = std::nullopt,
                    std::optional<std::string> sub_path = std::nullopt) {
        PkgmetaExternal external;
        external.path = "Libs/LibFoo";
        external.url = bare_.string();
        external.reference_kind = std::move(kind);
        external.reference = std::move(reference);
        external.sub_path = std::move(sub_path);
        return classify_external(external);
    }

    // The default time is 2023-11-14 22:13:20 UTC, which is the date the fallback note must show.
    Result<FetchedExternal, std::string> fetch(const ExternalRef& external, std::uint64_t now = 1'700'000'000) {
        return fetch_external(external, cache(), external_request, now);
    }

    // GoogleTest makes a new fixture for each test, so this cache starts empty every time and is
    // shared by the fetches within one test.
    fs::path cache() const { return root_ / "externals"; }

    test::TempDir root_;
    fs::path work_;
    fs::path bare_;
    std::string first_;
};

TEST_F(GitExternalsTest, FetchesEachKindOfReferenceThroughTheCache) {
    // A shallow fetch of one reference brings no tags, so describe falls back
    // to the hash; two references at the same commit share one entry.
    std::string head = test::git(work_, {"rev-parse", "--short=7", "HEAD"});
    struct Case {
        ExternalRef external;
        std::string source;
        std::string version;
        std::string content;
    };
    // The order of rows matters: dev is answered from the cache because "latest" has just fetched
    // the same commit, and its version is 1.10, not the branch name. "latest" picks 1.10 over 1.0
    // by natural order. The nine-digit hash is expected to be fetched although the first row holds
    // that commit, and it is still named 1.0.
    const Case cases[] = {
        {ref("tag", "1.0"), "fetched", "1.0", "v = \"@project-version@\"\n"},
        {ref("tag", "latest"), "fetched", "1.10", "v = 2\n"},
        {ref("branch", "dev"), "cache", "1.10", "v = 2\n"},
        {ref(), "fetched", head, "v = 3\n"},
        {ref("commit", first_.substr(0, 9)), "fetched", "1.0", "v = \"@project-version@\"\n"},
    };
    for (const Case& c : cases) {
        auto fetched = fetch(c.external);
        ASSERT_TRUE(fetched.has_value()) << fetched.error();
        EXPECT_EQ(fetched->source, c.source) << c.version;
        EXPECT_EQ(fetched->version, c.version);
        EXPECT_EQ(test::read_file(fetched->files / "LibFoo.lua"), c.content) << c.version;
        // The library's own git data must not end up among the files that go into an addon.
        EXPECT_FALSE(fs::exists(fetched->files / ".git"));
        // Comes from the .pkgmeta inside the fetched repository.
        EXPECT_EQ(fetched->ignore, std::vector<std::string>{"tests"});
        ASSERT_TRUE(fetched->git.has_value());
        EXPECT_EQ(fetched->git->author, "Dev");
        // Repeating the same reference must hit the cache and lead to the same folder.
        auto again = fetch(c.external);
        ASSERT_TRUE(again.has_value()) << again.error();
        EXPECT_EQ(again->source, "cache") << c.version;
        EXPECT_EQ(again->files, fetched->files);
    }
    auto tag = fetch(ref("tag", "1.0"));
    // Without a sub path, files is the files folder directly inside the entry, so its parent is
    // the folder that holds fetched.json.
    auto entry = read_cache_entry(tag->files.parent_path());
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->tag, "1.0");
    EXPECT_EQ(entry->hash, first_);
    // 2024-03-01 10:00:00 UTC, the date of the first commit. It is kept apart from fetched_at,
    // which is the clock value passed to fetch.
    EXPECT_EQ(entry->timestamp, 1709287200u);
    EXPECT_EQ(entry->fetched_at, 1'700'000'000u);
}

TEST_F(GitExternalsTest, SubPathNamesTheLibraryFolder) {
    auto fetched = fetch(ref("tag", "1.0", "Sub"));
    ASSERT_TRUE(fetched.has_value()) << fetched.error();
    // files already points at Sub, so s.lua is found without the folder's name in front.
    EXPECT_EQ(test::read_file(fetched->files / "s.lua"), "s");
    auto missing = fetch(ref("tag", "1.0", "Nope"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "SKV couldn't fetch the external Libs/LibFoo (" + bare_.string() +
                                   "): the repository has no folder Nope (its `path`)");
    // A sub path that climbs out of the repository has to fail as well.
    EXPECT_FALSE(fetch(ref("tag", "1.0", "../..")).has_value());
}

TEST_F(GitExternalsTest, UsesTheCachedCopyWhenTheRepositoryIsGone) {
    ASSERT_TRUE(fetch(ref("tag", "1.0")).has_value());
    // Moving the repository away makes git fail as it would for an unreachable one, while the
    // cache stays in place.
    fs::rename(bare_, root_ / "moved.git");
    auto fallback = fetch(ref("tag", "1.0"));
    ASSERT_TRUE(fallback.has_value()) << fallback.error();
    EXPECT_EQ(fallback->source, "cache");
    ASSERT_TRUE(fallback->note.has_value());
    // rfind with position 0 finds a match at the very start or nowhere, so this checks a prefix.
    // What git itself says after it varies and is left out of the comparison.
    EXPECT_EQ(fallback->note->rfind("SKV couldn't reach " + bare_.string() + " (git ls-remote: ", 0), 0u) << *fallback->note;
    EXPECT_NE(fallback->note->find("), so it used the copy of Libs/LibFoo it fetched on 2023-11-14 22:13 UTC"),
              std::string::npos)
        << *fallback->note;
    // dev points at a commit that was not fetched in this test, so there is no copy to fall back
    // on and git's failure is reported.
    auto never = fetch(ref("branch", "dev"));
    ASSERT_FALSE(never.has_value());
    EXPECT_NE(never.error().find("git ls-remote: "), std::string::npos);
}

TEST_F(GitExternalsTest, DamagedEntryIsFetchedAgain) {
    auto fetched = fetch(ref("tag", "1.0"));
    ASSERT_TRUE(fetched.has_value());
    fs::path entry = fetched->files.parent_path();
    // Cuts the record off in the middle of the JSON, while the library's files stay where they
    // were.
    test::write_file(entry / "fetched.json", "{\"url\": ");
    auto again = fetch(ref("tag", "1.0"));
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(again->source, "fetched");
    // The new fetch must repair the same entry, not just return files from elsewhere.
    EXPECT_TRUE(read_cache_entry(entry).has_value());
    // A pointer file that names something other than an entry is not followed.
    for (const auto& pointer : fs::directory_iterator(cache() / "refs")) test::write_file(pointer.path(), "../../etc");
    // With the repository gone, the pointers are the remaining way to the stored copy, so the
    // failure below shows that a rewritten pointer is ignored.
    fs::rename(bare_, root_ / "moved.git");
    EXPECT_FALSE(fetch(ref("tag", "1.0")).has_value());
}

TEST_F(GitExternalsTest, ValuesThatLookLikeOptionsNeverReachGit) {
    PkgmetaExternal external;
    external.path = "Libs/X";
    // If git took this address as an option it would run touch, and the file pwned would give that
    // away.
    external.url = "--upload-pack=touch " + (root_ / "pwned").string();
    auto by_url = fetch(classify_external(external));
    ASSERT_FALSE(by_url.has_value());
    EXPECT_NE(by_url.error().find("begins with '-', which git would read as an option"), std::string::npos);
    // The same check for a commit reference: --output would make git create the file.
    auto by_commit = fetch(ref("commit", "--output=" + (root_ / "pwned").string()));
    ASSERT_FALSE(by_commit.has_value());
    EXPECT_FALSE(fs::exists(root_ / "pwned"));
}

TEST_F(GitExternalsTest, ParallelFetchKeepsTheInputOrder) {
    ExternalRef missing = ref();
    // Changed after classification, so this entry keeps its kind and path and fails just because
    // nothing is at the address.
    missing.url = (root_ / "missing.git").string();
    ExternalRef hg = ref();
    hg.kind = ExternalKind{K::Hg, ""};
    // Two good references around a failing one, with an unsupported kind at the end: a failure
    // must neither shift the other results nor stop them.
    auto results = fetch_externals_parallel({ref("tag", "1.0"), missing, ref("branch", "dev"), hg}, cache(),
                                            external_request, 5);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_TRUE(results[0].has_value());
    EXPECT_FALSE(results[1].has_value());
    EXPECT_TRUE(results[2].has_value());
    // Refused because of its kind, although the address holds a working git repository. The
    // message names the folder where the user can place a copy.
    EXPECT_EQ(results[3].error(),
              "SKV couldn't fetch the external Libs/LibFoo (" + bare_.string() +
                  "): it's a Mercurial repository, which SKV doesn't fetch. Put a copy of the library at "
                  "Libs/LibFoo in the addon's folder.");
    EXPECT_TRUE(fetch_externals_parallel({}, cache(), external_request, 5).empty());
}

TEST_F(GitExternalsTest, CopiesFetchedLibrariesIntoTheAddon) {
    auto fetched = fetch(ref("tag", "1.0"));
    ASSERT_TRUE(fetched.has_value());
    test::TempDir addon;
    auto copied = copy_externals_into_addon(addon.path(), {*fetched});
    ASSERT_TRUE(copied.has_value()) << copied.error();
    EXPECT_EQ(*copied, std::vector<std::string>{"Libs/LibFoo"});
    EXPECT_TRUE(fs::exists(addon / "Libs/LibFoo/LibFoo.lua"));
    // The library's own .pkgmeta ignores tests, and that rule is applied during the copy.
    EXPECT_FALSE(fs::exists(addon / "Libs/LibFoo/tests"));
    // The library folder exists now, so a second run copies nothing and returns an empty list,
    // which is not an error.
    EXPECT_TRUE(copy_externals_into_addon(addon.path(), {*fetched})->empty());

    // A folder on the way that is a link out of the addon is not written through.
    test::TempDir linked;
    test::TempDir elsewhere;
    // Libs is now a link to another temporary folder. Following it would write the library outside
    // the addon.
    fs::create_directory_symlink(elsewhere.path(), linked / "Libs");
    auto through = copy_externals_into_addon(linked.path(), {*fetched});
    ASSERT_FALSE(through.has_value());
    EXPECT_EQ(through.error(),
              "SKV couldn't copy Libs/LibFoo: a folder on its way is a link that leads out of the addon's folder");
    // The error alone wouldn't prove that nothing was written before the link was noticed.
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

// ---- Subversion and zip over a local server -------------------------------------------

std::string multistatus(const std::vector<std::string>& responses) {
    // Wraps the pieces made by response() into the body of a WebDAV 207 answer.
    std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\">";
    for (const std::string& response : responses) body += response;
    return body + "</D:multistatus>";
}

// Builds one entry of a listing. An empty version or relative path leaves the property out, as for
// a server that doesn't report it. The href is inserted unescaped, so callers pass it already
// percent-encoded.
std::string response(const std::string& href, bool collection, const std::string& version = "",
                     const std::string& relative = "", bool externals = false) {
    std::string body = "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop>";
    if (!version.empty()) body += "<lp1:version-name>" + version + "</lp1:version-name>";
    if (!relative.empty()) body += "<lp2:baseline-relative-path>" + relative + "</lp2:baseline-relative-path>";
    body += collection ? "<D:resourcetype><D:collection/></D:resourcetype>" : "<D:resourcetype/>";
    if (externals) body += "<S:externals>lib http://x</S:externals>";
    return body + "</D:prop></D:propstat></D:response>";
}

// A machine without git is no reason to try the next address, while a
// repository git couldn't reach is.
TEST_F(GitExternalsTest, TellsMissingGitFromUnreachableRepository) {
    ExternalRef external = classify((root_.path() / "no-repository").string());
    const char* old_path = std::getenv("PATH");
    // Copied into a string because the pointer from getenv may no longer be valid once the
    // variable is changed.
    const std::string saved = old_path ? old_path : "";
    // No bin folder was created under root_, so a search through this PATH finds no git.
    test::set_environment("PATH", (root_.path() / "bin").string());
    auto without_git = resolve_external(external, external_request);
    // Restored before the first assertion: a failing ASSERT returns at once and would leave later
    // tests without git.
    test::set_environment("PATH", saved);
    ASSERT_FALSE(without_git.has_value());
    EXPECT_EQ(without_git.error().reason,
              "it's a git repository, and git isn't installed. Install git (https://git-scm.com/downloads) and "
              "package again.");
    EXPECT_FALSE(without_git.error().out_of_reach);

    // The same external with git back on the PATH, so the difference in the result comes from git
    // alone.
    auto unreachable = resolve_external(external, external_request);
    ASSERT_FALSE(unreachable.has_value());
    EXPECT_EQ(unreachable.error().reason.rfind("git ls-remote: ", 0), 0u) << unreachable.error().reason;
    EXPECT_TRUE(unreachable.error().out_of_reach);
}

TEST(SvnExternalsTest, WalksOneRevisionOverWebDav) {
    test::HttpTestServer server;
    // The first question yields revision 5 and the path trunk. From these the reader forms the
    // !svn/bc/5/trunk address, which names the folder as it was in that revision, so commits made
    // during the walk can't mix into the result.
    server.route("PROPFIND", "/repo/trunk/", {207, multistatus({response("/repo/trunk/", true, "5", "trunk")})});
    const std::string bc = "/repo/!svn/bc/5/trunk";
    // A listing includes the folder itself, which must not be walked again. The "..", /elsewhere
    // and full-address entries lie outside the folder and have to be skipped. The svn:externals
    // property on the folder leads to the note checked below.
    server.route("PROPFIND", bc + "/",
                 {207, multistatus({response(bc + "/", true, "5", "trunk", true), response(bc + "/Lib.lua", false),
                                    response(bc + "/My%20File.lua", false), response(bc + "/Sub/", true),
                                    response(bc + "/..", false), response("/elsewhere/x.lua", false),
                                    response("http://127.0.0.1/full/x.lua", false)})});
    // The first listing names Sub but not what is in it, so each subfolder needs a request of its
    // own.
    server.route("PROPFIND", bc + "/Sub/", {207, multistatus({response(bc + "/Sub/", true), response(bc + "/Sub/a.lua", false)})});
    server.route("GET", bc + "/Lib.lua", {200, "lib"});
    server.route("GET", bc + "/My%20File.lua", {200, "spaced"});
    server.route("GET", bc + "/Sub/a.lua", {200, "a"});
    // No .pkgmeta at the library's root is a normal case and must not fail the fetch.
    server.route("GET", bc + "/.pkgmeta", {404, ""});

    test::TempDir root;
    ExternalRef external = classify_external(PkgmetaExternal{"Libs/Svn", server.base() + "/repo/trunk", std::nullopt,
                                                             std::nullopt, std::string("svn"), std::nullopt,
                                                             std::nullopt});
    auto fetched = fetch_external(external, root / "externals", external_request, 1'700'000'000);
    ASSERT_TRUE(fetched.has_value()) << fetched.error();
    EXPECT_EQ(fetched->version, "r5");
    EXPECT_EQ(fetched->revision, "5");
    EXPECT_EQ(test::read_file(fetched->files / "Lib.lua"), "lib");
    // The name stays encoded in the request (My%20File.lua) and is decoded for the file on disk.
    EXPECT_EQ(test::read_file(fetched->files / "My File.lua"), "spaced");
    EXPECT_EQ(test::read_file(fetched->files / "Sub/a.lua"), "a");
    EXPECT_FALSE(fs::exists(fetched->files / "x.lua"));
    EXPECT_EQ(fetched->note, "Libs/Svn sets svn:externals, which SKV doesn't follow: what they name isn't in the package");
    // The outside entries must not even be requested; checking the written files alone wouldn't
    // show that.
    for (const std::string& request : server.requests()) EXPECT_EQ(request.find("elsewhere"), std::string::npos);
    // Depth 0 asks about the folder itself without its children, which is enough to learn the
    // revision.
    EXPECT_EQ(server.requests().front(), "PROPFIND /repo/trunk/ depth=0");
}

TEST(SvnExternalsTest, LatestTagAndMissingFolders) {
    test::HttpTestServer server;
    // notes.txt is a plain file, so it is no tag even with a higher revision than the tag folders.
    // The newest tag is 1.5.
    server.route("PROPFIND", "/repo/tags/",
                 {207, multistatus({response("/repo/tags/", true, "9"), response("/repo/tags/1.4/", true, "3"),
                                    response("/repo/tags/1.5/", true, "4"), response("/repo/tags/notes.txt", false, "8")})});
    // The address names trunk/Lib/Sub, and choosing tag 1.5 swaps trunk for tags/1.5 while keeping
    // the rest.
    server.route("PROPFIND", "/repo/tags/1.5/Lib/Sub/",
                 {207, multistatus({response("/repo/tags/1.5/Lib/Sub/", true, "4", "tags/1.5/Lib/Sub")})});
    ExternalRef external = classify_external(PkgmetaExternal{"Libs/Svn", server.base() + "/repo/trunk/Lib/Sub",
                                                             std::string("tag"), std::string("latest"),
                                                             std::string("svn"), std::nullopt, std::nullopt});
    auto resolved = resolve_external(external, external_request);
    ASSERT_TRUE(resolved.has_value()) << resolved.error().reason;
    EXPECT_EQ(resolved->tag, "1.5");
    EXPECT_EQ(resolved->revision, "4");
    EXPECT_EQ(resolved->locator, server.base() + "/repo/!svn/bc/4/tags/1.5/Lib/Sub");
    // The .pkgmeta lies at the tag's root, above the library's folder. folder_prefix keeps the
    // part between them, Lib/Sub, so that rules written from the root can be rebased.
    EXPECT_EQ(resolved->pkgmeta_base, server.base() + "/repo/!svn/bc/4/tags/1.5");
    EXPECT_EQ(resolved->folder_prefix, "Lib/Sub");

    ExternalRef missing = external;
    // Without a tag the address stays at trunk/Lib/Sub, for which the server has no route.
    missing.version = VersionRef{V::Default, ""};
    auto not_there = resolve_external(missing, external_request);
    ASSERT_FALSE(not_there.has_value());
    EXPECT_EQ(not_there.error().reason, server.base() + "/repo/trunk/Lib/Sub/ isn't in the repository");
    // The server did answer, so this is not a case for trying another address.
    EXPECT_FALSE(not_there.error().out_of_reach);
    ExternalRef svn_scheme = external;
    // The kind is still Svn, but resolving works over HTTP, so the svn scheme is refused.
    svn_scheme.url = "svn://example.com/repo/trunk";
    EXPECT_FALSE(resolve_external(svn_scheme, external_request).has_value());
}

TEST(ZipExternalsTest, FetchesArchivesAndFallsBackWhenOutOfReach) {
    test::HttpTestServer server;
    // The archive carries a .pkgmeta that ignores Core.lua and a version placeholder inside that
    // file. For a plain zip neither has an effect, as the checks on ignore and Core.lua show.
    std::string archive = write_zip({{"LibZip/LibZip.toc", "## Interface: 1\n"}, {"LibZip/Core.lua", "@project-version@"},
                                     {"LibZip/.pkgmeta", "ignore: Core.lua\n"}},
                                    0).value();
    server.route("GET", "/lib.zip", {200, archive});
    test::TempDir root;
    ExternalRef external = classify_external(
        PkgmetaExternal{"Libs/LibZip", server.base() + "/lib.zip", std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, std::nullopt});
    ASSERT_EQ(external.kind.kind, K::Zip);
    auto fetched = fetch_external(external, root / "externals", external_request, 1'700'000'000);
    ASSERT_TRUE(fetched.has_value()) << fetched.error();
    EXPECT_TRUE(fetched->plain);
    EXPECT_EQ(fetched->version, "zip");
    // A zip address has no revision of its own, so the hash of the archive's bytes takes that
    // place.
    EXPECT_EQ(fetched->revision, sha256_hex(archive));
    EXPECT_TRUE(fetched->ignore.empty());
    // One folder holds every file in the archive, so it is taken as the library's root.
    EXPECT_EQ(fetched->files.filename(), "LibZip");
    EXPECT_EQ(test::read_file(fetched->files / "Core.lua"), "@project-version@");

    // Replaces the route set earlier: the same address now answers with a server error, which
    // counts as out of reach.
    server.route("GET", "/lib.zip", {503, ""});
    auto fallback = fetch_external(external, root / "externals", external_request, 1'700'000'100);
    ASSERT_TRUE(fallback.has_value()) << fallback.error();
    EXPECT_EQ(fallback->source, "cache");
    // The clock has moved on 100 seconds, to 22:15:00, so 22:13 proves that the note shows when
    // the copy was fetched, not the current time.
    EXPECT_EQ(fallback->note, "SKV couldn't reach " + server.base() + "/lib.zip (" + server.base() +
                                  "/lib.zip answered HTTP 503), so it used the copy of Libs/LibZip it fetched on "
                                  "2023-11-14 22:13 UTC");

    // A 404 is a definite answer, not an outage, so the fetch fails although a cached copy still
    // exists.
    server.route("GET", "/lib.zip", {404, ""});
    auto gone = fetch_external(external, root / "externals", external_request, 1'700'000'200);
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error(), "SKV couldn't fetch the external Libs/LibZip (" + server.base() + "/lib.zip): " +
                                server.base() + "/lib.zip isn't there (HTTP 404)");
}

TEST(ZipExternalsTest, FetchesEachDistinctExternalOnce) {
    test::HttpTestServer server;
    server.route("GET", "/lib.zip", {200, write_zip({{"LibZip/Core.lua", "x"}}, 0).value()});
    test::TempDir root;
    const ExternalRef external = classify_external(PkgmetaExternal{"Libs/LibZip", server.base() + "/lib.zip"});
    // With 300 equal references, each place in the result must be filled while the server sees a
    // single request.
    const auto results =
        fetch_externals_parallel(std::vector<ExternalRef>(300, external), root / "externals", external_request, 1);
    ASSERT_EQ(results.size(), 300u);
    for (const FetchOutcome& result : results) {
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(result->path, "Libs/LibZip");
    }
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(ExternalRequestTest, BodiesOverTheCapAreRefusedNotCut) {
    test::HttpTestServer server;
    // One byte over the cap. A body cut at the limit would look like a complete but damaged file,
    // so an error is required instead.
    server.route("GET", "/big", {200, std::string(kExternalSizeCap + 1, 'x')});
    server.route("PROPFIND", "/dav/", {207, "<multistatus/>"});
    auto big = external_request("GET", server.base() + "/big", std::nullopt);
    ASSERT_FALSE(big.has_value());
    EXPECT_EQ(big.error(), "the answer from " + server.base() + "/big is larger than 256 MB");
    // The last argument is sent as the Depth header, which the server's request log repeats below.
    auto dav = external_request("PROPFIND", server.base() + "/dav/", std::string("1"));
    ASSERT_TRUE(dav.has_value()) << dav.error();
    EXPECT_EQ(dav->status, 207);
    EXPECT_EQ(server.requests().back(), "PROPFIND /dav/ depth=1");
    // Other URL schemes are refused, so an address from a .pkgmeta can't read local files.
    auto file = external_request("GET", "file:///etc/hostname", std::nullopt);
    EXPECT_FALSE(file.has_value());
}

TEST(ZipExternalsTest, MissingSubFolderFails) {
    test::HttpTestServer server;
    // top.lua lies beside Dir, so there is no single top folder to enter, and Nope is looked for
    // at the archive's root.
    server.route("GET", "/a.zip", {200, write_zip({{"top.lua", "x"}, {"Dir/a.lua", "y"}}, 0).value()});
    test::TempDir root;
    ExternalRef external = classify_external(PkgmetaExternal{"Libs/A", server.base() + "/a.zip", std::nullopt,
                                                             std::nullopt, std::nullopt, std::string("Nope"),
                                                             std::nullopt});
    auto fetched = fetch_external(external, root / "externals", external_request, 1);
    ASSERT_FALSE(fetched.has_value());
    EXPECT_NE(fetched.error().find("the archive has no folder Nope"), std::string::npos);
    // Nothing half-made stays in the cache.
    for (const auto& entry : fs::directory_iterator(root / "externals"))
        EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos);
}

}  // namespace
}  // namespace skv

namespace skv {
namespace {

TEST(CacheEntryTest, ReadsFetchedJsonLeniently) {
    test::TempDir entry;
    // The entry's subdir is Lib, and a record whose folder is absent is refused, so it has to
    // exist before the read.
    fs::create_directories(entry / "files/Lib");
    // Leaves out subdir, so that each case below can supply its own.
    const std::string required =
        "\"url\": \"u\", \"version\": \"v\", \"revision\": \"r\", \"ignore\": [], \"plain_copy\": [], "
        "\"plain\": false, \"fetched_at\": 5";
    // A null tag reads as unset, and the unknown key extra is ignored.
    test::write_file(entry / "fetched.json", "{" + required + ", \"subdir\": \"Lib\", \"tag\": null, \"extra\": 1}");
    auto read = read_cache_entry(entry.path());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->hash, "");
    EXPECT_EQ(read->timestamp, 0u);
    EXPECT_FALSE(read->tag.has_value());
    EXPECT_EQ(fetched_external_of_entry(*read, "Libs/L", entry.path(), "cache", std::nullopt).files,
              entry / "files/Lib");
    // Four reasons to refuse a record: url given twice, plain missing, a subdir that climbs out of
    // the entry, and a subdir whose folder doesn't exist. A refused record just means a new fetch,
    // so no error text is checked.
    for (const std::string& broken :
         {"{" + required + ", \"subdir\": \"\", \"url\": \"again\"}",
          std::string("{\"url\": \"u\", \"version\": \"v\", \"revision\": \"r\", \"subdir\": \"\", \"ignore\": [], "
                      "\"plain_copy\": [], \"fetched_at\": 5}"),
          "{" + required + ", \"subdir\": \"../../..\"}", "{" + required + ", \"subdir\": \"Missing\"}"}) {
        test::write_file(entry / "fetched.json", broken);
        EXPECT_FALSE(read_cache_entry(entry.path()).has_value()) << broken;
    }
}

TEST(CacheEntryTest, ListsOnlyTheExternalsTheAddonLacks) {
    test::TempDir addon;
    // A library folder already in the addon wins over the declared external, so Libs/Have isn't
    // fetched.
    test::write_file(addon / "Libs/Have/x.lua", "x");
    Pkgmeta meta = read_pkgmeta("externals:\n  Libs/Have: https://a\n  Libs/Need: https://b\n").value();
    std::vector<ExternalRef> refs = externals_to_fetch(addon.path(), meta);
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].path, "Libs/Need");
}

TEST(CacheEntryTest, TargetsOutsideTheAddonAreNeverTakenAsPresentAndAreRefused) {
    test::TempDir root;
    // Exists beside the addon, so a plain check for an existing folder would wrongly skip both
    // externals.
    test::write_file(root / "Outside/x.lua", "x");
    test::write_file(root / "Addon/Addon.toc", "## Title: A\n");
    // Both paths lead to that folder: from Addon, Libs/../../Outside goes up two levels from Libs
    // and lands next to it.
    Pkgmeta meta = read_pkgmeta("externals:\n  ../Outside: https://a\n  Libs/../../Outside: https://b\n").value();
    std::vector<ExternalRef> refs = externals_to_fetch(root / "Addon", meta);
    // Both are kept in the list, so that the fetch can report them instead of dropping them
    // silently.
    ASSERT_EQ(refs.size(), 2u);
    for (const ExternalRef& ref : refs) {
        // The path is judged, not the address, so both must end with the path error.
        auto fetched = fetch_external(ref, root / "cache", ExternalRequest{}, 0);
        ASSERT_FALSE(fetched);
        EXPECT_NE(fetched.error().find("its path can't be empty, absolute or hold '..'"), std::string::npos)
            << fetched.error();
    }
}

}  // namespace
}  // namespace skv
