#pragma once
// The Claude Code plug-in bundle: a manifest, the agent guide and the
// recipes as Claude Code skills, written into the data folder at start-up.

#include <filesystem>
#include <string>

#include "skv/core/result.h"

namespace skv {

// The manifest text: pretty JSON with a final line feed.
std::string claude_plugin_manifest();
// Writes every file that differs, then removes folders of skills that are
// no longer carried. The error is the first file-system error's text.
Result<void, std::string> write_claude_plugin(const std::filesystem::path& folder);

}  // namespace skv
