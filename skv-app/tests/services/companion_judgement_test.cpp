/*
 * Checks the rules that decide whether an addon copy or a recording fits this app. A version is
 * read from a toc and compared with the carried one by its first two parts, and for a recording
 * the outcome is a reason or nothing. The recording's client is judged separately by product and
 * build, and that judgement then shapes its description.
 */
#include "skv/app/companion/companion_judgement.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace skv {
namespace {

TEST(CompanionJudgement, ReadsTheFirstVersionLine) {
    struct Case {
        const char* toc;
        std::optional<std::string> version;
    };
    // The first well-formed line wins, so 0.16.1 is returned although 9.9.9 follows. Case, spaces
    // around the key and a leading v don't matter. A line without the colon or with a single #
    // doesn't count, while "vV" gives a version that is present but empty.
    const Case cases[] = {
        {"## Title: X\r\n## version : v0.16.1\r\n## Version: 9.9.9\n", "0.16.1"},
        {"## Version 0.16.1\n## Title: X\n", std::nullopt},
        {"   ##Version:0.15.0   \n", "0.15.0"},
        {"## Title: X\n## Notes: y\n", std::nullopt},
        {"## Version: vV\n", ""},
        {"# Version: 1.0.0\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(toc_version(c.toc), c.version) << c.toc;
}

TEST(CompanionJudgement, ReadsInterfaceValues) {
    // Empty entries between commas are dropped and the order is kept.
    EXPECT_EQ(toc_interface_values("## INTERFACE: 120105, ,120107 ,16001\n"),
              (std::vector<std::string>{"120105", "120107", "16001"}));
    EXPECT_TRUE(toc_interface_values("## Title: none\n").empty());
}

TEST(CompanionJudgement, ComparesMinorVersions) {
    // The patch number and a suffix are ignored, but "0.15" lacks its third part and fails. A
    // leading v fails too: callers have to strip it first.
    const std::pair<const char*, bool> cases[] = {
        {"0.15.0", true},        {"0.15.9", true}, {"0.16.0", false},  {"0.14.2", false},
        {"0.15.0-beta.1", true}, {"0.15", false},  {"v0.15.1", false}, {"", false},
    };
    for (const auto& [version, same] : cases) EXPECT_EQ(same_companion_minor_version(version), same) << version;
}

TEST(CompanionJudgement, GivesTheOutOfDateReason) {
    CompanionEnvelope envelope;
    envelope.addon_version = "  v0.15.2 ";
    EXPECT_EQ(check_recording_companion_version(envelope), std::nullopt);
    envelope.addon_version = "0.14.0";
    EXPECT_EQ(check_recording_companion_version(envelope), "written by companion 0.14.0, this SKV is 0.15.0");
    envelope.addon_version = "0.16.0";
    EXPECT_EQ(check_recording_companion_version(envelope), "written by companion 0.16.0, this SKV is 0.15.0");
    envelope.addon_version.reset();
    EXPECT_EQ(check_recording_companion_version(envelope), "no companion version on it");
    // The version fits again here, so the legacy flag outranks a matching version.
    envelope.addon_version = "0.15.0";
    envelope.legacy = true;
    EXPECT_EQ(check_recording_companion_version(envelope), "recorded before the companion's data types");
}

TEST(CompanionJudgement, JudgesAndNamesTheRecordingClient) {
    CompanionClient beta{"12.0.5", "64814", std::nullopt, std::nullopt, "beta"};
    CompanionClient untargeted{"12.0.5", "64814", std::nullopt, std::nullopt, std::nullopt};
    CompanionClient older{"12.0.5", "64000", std::nullopt, std::nullopt, "retail"};

    // The build is equal, yet the product differs and decides. Without a product, as in the next
    // case, the build alone is compared: 12.0.5 and 64814 joined by a dot.
    EXPECT_EQ(judge_recording_client(beta, "12.0.5.64814", "ptr"), ClientMatch::other_client("beta"));
    EXPECT_EQ(judge_recording_client(untargeted, "12.0.5.64814", "retail"), ClientMatch::same());
    EXPECT_EQ(judge_recording_client(older, "12.0.5.64814", "retail"), ClientMatch::other_build());
    EXPECT_EQ(judge_recording_client(std::nullopt, "12.0.5.64814", "retail"), ClientMatch::no_client());

    EXPECT_EQ(describe_recording_client(beta, ClientMatch::other_client("beta")), "Beta 12.0.5.64814");
    EXPECT_EQ(describe_recording_client(older, ClientMatch::other_build()), "12.0.5.64000");
    EXPECT_EQ(describe_recording_client(std::nullopt, ClientMatch::other_client("beta")), "an unknown client");
}

TEST(CompanionJudgement, ReadsTheInstalledToc) {
    testing::TempFolder folder;
    EXPECT_EQ(read_installed_companion_toc(folder.path()), std::nullopt);
    folder.write("Interface/AddOns/SKV_Companion/SKV_Companion.toc", "## Version: 0.15.0\n");
    EXPECT_EQ(read_installed_companion_toc(folder.path()), "## Version: 0.15.0\n");
    // A lone 0xff byte is not valid UTF-8, and such a toc is treated like an absent one.
    folder.write("Interface/AddOns/SKV_Companion/SKV_Companion.toc", "## Version: \xff\n");
    EXPECT_EQ(read_installed_companion_toc(folder.path()), std::nullopt);
}

}  // namespace
}  // namespace skv
