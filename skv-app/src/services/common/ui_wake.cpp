#include "skv/app/common/ui_wake.h"

#include <mutex>
#include <utility>

namespace skv {

namespace {

// The wake runs under this lock, so that uninstalling it waits for a call
// in flight: the window's wake must not reach the window system after the
// window is gone.
struct UiWakeSlot {
    std::mutex mutex;
    std::function<void()> wake;
};

// Never freed: detached workers may still hand something over while the
// program's statics are torn down.
UiWakeSlot& ui_wake_slot() {
    static auto* slot = new UiWakeSlot;
    return *slot;
}

}  // namespace

void wake_ui() {
    UiWakeSlot& slot = ui_wake_slot();
    std::lock_guard lock(slot.mutex);
    if (slot.wake) slot.wake();
}

InstalledUiWake::InstalledUiWake(std::function<void()> wake) {
    UiWakeSlot& slot = ui_wake_slot();
    std::lock_guard lock(slot.mutex);
    previous_ = std::exchange(slot.wake, std::move(wake));
}

InstalledUiWake::~InstalledUiWake() {
    UiWakeSlot& slot = ui_wake_slot();
    std::lock_guard lock(slot.mutex);
    slot.wake = std::move(previous_);
}

}  // namespace skv
