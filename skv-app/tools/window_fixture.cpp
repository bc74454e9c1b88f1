// The window test's fixture addon and the check of the frame the window
// saved with it, as a program: the check of the Windows program's window
// runs outside any test binary (a script that starts a virtual X server and
// the program under Wine), and this does its two steps inside Windows.
//
// Usage: skv-window-fixture write <folder> <font file>
//        skv-window-fixture check <frame.png> <width> <height>
// `write` makes <folder>/ws/Fixture and the data folder <folder>/data that
// opens it. `check` prints each fault of the saved frame, one a line, and
// ends with status 1 when there is one.

#include <cstdio>
#include <string>
#include <vector>

#include "fixture_addon.h"
#include "platform/program_arguments.h"
#include "skv/core/utf8_path.h"

int main(int argc, char** argv) {
    using namespace skv;
    const std::vector<std::string> args = platform::program_arguments(argc, argv);
    if (args.size() == 4 && args[1] == "write") {
        try {
            test::write_fixture_addon(std::filesystem::absolute(path_from_utf8(args[2])), path_from_utf8(args[3]));
        } catch (const std::filesystem::filesystem_error& error) {
            std::printf("The fixture addon can't be written: %s.\n", error.what());
            return 1;
        }
        return 0;
    }
    if (args.size() == 5 && args[1] == "check") {
        const test::SavedFrame saved(path_from_utf8(args[2]));
        if (!saved.loaded()) {
            std::printf("The frame '%s' can't be read: %s.\n", args[2].c_str(), stbi_failure_reason());
            return 1;
        }
        std::vector<std::string> faults;
        const std::string size = std::to_string(saved.width()) + "x" + std::to_string(saved.height());
        if (size != args[3] + "x" + args[4]) faults.push_back("The frame is " + size + " pixels.");
        for (const std::string& fault : test::fixture_addon_faults(saved)) faults.push_back(fault);
        for (const std::string& fault : faults) std::printf("%s\n", fault.c_str());
        return faults.empty() ? 0 : 1;
    }
    std::fprintf(stderr, "usage: skv-window-fixture write <folder> <font file> | check <frame.png> <width> <height>\n");
    return 2;
}
