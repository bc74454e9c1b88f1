#pragma once
// The code view: the centre's editor over the open files, with its tab
// strip and layout buttons, the breadcrumb bar with the save state, and the
// code editor with line numbers and colours. It keeps each file's cursor,
// undo history and colours; the tabs themselves live in the App.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "skv/app/editor/editor_state.h"
#include "skv/app/editor/gutter_markers.h"
#include "skv/app/editor/source_highlight.h"
#include "skv/app/editor/text_editing.h"
#include "panel/panel.h"
#include "shell/dialog_pieces.h"

namespace skv {

struct App;
struct EditorTab;

// What the code editor keeps of one file between frames.
struct CodeEditorFile {
    EditorMemory memory;
    // The text as the editor last left it: a buffer that differs was
    // changed outside (the file was read again) and drops the history.
    std::string last_text;
    bool seen = false;
    // The colours of the last text drawn; coloured again only when the text
    // differs.
    std::optional<ColouredText> colours;
    // The lines the agent's edit added, with the two texts they were worked
    // out from.
    std::string agent_original;
    std::string agent_text;
    std::vector<std::uint64_t> agent_lines;
};

class CodeViewPanel final : public Panel {
public:
    CodeViewPanel();

    const PanelLook& look() const override { return look_; }
    void draw(PanelContext& context) override;

    // The kept state of a file's editor, by the tab's path.
    const CodeEditorFile* file_state(const std::string& path) const;
    bool editor_focused() const { return focused_; }

private:
    PanelLook look_;
    std::map<std::string, CodeEditorFile> files_;
    bool focused_ = false;
    // Whether the pointer pressed in the text and drags a selection, what
    // the press selected and by what the drag grows it.
    bool dragging_ = false;
    TextCursor drag_origin_;
    SelectionUnit drag_unit_ = SelectionUnit::Character;
    // The gutter's markers, worked out again when the dev log, the addons'
    // latest run or the tab changes, and moved with the tab's edits.
    struct MarkerCache {
        std::uint64_t revision = 0;
        std::uint64_t run_mark = 0;
        std::optional<std::string> title;
        std::vector<GutterMarker> markers;
        // The texts the followed markers were moved between: the file as
        // the game ran it and the buffer.
        std::string run_text;
        std::string edited_text;
        std::vector<GutterMarker> followed;
    };
    MarkerCache marker_cache_;

    const std::vector<GutterMarker>& markers_for(const App& app, const EditorState& state, const EditorTab& tab,
                                                 const std::string& text);
};

// The unsaved-changes question of a tab's close, answered: Save writes and
// closes (a failed write keeps the tab open and unsaved), Don't save
// closes, Cancel keeps it.
void answer_tab_close_question(App& app, EditorState& editor, const std::filesystem::path& path,
                               UnsavedEditsChoice choice);
// The question before the window closes over unsaved tabs, answered: Save
// writes them all and lets the window close only when every write worked.
void answer_window_close_question(App& app, EditorState& editor, UnsavedEditsChoice choice);

// What the window's close question names: the one unsaved tab's title, or
// "<n> files" with each unsaved tab's title listed under the question.
struct WindowCloseQuestionText {
    std::string subject;
    std::vector<std::string> listed;
};
WindowCloseQuestionText window_close_question_text(const EditorState& editor);

}  // namespace skv
