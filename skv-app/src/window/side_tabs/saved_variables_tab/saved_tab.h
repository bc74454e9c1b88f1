#pragma once
// The SavedVariables side tab: the workspace addon's first saved variable
// as the sandbox holds it, written back and hot reloaded, flushed, imported
// from the client or wiped (after a question); and a table explorer over the
// running world.

#include <optional>
#include <string>

#include "panel/panel.h"
#include "panel/shown_items.h"

namespace skv {

struct SavedTabState {
    std::optional<std::string> editor_text;
    // The App's text when the editor last took it.
    std::string taken_text;
    std::optional<std::string> path;
    // Wipe all was pressed: its question shows until it is answered.
    bool wipe_asked = false;
};

class SavedTabPanel final : public Panel {
public:
    SavedTabPanel();

    const PanelLook& look() const override { return look_; }
    void draw(PanelContext& context) override;

    const ShownItems& shown() const { return shown_; }

private:
    PanelLook look_;
    SavedTabState state_;
    ShownItems shown_;
};

}  // namespace skv
