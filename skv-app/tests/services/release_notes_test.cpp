#include "skv/app/update/release_notes.h"

#include <gtest/gtest.h>

#include "skv/app/patch_report/api_doc_failures.h"

namespace skv {
namespace {

UpdateManifest manifest(std::string version, std::vector<std::string> history) {
    UpdateManifest m;
    m.version = std::move(version);
    m.notes = "own";
    for (std::string& v : history) m.history.push_back(ReleaseNotes{v, "", "notes " + v});
    return m;
}

std::vector<std::string> versions(const std::vector<ReleaseNotes>& notes) {
    std::vector<std::string> out;
    for (const auto& n : notes) out.push_back(n.version);
    return out;
}

TEST(ReleaseNotes, PicksTheVersionsAfterTheRunningOneNewestFirst) {
    EXPECT_EQ(versions(release_notes_between(manifest("0.17.0", {"0.16.1", "0.16.0", "0.15.0", "0.14.2"}), "0.15.0")),
              (std::vector<std::string>{"0.17.0", "0.16.1", "0.16.0"}));
    EXPECT_EQ(versions(release_notes_between(manifest("0.17.0", {"v0.16.0", "beta", "0.18.0", "0.16.0"}), "0.15.0")),
              (std::vector<std::string>{"0.17.0", "v0.16.0"}));
    EXPECT_TRUE(release_notes_between(manifest("latest", {"0.16.0"}), "0.15.0").empty());
    std::vector<std::string> many;
    for (int i = 40; i >= 1; --i) many.push_back("1.0." + std::to_string(i));
    EXPECT_EQ(release_notes_between(manifest("2.0.0", many), "0.1.0").size(), 31u);
}

TEST(ReleaseNotes, ListsTheVersionsBetweenTheRunningAndTheOfferedOne) {
    // 0.18.0 lies above the offered version, 0.15.0 is not newer, and the
    // second 0.16.0 repeats one already taken.
    EXPECT_EQ(versions(release_notes_between(
                  manifest("0.17.0", {"0.16.1", "0.16.0", "0.15.1", "0.15.0", "0.16.0", "0.18.0"}), "0.15.0")),
              (std::vector<std::string>{"0.17.0", "0.16.1", "0.16.0", "0.15.1"}));
}

TEST(ApiDocFailures, AppendsOneLinePerFailure) {
    std::vector<std::string> lines = {"earlier"};
    api_doc_failure_lines({{"Blizzard_APIDocumentationGenerated\\Foo.lua", "not found"}}, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"earlier", "Blizzard_APIDocumentationGenerated\\Foo.lua: not found"}));
}

}  // namespace
}  // namespace skv
