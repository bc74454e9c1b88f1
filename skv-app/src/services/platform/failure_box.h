#pragma once
// The message that ends the program, where its user can read it. A command
// typed in a terminal shows it there and a script reads it from the file or
// pipe it handed down; but skv-app.exe is a GUI-subsystem program, and
// started from Explorer or a shortcut it has no console and its standard
// error goes nowhere, so Windows shows the message in a message box as well.

#include <string_view>

namespace skv::platform {

// What standard error leads to: no stream at all (no handle, or one of no
// known kind), a console, or whatever else was handed down (a file, a pipe,
// NUL).
enum class ErrorStream { Missing, Console, HandedDown };

// Whether the message also needs a message box: only when no console is
// attached and standard error is Missing. Whatever was handed down is where
// the caller looks (a test runner, CI, a script that sent it to NUL), and a
// box there would hold an unattended run until someone closes it.
bool failure_needs_message_box(bool console_attached, ErrorStream error_stream);

// What this process's standard error leads to now.
ErrorStream standard_error_stream();

// failure_needs_message_box for this process as it is now; always false
// on systems other than Windows.
bool failure_shows_message_box();

// Writes the text and a line break to standard error, and shows the text in
// a message box (UTF-8 read as such, titled with the program's name) where
// failure_shows_message_box says so. It returns once the box is closed.
void report_fatal_failure(std::string_view text);

}  // namespace skv::platform
