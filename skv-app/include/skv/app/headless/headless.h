#pragma once
// The command line's windowless modes: the addon test run (`--run-tests`)
// and the headless check (`--headless-check`). Both build the headless
// application, run the mode's work, print a short account and answer
// success or the error message the entry prints.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/headless/command_line.h"
#include "skv/core/result.h"

namespace skv {

struct HeadlessOptions {
    std::optional<std::string> workspace;
    std::optional<LoadoutChoice> loadout;
    OutOfDateChoice out_of_date = OutOfDateChoice::Unset;
    std::optional<std::string> client;
    FirstLoad first_load = FirstLoad::Run;
};

// Builds the headless application for the data folder and applies the
// loadout and out-of-date choices, which the next load sees. The settings
// file's warning goes to `err`: a headless run shows no dev log, and
// without it a run on the default settings would not say why.
Result<std::unique_ptr<App>, std::string> run_headless(const std::filesystem::path& data_dir,
                                                       const HeadlessOptions& options, std::FILE* err);

Result<void, std::string> run_tests_mode(const std::filesystem::path& data_dir, const CliOptions& options,
                                         std::FILE* out, std::FILE* err);

// Serves the agent tools over standard input and output until the input ends.
Result<void, std::string> run_mcp_mode(const std::filesystem::path& data_dir, const CliOptions& options,
                                       std::FILE* err);

Result<void, std::string> run_headless_check_mode(const std::filesystem::path& data_dir, const CliOptions& options,
                                                  std::FILE* out, std::FILE* err);

}  // namespace skv
