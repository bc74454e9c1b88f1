#pragma once
// The Lua world as the game screen's input drives it: the world itself (none
// before the first load) and the model beside it, whose frame store the
// world mirrors into and whose pump follows every call.

#include <string>

#include "panel/panel.h"

namespace skv {

struct DrivenWorld {
    lua::World* world = nullptr;
    LiveWorld& live;
};

// The model beside the world for a command on the model that drives the
// world as the game screen does (a panel that does not drive the world
// itself asks for such a command).
class ModelLiveWorld final : public LiveWorld {
public:
    explicit ModelLiveWorld(App& app) : app_(app) {}
    FrameLayoutDag& frames() override;
    EngineWorldState* world_state() override;
    TextureLibrary* textures() override;
    void pump() override;
    void log(DevLogCategory category, std::string text) override;

private:
    App& app_;
};

}  // namespace skv
