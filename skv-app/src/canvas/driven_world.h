#pragma once
// The Lua world as the game screen's input drives it: the world itself (none
// before the first load) and the model beside it, whose frame store the
// world mirrors into and whose pump follows every call.

#include "skv/app/panel/panel.h"

namespace skv {

struct DrivenWorld {
    lua::World* world = nullptr;
    LiveWorld& live;
};

}  // namespace skv
