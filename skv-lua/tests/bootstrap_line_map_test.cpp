#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "bootstrap_test_support.h"
#include "skv/lua/load/addon_load.h"

namespace skv::lua {
namespace {

using testing::run_lua;

// The bootstrap's folder in the checkout. CTest passes the checkout in
// SKV_SOURCE_DIR; without it the tests run in skv-lua/.
std::filesystem::path bootstrap_folder() {
    if (const char* dir = std::getenv("SKV_SOURCE_DIR"); dir != nullptr && *dir != '\0') {
        return std::filesystem::path(dir) / "skv-lua" / "bootstrap";
    }
    return std::filesystem::current_path() / "bootstrap";
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The manifest's paths in order: a "#" starts a comment, blank lines go.
std::vector<std::string> listed_files() {
    std::vector<std::string> files;
    std::istringstream lines(read_file(bootstrap_folder() / "manifest.txt"));
    for (std::string line; std::getline(lines, line);) {
        line = line.substr(0, line.find('#'));
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        files.push_back(line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
    }
    return files;
}

std::int64_t line_feeds(std::string_view text) { return std::count(text.begin(), text.end(), '\n'); }

// The text of `line` (1 for the first) in `text`.
std::string_view line_of(std::string_view text, std::int64_t line) {
    std::size_t start = 0;
    for (std::int64_t at = 1; at < line; ++at) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
}

TEST(BootstrapLineMap, TheChunkIsTheManifestsFilesJoinedAndEachLineMapsToItsFile) {
    const std::vector<std::string> files = listed_files();
    ASSERT_GT(files.size(), 10u);
    std::string joined;
    std::int64_t start = 1;
    for (const std::string& file : files) {
        const std::string text = read_file(bootstrap_folder() / file);
        ASSERT_FALSE(text.empty()) << file;
        const std::int64_t last = line_feeds(text) + 1;
        for (const std::int64_t line : {std::int64_t{1}, last / 2 + 1, last}) {
            EXPECT_EQ(bootstrap_place(start + line - 1), (BootstrapPlace{file, line})) << file << ':' << line;
        }
        joined += text;
        joined += '\n';
        start += last;
    }
    // Compared whole, not printed: the chunk is over a megabyte.
    EXPECT_TRUE(joined == bootstrap_source()) << "the chunk is not the manifest's files joined in its order";
}

TEST(BootstrapLineMap, ALineOutsideTheChunkMapsToNothing) {
    const std::int64_t last = line_feeds(bootstrap_source());
    for (const std::int64_t line : {std::int64_t{-1}, std::int64_t{0}, last + 1, last + 1000}) {
        EXPECT_EQ(bootstrap_place(line), std::nullopt) << line;
    }
    ASSERT_TRUE(bootstrap_place(last).has_value());
    EXPECT_EQ(bootstrap_place(last)->file, listed_files().back());
}

// Checks that every frame in the bootstrap's chunk names the file and line
// whose text is the chunk's line, and that an addon's frames name none.
void expect_bootstrap_places(const std::vector<CapturedFrame>& frames) {
    std::size_t mapped = 0;
    for (const CapturedFrame& frame : frames) {
        if (frame.source != "[string \"SKV_Bootstrap.lua\"]") {
            EXPECT_EQ(frame.bootstrap_place, "") << frame.source;
            continue;
        }
        ++mapped;
        const std::size_t colon = frame.bootstrap_place.rfind(':');
        ASSERT_NE(colon, std::string::npos) << frame.line;
        const std::string file = frame.bootstrap_place.substr(0, colon);
        const std::int64_t line = std::stoll(frame.bootstrap_place.substr(colon + 1));
        EXPECT_EQ(line_of(read_file(bootstrap_folder() / file), line), line_of(bootstrap_source(), frame.line))
            << frame.bootstrap_place;
    }
    EXPECT_GT(mapped, 0u);
}

// An error's captured stack names, beside each line of the bootstrap's
// chunk, the file and line it comes from: both the stack a handler's error
// captures and the one an addon file's load error leaves.
TEST(BootstrapLineMap, AnErrorsFramesInTheBootstrapNameTheirFileAndLine) {
    World world{std::string(bootstrap_source())};
    auto context = begin_addon_load(world, "MyAddon");
    ASSERT_TRUE(context);
    run_addon_lua_file(world, *context, "MyAddon/core.lua", R"(
local f = CreateFrame("Frame")
f:RegisterEvent("BAG_UPDATE")
f:SetScript("OnEvent", function() local missing = nil; return missing.field end))");
    run_addon_lua_file(world, *context, "MyAddon/load.lua", R"(CreateFrame("Frame"):CreateTexture():SetTexCoord("x"))");
    finish_addon_load(world, std::move(*context));
    {
        SCOPED_TRACE("a load error");
        expect_bootstrap_places(world.last_crash().frames);
    }
    run_lua(world, "C_SKV.FireEvent('BAG_UPDATE')");
    std::shared_ptr<const std::vector<CapturedFrame>> frames;
    for (auto& record : world.take_pending_log_records()) {
        if (std::holds_alternative<DevLogCategory::LuaError>(record.category.value)) frames = record.frames;
    }
    ASSERT_TRUE(frames);
    SCOPED_TRACE("a handler's error");
    expect_bootstrap_places(*frames);
}

}  // namespace
}  // namespace skv::lua
