#include <cstdio>

namespace {

constexpr const char* kUsage =
    "Usage: skv-app [--workspace <folder>] [--client <retail|ptr|xptr|beta|forever>] "
    "[--run-tests [--filter <text>] [--report-json <file>]] [--headless-check] "
    "[--package | --check] [--mcp | --mcp-connect <port>]\n";

}  // namespace

int main(int argc, char** argv) {
    std::fputs(kUsage, argc > 1 ? stderr : stdout);
    return argc > 1 ? 2 : 0;
}
