#include "platform/failure_box.h"

#include <gtest/gtest.h>

namespace skv::platform {
namespace {

// The message that ends the program goes into a message box only where
// nothing else can show it: no console and no standard error at all (a
// double-clicked skv-app.exe). A console, a file, a pipe or NUL handed down
// is where its reader looks, and a box there would hold a test run or a
// script until someone closed it.
TEST(FailureBox, OnlyAProgramWithNoConsoleAndNoStandardErrorShowsABox) {
    struct Case {
        bool console_attached;
        ErrorStream error_stream;
        bool box;
    };
    const Case cases[] = {
        {false, ErrorStream::Missing, true},    {false, ErrorStream::HandedDown, false},
        {false, ErrorStream::Console, false},   {true, ErrorStream::Missing, false},
        {true, ErrorStream::HandedDown, false}, {true, ErrorStream::Console, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure_needs_message_box(c.console_attached, c.error_stream), c.box)
            << "console " << c.console_attached << ", standard error " << static_cast<int>(c.error_stream);
    }
}

// The tests run with standard error handed down (ctest's pipe, a file, a
// terminal), so a failing program they start never stops them with a box.
TEST(FailureBox, ATestRunsStandardErrorShowsNoBox) {
    EXPECT_NE(standard_error_stream(), ErrorStream::Missing);
    EXPECT_FALSE(failure_shows_message_box());
}

}  // namespace
}  // namespace skv::platform
