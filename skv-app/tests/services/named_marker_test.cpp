#include "platform/named_marker.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support.h"
#include "test_environment.h"

namespace skv::platform {
namespace {

TEST(NamedMarker, ExistsOnlyWhileAProcessHoldsIt) {
#ifdef _WIN32
    GTEST_SKIP() << "These are the lock files of the POSIX half; Windows' named mutex has a test of its own.";
#endif
    test::TempDir runtime;
    test::set_environment("XDG_RUNTIME_DIR", runtime.path().string());

    EXPECT_FALSE(NamedMarker::exists("SKV.Test.Marker"));
    // A file that a process which ended left behind holds no lock.
    test::write_file(runtime / "SKV.Test.Left.lock", "");
    EXPECT_FALSE(NamedMarker::exists("SKV.Test.Left"));

    ASSERT_TRUE(NamedMarker::create("SKV.Test.Marker"));
    EXPECT_TRUE(NamedMarker::exists("SKV.Test.Marker"));
    // A second holder is no error; looking doesn't take the marker away.
    EXPECT_TRUE(NamedMarker::create("SKV.Test.Marker"));
    EXPECT_TRUE(NamedMarker::exists("SKV.Test.Marker"));

    // Another process sees it too: its exclusive lock is refused (status 1).
    const auto probe = run_child("flock", {"-n", "-x", (runtime / "SKV.Test.Marker.lock").string(), "true"},
                                 std::nullopt);
    ASSERT_EQ(probe.start, ChildOutcome::Start::Started) << probe.start_error;
    EXPECT_EQ(probe.exit_code, 1);
}

TEST(NamedMarker, RefusesNamesThatAreNoFileName) {
#ifdef _WIN32
    GTEST_SKIP() << "These are the lock files of the POSIX half; Windows' named mutex has a test of its own.";
#endif
    test::TempDir runtime;
    test::set_environment("XDG_RUNTIME_DIR", runtime.path().string());
    for (const char* name : {"", ".", "..", "a/b", "../escape"}) {
        EXPECT_FALSE(NamedMarker::create(name)) << name;
        EXPECT_FALSE(NamedMarker::exists(name)) << name;
    }
}

}  // namespace
}  // namespace skv::platform
