#pragma once
// The frame store a load starts from: UIParent and substitutes for the
// client's best-known interface frames, so that addons anchoring to them and
// the inspector find them even when the client's own interface code is not
// loaded.

#include "skv/frame_engine/frame_store.h"

namespace skv {

// UIParent, PlayerFrame, TargetFrame, MinimapCluster, GroupLootFrame1 and
// ChatFrame1, with UIParent selected.
FrameLayoutDag bootstrap_standard_ui();

// For loads that include the client's own interface code, which creates the
// real frames itself: only UIParent, without events or scripts.
FrameLayoutDag reset_standard_ui_frames();

}  // namespace skv
