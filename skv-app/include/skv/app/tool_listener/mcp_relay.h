#pragma once
// `--mcp-connect <port>`: the tool server command a coding agent is given
// to reach a running window. It connects to the window's tool listener on
// 127.0.0.1, sends the token as its first line, then copies lines both ways
// (standard input to the window, the window to standard output) until its
// standard input ends. It reads no JSON: only line endings change.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "skv/core/result.h"

namespace skv {

// Relays `input` to the window and the window's lines to `output`. Nothing
// on a normal end (the input ended, or the window stopped taking lines);
// the system's message when the connection or a read of the input failed.
Result<void, std::string> relay_to_window(std::uint16_t port, std::string_view token, std::FILE* input = stdin,
                                          std::FILE* output = stdout);

}  // namespace skv
