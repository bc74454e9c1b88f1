#pragma once
// One Lua 5.1 state with the standard libraries, an allocator that counts
// (and can cap) what the state holds, and a watchdog that turns a script
// running past its deadline into an ordinary Lua error.
//
// Debian's Lua is built as C: lua_error longjmps over C++ frames. Native
// functions therefore go through the trampolines of host_function.h. The
// memory cap is enforced only while Lua code runs inside protected_call and
// no native body is running: a refusal anywhere else would raise outside a
// protected call (Lua's panic) or longjmp out of live C++ objects.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "skv/core/result.h"

struct lua_State;

namespace skv::lua {

// A Lua error as text: the message Lua gave, with its position.
struct LuaError {
    std::string message;
    // The watchdog stopped the script (its time, its memory, or a cancel):
    // Lua code could not report this error itself, so the host must.
    bool stopped = false;
    std::string text() const { return message; }
};

template <class T>
using LuaResult = Result<T, LuaError>;

// A stop that another thread may ask of the running script (a client that
// cancels its request). Shared, so the asker may keep it past the VM's life.
class ScriptStop {
public:
    void request() { requested_.store(true, std::memory_order_relaxed); }
    void clear() { requested_.store(false, std::memory_order_relaxed); }
    bool requested() const { return requested_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> requested_{false};
};

// Why running Lua code must stop now.
enum class ScriptStopReason { None, MemoryLimit, Cancelled, TimeLimit };

class LuaHeap;

class LuaVm {
public:
    // The default budgets for outside code: far beyond what a sane addon
    // needs at load, short enough that a runaway loop does not freeze the
    // program.
    static constexpr std::size_t kDefaultMemoryLimit = std::size_t{2} << 30;
    static constexpr std::chrono::milliseconds kDefaultScriptBudget{10'000};

    // A fresh state with every standard library of Lua 5.1 open.
    static std::unique_ptr<LuaVm> create();
    ~LuaVm();
    LuaVm(const LuaVm&) = delete;
    LuaVm& operator=(const LuaVm&) = delete;

    lua_State* state() const { return state_; }

    // For a process about to end: the destructor then gives the state's
    // memory back whole instead of closing it, which frees every object one
    // by one (a tenth of a second with Blizzard's UI) and runs no __gc a
    // dying process needs.
    void skip_close_on_destroy() { close_on_destroy_ = false; }

    // Bytes the state holds now.
    std::size_t memory_bytes() const { return allocated_; }
    // Bytes of the regions its small blocks have come from (see LuaHeap).
    std::size_t region_bytes() const;
    // Maps and writes memory for the state's next `bytes` of small blocks
    // now, so that the thread that later runs the state doesn't pay the
    // page faults; answers the bytes held so. Only for the thread that owns
    // the state.
    std::size_t touch_memory_in_advance(std::size_t bytes);
    // Runs a whole cycle of the collector now.
    void collect_garbage();
    // Runs the collector for about the work `kilobytes` of allocation
    // would bring (Lua's step); answers whether a cycle ended in it.
    bool step_collector(int kilobytes);
    // How far the heap grows past what the last cycle left before the
    // collector starts the next, in percent of that (Lua's pause). A cycle
    // starts now: the threshold the last one set would hold until it ends.
    void set_collector_pause(int percent);
    // The memory of closed states is kept for the next state that grows,
    // which then takes no page faults for it; this gives it back to the
    // system, once no state is about to grow. Answers the bytes given back.
    static std::size_t release_spare_memory();
    void set_memory_limit(std::size_t bytes) { memory_limit_ = bytes; }
    std::size_t memory_limit() const { return memory_limit_; }

    // The stop another thread may ask for; it stays asked until cleared.
    const std::shared_ptr<ScriptStop>& stop_signal() const { return stop_; }

    // Whether the memory cap refused an allocation since the outermost
    // protected call began: a script that caught the error still failed.
    bool memory_limit_hit() const { return memory_limit_hit_; }
    void note_memory_limit_hit() { memory_limit_hit_ = true; }
    std::string memory_limit_text() const;
    // Notes the first stop at the memory cap since the outermost protected
    // call began: its place (the innermost file's line on L's stack, or none
    // when no file runs) and its stack, where the cap refuses an allocation
    // or a native function refuses to build a result over it. Reads the
    // stack only, so it may run inside an allocation.
    void note_memory_limit_stop(lua_State* L) noexcept;

    // What the watchdog (and the pattern matcher, which runs where the hook
    // cannot) must stop the running code for, if anything.
    ScriptStopReason stop_reason() const;

    // The LuaVm that owns a state (for trampolines and hooks).
    static LuaVm* from_state(lua_State* L);

    // Whether allocations beyond the cap are refused now; returns the
    // previous setting so that scopes can nest.
    bool limit_enforced() const { return limit_enforced_; }
    bool set_limit_enforced(bool enforced) {
        bool previous = limit_enforced_;
        limit_enforced_ = enforced;
        return previous;
    }

    // Budgets count the processor time of the thread that runs the state
    // (thread_cpu_time), not the wall clock: a busy machine stretches a run
    // without moving where it stops.
    using CpuTime = std::chrono::nanoseconds;

    // What a handler call's budget replaced, for its end to put back.
    struct HandlerBudget {
        std::optional<CpuTime> deadline;
        std::optional<CpuTime> handler_bound;
        bool in_handler = false;
        bool pending = false;
        std::optional<CpuTime> pending_bound;
        CpuTime pending_budget{};
        CpuTime started{};
        std::chrono::steady_clock::time_point wall_check_after{};
    };
    // Each call of a handler (an event's, a script's, a timer's) has a budget
    // of its own, the size of the innermost guard's: handlers that together
    // take longer than one budget all run, while one that loops is stopped.
    // A handler that another handler calls counts within that handler's
    // budget; one that a guard's own code calls and that runs long enough to
    // meet the watchdog doesn't spend the guard's budget (a short one does:
    // reading the thread's clock costs more than such a call).
    // Only for plain C functions that run Lua between the two calls: no
    // C++ object may live across them.
    HandlerBudget begin_handler_budget() noexcept;
    void end_handler_budget(const HandlerBudget& saved) noexcept;

    // The message of the first stop since the last guard began: Lua code
    // that catches it runs on into further stops, so the error that finally
    // surfaces may name another place than the loop that ran too long.
    const std::optional<std::string>& first_overrun() const { return first_overrun_; }
    void note_overrun(std::string message) {
        stopped_ = true;
        if (!handler_overrun_) handler_overrun_ = message;
        if (!first_overrun_) first_overrun_ = std::move(message);
    }
    // The stack the first stop met, as the error handlers' tracebacks write
    // it: the stopped code's message handler can't run, and a failure
    // without its stack says only where it ended.
    const std::optional<std::string>& first_overrun_traceback() const { return first_overrun_traceback_; }
    // Takes that stack from `level` of L up, before the first stop is noted.
    // Only for plain C callers: the text is made and kept here.
    void note_overrun_stack(lua_State* L, int level) noexcept;
    // Writes a stack from a level up as a traceback: the world's, which
    // gives cut file names whole.
    using StopTraceback = std::string (*)(lua_State*, int level);
    void set_stop_traceback(StopTraceback traceback) { stop_traceback_ = traceback; }
    // The message of the first stop since the latest handler call began or
    // ended: a stopped handler's error names its loop, though the message
    // handler that would have reported it was stopped too.
    const std::optional<std::string>& handler_overrun() const { return handler_overrun_; }
    void clear_handler_overrun() noexcept { handler_overrun_.reset(); }

    // Run in the outermost protected call that a stop ended, once the stack
    // has unwound: past a stop every instruction raises, so the host's Lua
    // that marks a call of its under way (the test clock's advance) never
    // reached the line that unmarks it.
    using StopReset = void (*)(lua_State*);
    void set_stop_reset(StopReset reset) { stop_reset_ = reset; }

private:
    friend class ScriptDeadline;
    friend LuaResult<void> protected_call(lua_State* L, int nargs, int nresults, int handler);
    LuaVm();
    static void* allocate(void* ud, void* ptr, std::size_t old_size, std::size_t new_size);
    void arm_hook();
    void disarm_hook();

    // Outlives the state: the destructor closes the state before the
    // members go.
    std::unique_ptr<LuaHeap> heap_;
    lua_State* state_ = nullptr;
    std::size_t allocated_ = 0;
    std::size_t memory_limit_ = kDefaultMemoryLimit;
    bool limit_enforced_ = false;
    // Starts the budget of a handler that a guard's code called, at the
    // first look at the clock since it began.
    void start_pending_budget(CpuTime now) const noexcept;
    // Where the next look at the wall clock finds the deadline, from the
    // thread's time `now`.
    void note_deadline_seen(CpuTime now) const noexcept;

    // The CPU time at which the running code is stopped, when it has a limit.
    mutable std::optional<CpuTime> deadline_;
    // The limit no handler called now may pass: the deadline of the handler
    // under way, none outside every handler.
    mutable std::optional<CpuTime> handler_bound_;
    // A handler that a guard's code called has its budget start at the
    // watchdog's first look within it, so that the many short handlers
    // never read the thread's clock: its bound and budget wait here.
    mutable bool pending_ = false;
    mutable std::optional<CpuTime> pending_bound_;
    mutable CpuTime pending_budget_{};
    // The thread's time when the handler under way started its budget.
    mutable CpuTime started_{};
    // The thread's clock is slow to read, and its time can't pass faster
    // than the wall clock's: before this instant the deadline can't have
    // passed, and only the wall clock is read.
    mutable std::chrono::steady_clock::time_point wall_check_after_{};
    // The budget of a handler called now: the innermost guard's.
    CpuTime handler_budget_ = kDefaultScriptBudget;
    // Whether the innermost scope is a handler's rather than a guard's.
    bool in_handler_ = false;
    std::optional<std::string> first_overrun_;
    std::optional<std::string> first_overrun_traceback_;
    // Where the memory cap first refused an allocation: the innermost
    // file's line, or nothing when no file was running.
    std::string memory_limit_place_;
    bool memory_limit_placed_ = false;
    std::optional<std::string> handler_overrun_;
    std::shared_ptr<ScriptStop> stop_ = std::make_shared<ScriptStop>();
    bool memory_limit_hit_ = false;
    bool close_on_destroy_ = true;
    // A stop was raised since the outermost protected call began.
    bool stopped_ = false;
    int protected_depth_ = 0;
    StopReset stop_reset_ = nullptr;
    StopTraceback stop_traceback_ = nullptr;
};

// How the handlers that a guard's code calls are limited.
enum class HandlerLimit {
    // Each by a budget of its own, and their time is not the guard's: a
    // dispatch of many handlers, where one that loops is stopped alone.
    OwnBudget,
    // All within the guard's own deadline: a test, whose limit holds over
    // every handler that it makes run.
    WithinGuard,
};

// Arms the watchdog for the life of the guard: Lua code that runs past its
// budget of the thread's processor time fails with the time-limit error at
// the next instruction-count check. Guards nest and keep the earliest
// deadline; the handlers called inside get budgets of the same size (see
// LuaVm::begin_handler_budget), which with HandlerLimit::WithinGuard end at
// the guard's deadline at the latest.
class ScriptDeadline {
public:
    ScriptDeadline(LuaVm& vm, std::chrono::milliseconds budget = LuaVm::kDefaultScriptBudget,
                   HandlerLimit handlers = HandlerLimit::OwnBudget);
    ~ScriptDeadline();
    ScriptDeadline(const ScriptDeadline&) = delete;
    ScriptDeadline& operator=(const ScriptDeadline&) = delete;

private:
    LuaVm& vm_;
    std::optional<LuaVm::CpuTime> previous_;
    std::optional<LuaVm::CpuTime> previous_handler_bound_;
    LuaVm::CpuTime previous_handler_budget_;
    bool previous_in_handler_;
    std::chrono::steady_clock::time_point previous_wall_check_after_;
};

// Compiles outside text as text only: a chunk whose first byte is 0x1B (a
// precompiled binary) is refused. On success the function is on the stack.
LuaResult<void> load_text_chunk(lua_State* L, std::string_view source, const std::string& chunk_name);

// Calls the function below `nargs` arguments on the stack in protected mode
// with the memory cap in force, leaving `nresults` results (LUA_MULTRET
// allowed); `handler` is the stack index of a message handler, or 0. The
// error text is Lua's message; the stack is left as lua_pcall leaves it minus
// the error value. A run that hit the memory cap fails with the cap's
// message even when the script caught the error itself; the outermost call
// then collects the garbage so that the next run finds the memory free.
LuaResult<void> protected_call(lua_State* L, int nargs, int nresults, int handler = 0);

// Raises the error for `reason` from a native function or hook, naming the
// place of stack `level`, and makes every further instruction raise it too
// so that a script that catches it cannot run on. Never returns.
int raise_script_stop(lua_State* L, ScriptStopReason reason, int level);

// Describes the value at `index` as an error message: strings and numbers as
// text, anything else by its type.
std::string error_text_at(lua_State* L, int index);

}  // namespace skv::lua
