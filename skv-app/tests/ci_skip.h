#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

// An end-to-end test whose outside piece (node, an SDK from npm) is missing
// skips on a developer's machine; under CI=true the same gap fails the run,
// so a green CI never hides a test that did not run.
#define SKV_SKIP_OR_FAIL_IN_CI(message)                                              \
    do {                                                                             \
        const char* ci_ = std::getenv("CI");                                         \
        if (ci_ != nullptr && std::string_view(ci_) == "true") FAIL() << (message);  \
        GTEST_SKIP() << (message);                                                   \
    } while (false)
