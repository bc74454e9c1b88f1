#pragma once
// What the CBOR and JSON writers share: how a Lua number counts as an
// integer, the walk over a table (cycle and depth checks, the sequence test)
// and the bound on how much a serialisation may produce.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct lua_State;

namespace skv::lua::encoding_walk {

inline constexpr int kTableDepthLimit = 100;
// A table reached along many paths is written once per path, so a small
// table graph can describe an output of astronomic size. Every byte a
// serialisation produces (cut-back bytes included) counts against this.
inline constexpr std::size_t kSerializedSizeLimit = 104'857'600;

// trunc(n) when -2^63 <= n < 2^63 and n lies within 2^-52 of it.
std::optional<std::int64_t> number_as_integer(double n);

std::string depth_message();
std::string unsupported_type_message(int lua_type);

struct WriteError {
    std::string message;
    // Not turned into a placeholder by the ignore flag: the call ends.
    bool ends_call = false;
};

struct TableShape {
    bool is_sequence = false;
    std::size_t count = 0;
};

class TableWalk {
public:
    explicit TableWalk(bool ignore_errors) : ignore_errors_(ignore_errors) {}
    bool ignore_errors() const { return ignore_errors_; }

    // Checks the table at `index` (absolute) against its ancestors and the
    // depth limit, makes it the innermost ancestor and measures it.
    std::optional<WriteError> enter(lua_State* L, int index, TableShape& shape);
    void leave() { ancestors_.pop_back(); }

    // Counts bytes about to be written; fails once the total passes the limit.
    std::optional<WriteError> charge(std::size_t bytes);

private:
    bool ignore_errors_;
    std::vector<const void*> ancestors_;
    std::size_t charged_ = 0;
};

}  // namespace skv::lua::encoding_walk
