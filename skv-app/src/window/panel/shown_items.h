#pragma once
// What a panel put on the screen in its last frame that a person reads or
// presses: its texts, and its controls with their places and whether they
// take a click. A panel that keeps one can be read and driven the way a
// person does it, by what it says rather than by where things happen to be.

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/app/common/geometry.h"

namespace skv {

struct ShownControl {
    std::string label;
    Rect rect;
    bool enabled = true;
};

class ShownItems {
public:
    void clear() {
        texts_.clear();
        controls_.clear();
    }
    void text(std::string text) { texts_.push_back(std::move(text)); }
    void control(std::string label, Rect rect, bool enabled) {
        controls_.push_back({std::move(label), rect, enabled});
    }

    const std::vector<std::string>& texts() const { return texts_; }
    // Whether some text, or some control's label, holds the words.
    bool shows(std::string_view words) const {
        const auto holds = [words](std::string_view text) { return text.find(words) != std::string_view::npos; };
        return std::any_of(texts_.begin(), texts_.end(), holds) ||
               std::any_of(controls_.begin(), controls_.end(),
                           [&holds](const ShownControl& control) { return holds(control.label); });
    }
    // The first control with exactly that label.
    const ShownControl* find_control(std::string_view label) const {
        const auto found = std::find_if(controls_.begin(), controls_.end(),
                                        [label](const ShownControl& control) { return control.label == label; });
        return found == controls_.end() ? nullptr : &*found;
    }

private:
    std::vector<std::string> texts_;
    std::vector<ShownControl> controls_;
};

}  // namespace skv
