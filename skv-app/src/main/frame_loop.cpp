#include "skv/app/main/frame_loop.h"

#include "skv/app/main/app.h"

namespace skv {

void update(App&, WindowShell&) {}

}  // namespace skv
