#pragma once
// The set of frames the game screen lays out: every record that is shown
// with each of its ancestors up to UIParent. The screen asks for it every
// drawn frame over stores of tens of thousands of records, so the answers
// of a walk are kept by record number rather than by name.

#include <cstdint>
#include <string>
#include <vector>

#include "skv/frame_engine/frame_store.h"

namespace skv {

// The names of the store's records that are shown and whose ancestors up to
// UIParent are shown, in name order, each once. A parent the store lacks
// hides nothing; a walk stops after kMaxParentWalk records. The walks start
// with the names of `first_walked`, in order: a walk cut short by the limit
// answers for the records it passed.
std::vector<std::string> effectively_shown_frames(const FrameLayoutDag& store,
                                                  const std::vector<std::string>& first_walked);

// The same answer as the records' numbers, in the names' order.
std::vector<std::uint32_t> effectively_shown_records(const FrameLayoutDag& store,
                                                     const std::vector<std::string>& first_walked);

// The same with the first walks given as record numbers (numbers past the
// store's end are passed over), which the drawn frames use: no name is
// looked up again.
std::vector<std::uint32_t> effectively_shown_records(const FrameLayoutDag& store,
                                                     const std::vector<std::uint32_t>& first_walked);

}  // namespace skv
