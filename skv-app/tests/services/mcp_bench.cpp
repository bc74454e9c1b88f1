// Round trips through the tool server's request handling over a headless
// application with the example workspace loaded: a ping, a small Lua chunk
// run in the world with its answer enveloped, and a hot reload of the addon.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "skv/app/model/app_commands.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/agent_tools/app_tool_host.h"
#include "skv/app/agent_tools/json_rpc.h"
#include "skv/app/agent_tools/mcp_progress.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

struct Server {
    fs::path data = fs::temp_directory_path() / "skv-mcp-bench";
    std::unique_ptr<App> app;
    std::unique_ptr<ToolHost> host;
    std::unique_ptr<AgentGuide> guide = make_embedded_agent_guide();

    Server() {
        fs::remove_all(data);
        app = new_app_state(data, std::nullopt, std::string(SKV_SOURCE_DIR) + "/examples/HelloSkarvel");
        // As `--mcp` serves it.
        set_up_reloads_ahead(*app);
        host = make_app_tool_host(*app);
    }
    ~Server() {
        std::error_code ec;
        fs::remove_all(data, ec);
    }
};

// One for every benchmark: they share its data folder.
Server& shared_server() {
    static Server server;
    return server;
}

void round_trips(benchmark::State& state, std::string_view line) {
    Server& server = shared_server();
    ToolProgress progress;
    for (auto _ : state) {
        auto answer = handle_mcp_request(*server.host, *server.guide, line, progress);
        benchmark::DoNotOptimize(answer);
    }
}

void BM_McpPing(benchmark::State& state) { round_trips(state, R"({"jsonrpc":"2.0","id":1,"method":"ping"})"); }
BENCHMARK(BM_McpPing)->Unit(benchmark::kMicrosecond);

void BM_McpRunLua(benchmark::State& state) {
    round_trips(state, R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"run_lua",)"
                       R"("arguments":{"code":"return 1 + 1, 'a'"}}})");
}
BENCHMARK(BM_McpRunLua)->Unit(benchmark::kMicrosecond);

void BM_McpReload(benchmark::State& state) {
    round_trips(state, R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"reload","arguments":{}}})");
}
BENCHMARK(BM_McpReload)->Unit(benchmark::kMillisecond);

// A reload as an author meets it: saves come far apart next to a reload, so
// the state set up ahead after the last one is ready. The pause is not timed.
void BM_McpReloadAfterPause(benchmark::State& state) {
    Server& server = shared_server();
    ToolProgress progress;
    const std::string_view line =
        R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"reload","arguments":{}}})";
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        state.ResumeTiming();
        auto answer = handle_mcp_request(*server.host, *server.guide, line, progress);
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_McpReloadAfterPause)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace skv
