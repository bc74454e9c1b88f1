#include "skv/lua/vm/lua_vm.h"

#include <lua5.1/lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "skv/core/unicode_text.h"
#include "vm/bounded_strings.h"
#include "vm/bounded_tables.h"
#include "vm/lua_heap.h"
#include "vm/lua_random.h"
#include "vm/string_format.h"
#include "vm/thread_cpu_clock.h"

namespace skv::lua {

namespace {

// How many VM instructions run between two looks at the deadline: often
// enough to stop within a few milliseconds, rare enough to cost nothing.
constexpr int kInstructionsPerCheck = 10'000;

void deadline_hook(lua_State* L, lua_Debug*) {
    LuaVm* vm = LuaVm::from_state(L);
    ScriptStopReason reason = vm ? vm->stop_reason() : ScriptStopReason::None;
    if (reason == ScriptStopReason::None) {
        // Back to the cheap check once the overrun is over.
        if (lua_gethookcount(L) != kInstructionsPerCheck) {
            lua_sethook(L, deadline_hook, LUA_MASKCOUNT, kInstructionsPerCheck);
        }
        return;
    }
    // Inside a hook, level 0 is the function that was running: its file and
    // line lead the message (luaL_error's level 1 would name its caller,
    // which for a file's main chunk is the host and gives no place at all).
    raise_script_stop(L, reason, 0);
}

// type(v) with its answers made once: Lua 5.1's makes a string of the type's
// name at every call (a length, a hash and a look-up in the state's string
// table), and the game's code and ours ask type at nearly every step. The
// closure's upvalues hold the names, in the order of the type numbers.
constexpr int kTypeNames = LUA_TTHREAD + 1;

int type_of_value(lua_State* L) {
    // luaL_checkany's own test, without its second look at the argument.
    const int type = lua_type(L, 1);
    if (type == LUA_TNONE) luaL_argerror(L, 1, "value expected");
    lua_pushvalue(L, lua_upvalueindex(type + 1));
    return 1;
}

void install_type_function(lua_State* L) {
    for (int type = 0; type < kTypeNames; ++type) lua_pushstring(L, lua_typename(L, type));
    lua_pushcclosure(L, type_of_value, kTypeNames);
    lua_setfield(L, LUA_GLOBALSINDEX, "type");
}

int collect_all_garbage(lua_State* L) {
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

// A step may run a userdata's __gc, whose error needs a protected call to
// land in. Takes the kilobytes as a light userdata's number and leaves
// whether a cycle ended in the boolean it points at.
struct CollectorStep {
    int kilobytes = 0;
    bool cycle_ended = false;
};

int step_garbage_collector(lua_State* L) {
    auto* step = static_cast<CollectorStep*>(lua_touserdata(L, 1));
    step->cycle_ended = lua_gc(L, LUA_GCSTEP, step->kilobytes) == 1;
    return 0;
}

}  // namespace

void* LuaVm::allocate(void* ud, void* ptr, std::size_t old_size, std::size_t new_size) {
    auto* vm = static_cast<LuaVm*>(ud);
    if (new_size == 0) {
        vm->heap_->reallocate(ptr, old_size, 0);
        vm->allocated_ -= old_size;
        return nullptr;
    }
    std::size_t base = vm->allocated_ - (ptr ? old_size : 0);
    if (new_size > old_size && vm->limit_enforced_ && base + new_size > vm->memory_limit_) {
        // Lua raises a refused allocation as a memory error, which no
        // message handler sees, so the stack is read here, while it still
        // stands. Which coroutine allocates isn't known here; the main
        // thread's stack holds the script that resumed it.
        vm->note_memory_limit_stop(vm->state_);
        vm->memory_limit_hit_ = true;
        return nullptr;
    }
    void* block = vm->heap_->reallocate(ptr, old_size, new_size);
    if (!block) return nullptr;
    vm->allocated_ = base + new_size;
    return block;
}

LuaVm::LuaVm() : heap_(std::make_unique<LuaHeap>()) {}

std::unique_ptr<LuaVm> LuaVm::create() {
    std::unique_ptr<LuaVm> vm(new LuaVm());
    vm->state_ = lua_newstate(&LuaVm::allocate, vm.get());
    if (!vm->state_) return nullptr;
    luaL_openlibs(vm->state_);
    install_bounded_string_functions(vm->state_);
    install_bounded_table_functions(vm->state_);
    install_string_format(vm->state_);
    install_random_functions(vm->state_);
    install_type_function(vm->state_);
    // The watchdog hook stays armed for the life of the state so that every
    // coroutine created later inherits it; it only acts on a passed deadline,
    // a requested stop or a memory cap hit.
    lua_sethook(vm->state_, deadline_hook, LUA_MASKCOUNT, kInstructionsPerCheck);
    return vm;
}

std::size_t LuaVm::region_bytes() const { return heap_->region_bytes(); }

std::size_t LuaVm::touch_memory_in_advance(std::size_t bytes) { return heap_->touch_in_advance(bytes); }

void LuaVm::collect_garbage() {
    if (lua_cpcall(state_, collect_all_garbage, nullptr) != 0) lua_pop(state_, 1);
}

bool LuaVm::step_collector(int kilobytes) {
    CollectorStep step{kilobytes, false};
    if (lua_cpcall(state_, step_garbage_collector, &step) != 0) lua_pop(state_, 1);
    return step.cycle_ended;
}

void LuaVm::set_collector_pause(int percent) {
    lua_gc(state_, LUA_GCSETPAUSE, percent);
    lua_gc(state_, LUA_GCRESTART, 0);
}

std::size_t LuaVm::release_spare_memory() { return LuaHeap::release_spare_regions(); }

LuaVm::~LuaVm() {
    if (state_ && close_on_destroy_) lua_close(state_);
}

std::string LuaVm::memory_limit_text() const {
    return "Lua memory limit of " + std::to_string(memory_limit_ >> 20) + " MB reached; the script was stopped.";
}

void LuaVm::note_overrun_stack(lua_State* L, int level) noexcept {
    if (first_overrun_ || !stop_traceback_) return;
    try {
        first_overrun_traceback_ = stop_traceback_(L, level);
    } catch (...) {
        first_overrun_traceback_.reset();
    }
}

void LuaVm::note_memory_limit_stop(lua_State* L) noexcept {
    if (memory_limit_placed_ || !L) return;
    memory_limit_placed_ = true;
    try {
        memory_limit_place_.clear();
        lua_Debug info;
        for (int level = 0; lua_getstack(L, level, &info); ++level) {
            if (lua_getinfo(L, "Sl", &info) == 0 || !info.source || info.source[0] != '@') continue;
            if (info.currentline > 0) {
                memory_limit_place_ = std::string(info.short_src) + ":" + std::to_string(info.currentline) + ": ";
            }
            break;
        }
        note_overrun_stack(L, 0);
        note_overrun(memory_limit_place_ + memory_limit_text());
    } catch (...) {
        memory_limit_place_.clear();
    }
}

ScriptStopReason LuaVm::stop_reason() const {
    if (memory_limit_hit_ && protected_depth_ > 0) return ScriptStopReason::MemoryLimit;
    if (stop_->requested()) return ScriptStopReason::Cancelled;
    if (pending_) {
        const CpuTime now = thread_cpu_time();
        start_pending_budget(now);
        note_deadline_seen(now);
    }
    if (!deadline_ || std::chrono::steady_clock::now() < wall_check_after_) return ScriptStopReason::None;
    const CpuTime now = thread_cpu_time();
    if (now >= *deadline_) return ScriptStopReason::TimeLimit;
    note_deadline_seen(now);
    return ScriptStopReason::None;
}

LuaVm* LuaVm::from_state(lua_State* L) {
    void* ud = nullptr;
    lua_Alloc alloc = lua_getallocf(L, &ud);
    return alloc == &LuaVm::allocate ? static_cast<LuaVm*>(ud) : nullptr;
}

namespace {

std::optional<LuaVm::CpuTime> earliest(std::optional<LuaVm::CpuTime> a, std::optional<LuaVm::CpuTime> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

}  // namespace

void LuaVm::start_pending_budget(CpuTime now) const noexcept {
    if (!pending_) return;
    pending_ = false;
    deadline_ = earliest(pending_bound_, now + pending_budget_);
    handler_bound_ = deadline_;
    started_ = now;
}

void LuaVm::note_deadline_seen(CpuTime now) const noexcept {
    if (!deadline_) return;
    const auto left = *deadline_ - now;
    wall_check_after_ = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(left);
}

LuaVm::HandlerBudget LuaVm::begin_handler_budget() noexcept {
    handler_overrun_.reset();
    if (!in_handler_) {
        HandlerBudget saved{deadline_, handler_bound_, false, false, pending_bound_, pending_budget_,
                            started_, wall_check_after_};
        pending_ = true;
        pending_bound_ = handler_bound_;
        pending_budget_ = handler_budget_;
        in_handler_ = true;
        return saved;
    }
    const CpuTime now = thread_cpu_time();
    start_pending_budget(now);
    HandlerBudget saved{deadline_, handler_bound_, true, false, pending_bound_, pending_budget_,
                        started_, wall_check_after_};
    deadline_ = earliest(handler_bound_, now + handler_budget_);
    handler_bound_ = deadline_;
    started_ = now;
    note_deadline_seen(now);
    return saved;
}

void LuaVm::end_handler_budget(const HandlerBudget& saved) noexcept {
    const bool spent = !saved.in_handler && !pending_;
    const CpuTime started = started_;
    deadline_ = saved.deadline;
    handler_bound_ = saved.handler_bound;
    in_handler_ = saved.in_handler;
    pending_ = saved.pending;
    pending_bound_ = saved.pending_bound;
    pending_budget_ = saved.pending_budget;
    started_ = saved.started;
    wall_check_after_ = saved.wall_check_after;
    if (spent && deadline_) {
        // The guard's own code goes on with the budget it had left.
        const CpuTime now = thread_cpu_time();
        deadline_ = earliest(handler_bound_, *deadline_ + (now - started));
        note_deadline_seen(now);
    }
}

ScriptDeadline::ScriptDeadline(LuaVm& vm, std::chrono::milliseconds budget, HandlerLimit handlers)
    : vm_(vm), previous_handler_budget_(vm.handler_budget_), previous_in_handler_(vm.in_handler_) {
    const LuaVm::CpuTime now = thread_cpu_time();
    // A handler waiting to start its budget starts it here, so that this
    // guard keeps within it.
    if (vm_.pending_) {
        vm_.start_pending_budget(now);
        vm_.note_deadline_seen(now);
    }
    previous_ = vm_.deadline_;
    previous_handler_bound_ = vm_.handler_bound_;
    previous_wall_check_after_ = vm_.wall_check_after_;
    // An outermost guard begins a fresh run: earlier stops are not its own.
    if (!vm_.deadline_) {
        vm_.first_overrun_.reset();
        vm_.first_overrun_traceback_.reset();
        vm_.handler_budget_ = budget;
    } else {
        vm_.handler_budget_ = std::min<LuaVm::CpuTime>(vm_.handler_budget_, budget);
    }
    vm_.deadline_ = earliest(vm_.deadline_, now + budget);
    // The bound is what a handler's budget may not pass, and what the time
    // a handler spent can give back to the guard's code at most: none.
    if (handlers == HandlerLimit::WithinGuard) vm_.handler_bound_ = earliest(vm_.handler_bound_, vm_.deadline_);
    vm_.in_handler_ = false;
    vm_.note_deadline_seen(now);
}

ScriptDeadline::~ScriptDeadline() {
    vm_.deadline_ = previous_;
    vm_.handler_bound_ = previous_handler_bound_;
    vm_.handler_budget_ = previous_handler_budget_;
    vm_.in_handler_ = previous_in_handler_;
    vm_.wall_check_after_ = previous_wall_check_after_;
    if (lua_gethookcount(vm_.state()) != kInstructionsPerCheck) {
        lua_sethook(vm_.state(), deadline_hook, LUA_MASKCOUNT, kInstructionsPerCheck);
    }
}

LuaResult<void> load_text_chunk(lua_State* L, std::string_view source, const std::string& chunk_name) {
    if (!source.empty() && static_cast<unsigned char>(source.front()) == 0x1B) {
        return unexpected(LuaError{"syntax error: " + chunk_name +
                                   ": precompiled binary chunks are not loaded; only Lua source text is accepted."});
    }
    int status = luaL_loadbuffer(L, source.data(), source.size(), chunk_name.c_str());
    if (status == 0) return {};
    std::string message = error_text_at(L, -1);
    lua_pop(L, 1);
    if (status == LUA_ERRMEM) message = "not enough memory to compile " + chunk_name;
    return unexpected(LuaError{"syntax error: " + message});
}

LuaResult<void> protected_call(lua_State* L, int nargs, int nresults, int handler) {
    LuaVm* vm = LuaVm::from_state(L);
    if (!vm) {
        if (lua_pcall(L, nargs, nresults, handler) == 0) return {};
        std::string message = error_text_at(L, -1);
        lua_pop(L, 1);
        return unexpected(LuaError{std::move(message)});
    }
    const int base = lua_gettop(L) - nargs - 1;
    if (vm->protected_depth_++ == 0) {
        vm->memory_limit_hit_ = false;
        vm->memory_limit_place_.clear();
        vm->memory_limit_placed_ = false;
        vm->stopped_ = false;
        vm->first_overrun_.reset();
        vm->first_overrun_traceback_.reset();
    }
    bool previous = vm->set_limit_enforced(true);
    int status = lua_pcall(L, nargs, nresults, handler);
    vm->set_limit_enforced(previous);
    const bool outermost = --vm->protected_depth_ == 0;
    const bool memory_limit_hit = vm->memory_limit_hit_;
    const bool stopped = outermost && (memory_limit_hit || vm->stopped_);
    std::optional<std::string> message;
    if (memory_limit_hit || status == LUA_ERRMEM) {
        message = vm->memory_limit_place_ + vm->memory_limit_text();
    } else if (status != 0) {
        // Code that caught the stop's error runs on into further stops, so
        // the error that surfaces names wherever the last one hit (often the
        // host's own Lua); the first names the code that ran too long.
        message = stopped && vm->first_overrun_ ? *vm->first_overrun_ : error_text_at(L, -1);
    }
    // A script that caught the cap's error may have returned normally: its
    // results go with its error value, so the stack is the same either way.
    if (message) lua_settop(L, base);
    if (outermost && (memory_limit_hit || vm->stopped_)) {
        // Lua 5.1 has no emergency collection: what the stopped script built
        // (often a runaway loop's gigabyte) stays allocated until a full
        // cycle, and the next run would meet the cap with it still there.
        if (lua_cpcall(L, collect_all_garbage, nullptr) != 0) lua_pop(L, 1);
        if (vm->stop_reset_) vm->stop_reset_(L);
        vm->memory_limit_hit_ = false;
        vm->memory_limit_place_.clear();
        vm->memory_limit_placed_ = false;
        vm->stopped_ = false;
    }
    if (!message) return {};
    return unexpected(LuaError{std::move(*message), stopped});
}

namespace {

// The level whose place a stop names: the innermost function of a file (an
// addon's, Blizzard's), so that a loop that calls into the host's own Lua is
// named by the file that loops; the given level when no file is running.
int stop_place_level(lua_State* L, int level) {
    lua_Debug info;
    for (int at = level; lua_getstack(L, at, &info); ++at) {
        if (lua_getinfo(L, "S", &info) != 0 && info.source && info.source[0] == '@') return at;
    }
    return level;
}

}  // namespace

int raise_script_stop(lua_State* L, ScriptStopReason reason, int level) {
    LuaVm* vm = LuaVm::from_state(L);
    // From here every instruction raises, so code that catches the error
    // with pcall cannot run on: the error climbs out through every
    // protected call to the host's. Callers are Lua's own hook and native
    // functions that hold no C++ object, so the jump skips no destructor.
    lua_sethook(L, deadline_hook, LUA_MASKCOUNT, 1);
    luaL_where(L, stop_place_level(L, level));
    if (vm) {
        // The stopped code is still on the stack from level 0 (the native
        // function that stops it, or the hook's running function) up.
        vm->note_overrun_stack(L, 0);
        if (reason == ScriptStopReason::MemoryLimit) vm->note_memory_limit_stop(L);
    }
    switch (reason) {
        case ScriptStopReason::MemoryLimit:
            lua_pushfstring(L, "Lua memory limit of %d MB reached; the script was stopped.",
                            vm ? static_cast<int>(vm->memory_limit() >> 20) : 0);
            break;
        case ScriptStopReason::Cancelled:
            lua_pushliteral(L, "The request was cancelled, so the script was stopped.");
            break;
        case ScriptStopReason::None:
        case ScriptStopReason::TimeLimit:
            lua_pushliteral(L, "Script ran past its time limit and was stopped (an endless loop?).");
            break;
    }
    lua_concat(L, 2);
    // The copy is made and gone before the error jumps.
    if (vm) vm->note_overrun(lua_tostring(L, -1));
    return lua_error(L);
}

std::string error_text_at(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        // error() takes any bytes; the host's copy of the message is text.
        return unicode::utf8_lossy(std::string_view(text, length));
    }
    if (lua_isnil(L, index)) return "nil";
    return std::string("(error object is a ") + luaL_typename(L, index) + " value)";
}

}  // namespace skv::lua
