#include <cstdio>
#include <string>
#include <vector>

#include "skv/app/main/main_entry.h"
#include "skv/app/headless/command_line.h"
#include "platform/failure_box.h"
#include "platform/process_start.h"
#include "platform/program_arguments.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args = skv::platform::program_arguments(argc, argv);
    if (!skv::finish_huge_page_restart() && skv::run_loads_blizzard_ui(args)) skv::restart_with_huge_page_heap(argv);
    auto outcome = skv::main_entry(args, stdout, stderr);
    if (outcome) return 0;
    skv::platform::report_fatal_failure("Error: " + outcome.error());
    return 1;
}
