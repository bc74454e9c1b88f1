#pragma once
// The companion addon's two prompts, cards in the window's bottom-right
// corner: the consent, asked once before Skarvel writes into the game's
// folders, and the one that comes up when a client's copy needs the
// developer. At most one shows: the consent needs an unanswered
// permission, the other an answered one.

#include "panel/panel.h"
#include "panel/shown_items.h"

namespace skv {

class CompanionPromptsPanel final : public Panel {
public:
    CompanionPromptsPanel();

    const PanelLook& look() const override { return look_; }
    void draw(PanelContext& context) override;

    const ShownItems& shown() const { return shown_; }

private:
    PanelLook look_;
    ShownItems shown_;
};

}  // namespace skv
