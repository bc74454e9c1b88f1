#pragma once
// The Release side tab: the workspace addon's package inputs (what its
// `.pkgmeta` says, version, release type, changelog, output folder), the
// Package button with the fetch's progress and the card of the last package,
// the offer to copy fetched externals into the workspace, and the package
// check with its Check/Stop row and one row per client.

#include <optional>
#include <string>
#include <string_view>

#include "panel/panel.h"
#include "theme/theme.h"

namespace skv {

struct PackageCheckJob;
struct CheckTarget;
struct ClientCheckResult;

// How a target client's row of a check shows: its glyph and colour, its
// status text, and its row once the worker sent one.
struct CheckRowStatus {
    std::string_view glyph;
    Rgba colour;
    std::string text;
    const ClientCheckResult* result = nullptr;
};
CheckRowStatus check_row_status(const PackageCheckJob& job, const CheckTarget& target);

// The line under a finished check's rows, and its colour.
struct CheckVerdict {
    std::string text;
    Rgba colour;
};
CheckVerdict check_verdict(const PackageCheckJob& job);

class ReleasePanel final : public Panel {
public:
    ReleasePanel();

    const PanelLook& look() const override { return look_; }
    void draw(PanelContext& context) override;
    void on_event(const AppEvent& event, const App& model) override;

private:
    PanelLook look_;
    // The fields' edit buffers, kept here so their addresses (the toolkit's
    // identities of the fields) stay put; the model's texts change by intent.
    std::string version_edit_;
    std::string changelog_edit_;
    // Why the last Save to… could show no folder picker, until a pick.
    std::optional<std::string> folder_picker_error_;
};

}  // namespace skv
