#include "platform/folder_picker.h"

#include "skv/core/utf8_path.h"

#include <string>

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

}  // namespace

FolderPick SystemFolderPicker::pick_folder(std::string_view title, const std::optional<std::filesystem::path>& start) {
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
    // Modal to the window that has the focus on this thread, the main
    // window when it asks.
    result = dialog.pointer->Show(GetActiveWindow());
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

#else

FolderPick SystemFolderPicker::pick_folder(std::string_view title, const std::optional<std::filesystem::path>& start) {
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

#endif

FolderPick QueuedFolderPicker::pick_folder(std::string_view, const std::optional<std::filesystem::path>&) {
    if (unavailable) return unexpected(*unavailable);
    if (answers.empty()) return std::optional<std::filesystem::path>();
    std::optional<std::filesystem::path> answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

}  // namespace skv::platform
