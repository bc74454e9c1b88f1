#include "skv/app/common/ui_wake.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace skv {
namespace {

TEST(UiWake, WakesTheInstalledWakeAndPutsTheEarlierOneBack) {
    // Workers left by other tests may wake too; only this thread's wakes count.
    const std::thread::id here = std::this_thread::get_id();
    std::string woken;
    const auto note = [&](const char* name) {
        return [&woken, &here, name] {
            if (std::this_thread::get_id() == here) woken += name;
        };
    };
    wake_ui();
    {
        const InstalledUiWake outer(note("outer "));
        wake_ui();
        {
            const InstalledUiWake inner(note("inner "));
            wake_ui();
        }
        wake_ui();
    }
    wake_ui();
    EXPECT_EQ(woken, "outer inner outer ");
}

}  // namespace
}  // namespace skv
