#include "platform/folder_picker.h"

#include "platform/detached_thread.h"
#include "skv/core/utf8_path.h"

#include <string>
#include <utility>

#ifdef _WIN32
#include "platform/windows_api.h"
#include <objbase.h>
#include <shobjidl.h>

#include "platform/process_launch.h"
#else
#include "platform/child_process.h"
#endif

namespace skv::platform {

#ifdef _WIN32

namespace {

std::string folder_dialog_failure(HRESULT result) {
    return "No folder picker can run: the folder dialog couldn't be shown (" +
           windows_error_text(static_cast<unsigned long>(result)) + "). Type the folder's path instead.";
}

// Releases a COM interface when it goes.
template <class Interface>
struct ComReleaser {
    Interface* pointer = nullptr;
    ~ComReleaser() {
        if (pointer != nullptr) pointer->Release();
    }
};

// The dialog, modal to `owner` (none: to nothing), waited for on the
// calling thread.
FolderPick show_folder_dialog(std::string_view title, const std::optional<std::filesystem::path>& start, HWND owner) {
    // The dialog wants COM in a single-threaded apartment on this thread; a
    // thread already set up otherwise keeps its setting.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    struct ComScope {
        bool started;
        ~ComScope() {
            if (started) CoUninitialize();
        }
    } com_scope{SUCCEEDED(com)};

    ComReleaser<IFileOpenDialog> dialog;
    HRESULT result = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                      reinterpret_cast<void**>(&dialog.pointer));
    if (FAILED(result)) return unexpected(folder_dialog_failure(result));
    FILEOPENDIALOGOPTIONS options = 0;
    dialog.pointer->GetOptions(&options);
    dialog.pointer->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    const std::wstring wide_title = wide_of_utf8(title);
    dialog.pointer->SetTitle(wide_title.c_str());
    if (start) {
        ComReleaser<IShellItem> folder;
        if (SUCCEEDED(SHCreateItemFromParsingName(start->c_str(), nullptr, IID_IShellItem,
                                                  reinterpret_cast<void**>(&folder.pointer)))) {
            dialog.pointer->SetFolder(folder.pointer);
        }
    }
    result = dialog.pointer->Show(owner);
    if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::optional<std::filesystem::path>();
    if (FAILED(result)) return unexpected(folder_dialog_failure(result));
    ComReleaser<IShellItem> chosen;
    result = dialog.pointer->GetResult(&chosen.pointer);
    if (FAILED(result)) return unexpected(folder_dialog_failure(result));
    PWSTR name = nullptr;
    result = chosen.pointer->GetDisplayName(SIGDN_FILESYSPATH, &name);
    if (FAILED(result)) return unexpected(folder_dialog_failure(result));
    std::filesystem::path folder(name);
    CoTaskMemFree(name);
    return std::optional<std::filesystem::path>(std::move(folder));
}

// The window the dialog belongs to: the one active on the thread that asks,
// the main window when the window's thread asks. Looked up there, since a
// thread of the dialog's own has no active window.
using DialogOwner = HWND;
DialogOwner dialog_owner_here() { return GetActiveWindow(); }

}  // namespace

FolderPick SystemFolderPicker::pick_folder(std::string_view title, const std::optional<std::filesystem::path>& start) {
    return show_folder_dialog(title, start, dialog_owner_here());
}

#else

namespace {

// zenity finds its own place on the screen.
struct DialogOwner {};
DialogOwner dialog_owner_here() { return {}; }

FolderPick show_folder_dialog(std::string_view title, const std::optional<std::filesystem::path>& start, DialogOwner) {

    std::vector<std::string> arguments = {"--file-selection", "--directory", "--title=" + std::string(title)};
    // The trailing slash makes zenity open inside the folder rather than
    // select it in its parent.
    if (start) arguments.push_back("--filename=" + utf8_of_path(*start / ""));
    const ChildOutcome outcome = run_child("zenity", arguments, std::nullopt);
    if (outcome.start == ChildOutcome::Start::NotFound) {
        return unexpected(std::string("No folder picker can run: zenity isn't installed (scripts/install-deps.sh "
                                      "installs it). Type the folder's path instead."));
    }
    if (outcome.start != ChildOutcome::Start::Started) {
        return unexpected("No folder picker can run: zenity didn't start (" + outcome.start_error +
                          "). Type the folder's path instead.");
    }
    // zenity answers 1 when the dialog was cancelled or closed, and also
    // when GTK found no display to show it on; any other failure means it
    // never showed one either.
    const bool no_display = outcome.err.find("cannot open display") != std::string::npos;
    if (outcome.exit_code == 1 && !no_display) return std::optional<std::filesystem::path>();
    // A dialog ended from outside (a signal) did show: the picker works and
    // Browse opens it again.
    if (outcome.exit_code == -1 && !no_display) {
        return unexpected(std::string("The folder dialog was closed without an answer (zenity was ended before "
                                      "it answered). Browse opens it again, or type the folder's path."));
    }
    if (outcome.exit_code != 0) {
        std::string why = no_display ? std::string("no display to show it on")
                                     : outcome.err.substr(0, outcome.err.find('\n'));
        if (why.empty()) why = "it ended with status " + std::to_string(outcome.exit_code);
        return unexpected("No folder picker can run: zenity couldn't show its dialog (" + why +
                          "). Type the folder's path instead.");
    }
    std::string chosen = outcome.out;
    while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
    if (chosen.empty()) return std::optional<std::filesystem::path>();
    return std::optional<std::filesystem::path>(chosen);
}

}  // namespace

FolderPick SystemFolderPicker::pick_folder(std::string_view title, const std::optional<std::filesystem::path>& start) {
    return show_folder_dialog(title, start, dialog_owner_here());
}

#endif

void FolderPickJob::answer(FolderPick pick) {
    const std::lock_guard lock(mutex_);
    answer_ = std::move(pick);
}

std::optional<FolderPick> FolderPickJob::take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(answer_, std::nullopt);
}

SystemFolderPicker::SystemFolderPicker(std::function<void()> answered) : answered_(std::move(answered)) {}

std::shared_ptr<FolderPickJob> SystemFolderPicker::start_pick(std::string_view title,
                                                              const std::optional<std::filesystem::path>& start) {
    if (open_->exchange(true)) return nullptr;
    auto job = std::make_shared<FolderPickJob>();
    // The thread keeps what it needs alive itself: a window that closes
    // while the dialog is open leaves it waiting, and no frame takes the
    // answer.
    auto wait = [job, open = open_, answered = answered_, title = std::string(title), start,
                 owner = dialog_owner_here()] {
        job->answer(show_folder_dialog(title, start, owner));
        open->store(false);
        if (answered) answered();
    };
    if (!start_detached_thread(std::move(wait))) {
        job->answer(unexpected(std::string(
            "No folder picker can run: the system gave no thread to wait for its dialog. Type the folder's path "
            "instead.")));
        open_->store(false);
    }
    return job;
}

std::shared_ptr<FolderPickJob> QueuedFolderPicker::start_pick(std::string_view,
                                                              const std::optional<std::filesystem::path>&) {
    auto job = std::make_shared<FolderPickJob>();
    if (unavailable) {
        job->answer(unexpected(*unavailable));
    } else if (answers.empty()) {
        job->answer(std::optional<std::filesystem::path>());
    } else {
        job->answer(std::move(answers.front()));
        answers.pop_front();
    }
    return job;
}

}  // namespace skv::platform
