#pragma once
// `--mcp-connect <port>`: the tool server command a coding agent is given
// to reach a running window. It connects to the window's tool listener on
// 127.0.0.1, sends the token as its first line, then copies lines both ways
// (standard input to the window, the window to standard output). When its
// standard input ends it stops sending but goes on copying the window's
// answers until the window ends the connection; when the window ends it
// first, the relay ends at once. It passes every line on with only its
// ending changed, except a line that reads as its own end-of-input line,
// which it refuses itself; it reads the ids of the requests and answers it
// carries, to tell a window that ended with requests unanswered.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "skv/core/result.h"

namespace skv {

// Relays the process's standard input to the window and the window's lines
// to `output`. Nothing on a normal end (the input ended, and the window
// then ended the connection with every request answered); the system's
// message when the connection or a read of the input failed, and a message
// of its own when the window ended the connection before the input ended,
// or with requests unanswered (naming their ids).
Result<void, std::string> relay_to_window(std::uint16_t port, std::string_view token, std::FILE* output = stdout);

}  // namespace skv
