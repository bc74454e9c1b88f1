#pragma once
// The faults that end the process without passing through C++: an invalid
// memory access, a bus error, an illegal instruction, an arithmetic fault
// and an abort from C code (Lua's own, a driver's). Their handler runs on
// the failing thread at whatever point it failed, perhaps with the
// allocator's or the loader's lock held, so it may call only functions that
// are safe inside a signal handler: those under `signal_safe` below, and
// nothing else of the program.
//
// Windows reports the faults as exceptions, which reach the process's
// unhandled-exception filter (`name` is then the exception's, such as
// "EXCEPTION_ACCESS_VIOLATION"), and an abort as the C runtime's SIGABRT.
//
// The rest of this file is what the crash writer needs from the system
// outside a handler: the thread's name and the stack as text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "skv/core/result.h"

namespace skv::platform {

struct FatalSignalFacts {
    int number = 0;
    // "SIGSEGV"
    const char* name = "";
    // "an invalid memory access"
    const char* meaning = "";
    bool has_fault_address = false;
    std::uintptr_t fault_address = 0;
    // The instruction that failed, or for a signal sent from outside (kill,
    // abort) the one the thread was at; 0 when unknown.
    std::uintptr_t instruction_address = 0;
};

using FatalSignalHandler = void (*)(const FatalSignalFacts& facts) noexcept;

// Runs `handler` on the first fatal signal of the process, and then the
// handling the signal had before, so the process still ends as it would
// have (a core dump, a debugger's stop). Call it once, early, on the main
// thread: it also prepares what a handler cannot do for itself (the table
// of loaded modules, the stack walker's library, a spare stack for the main
// thread, so that a stack overflow is caught too).
Result<void, std::string> catch_fatal_signals(FatalSignalHandler handler);

namespace signal_safe {

// Whole seconds since 1970-01-01 UTC; 0 when the clock reads earlier.
std::uint64_t unix_time() noexcept;
// The calling thread's name, cut to `capacity - 1` bytes and ended with a
// zero byte; returns its length, 0 for a thread without a name.
std::size_t thread_name(char* out, std::size_t capacity) noexcept;
// Where an instruction lies: "<module path>+0x<offset>" for a module loaded
// when the signals began to be caught, otherwise "0x<address>". Returns the
// length written (zero-ended, cut to fit).
std::size_t code_location(std::uintptr_t address, char* out, std::size_t capacity) noexcept;
// Creates the folder and its missing parents; true when it exists after.
bool make_folders(const char* path) noexcept;
// A new file open for writing; -1 when it exists or can't be created.
int create_new_file(const char* path) noexcept;
bool write_all(int file, const char* data, std::size_t size) noexcept;
// The calling thread's stack, one frame a line, as the system prints it.
void write_backtrace(int file) noexcept;
bool close_file(int file) noexcept;
// Gives the finished file at `from` the name `to` when nothing has that
// name yet: 0 when done, 1 when `to` exists, -1 on another failure.
int publish_file(const char* from, const char* to) noexcept;
void remove_file(const char* path) noexcept;
void write_to_stderr(const char* data, std::size_t size) noexcept;

}  // namespace signal_safe

// The calling thread's name; empty for a thread without one.
std::string current_thread_name();
// The calling thread's stack, one frame a line.
std::string current_backtrace();

}  // namespace skv::platform
