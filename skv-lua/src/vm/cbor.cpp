#include "skv/lua/vm/cbor.h"

#include <lua5.1/lua.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "vm/encoding_walk.h"

namespace skv::lua {

namespace {

using encoding_walk::TableShape;
using encoding_walk::TableWalk;
using encoding_walk::WriteError;
using WriteResult = std::optional<WriteError>;

constexpr unsigned char kUndefined = 0xF7;

void append_big_endian(std::string& out, std::uint64_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void append_head(std::string& out, unsigned major, std::uint64_t argument) {
    unsigned char type = static_cast<unsigned char>(major << 5);
    if (argument < 24) {
        out.push_back(static_cast<char>(type | argument));
    } else if (argument < 0x100) {
        out.push_back(static_cast<char>(type | 24));
        append_big_endian(out, argument, 1);
    } else if (argument < 0x10000) {
        out.push_back(static_cast<char>(type | 25));
        append_big_endian(out, argument, 2);
    } else if (argument <= 0xFFFFFFFFull) {
        out.push_back(static_cast<char>(type | 26));
        append_big_endian(out, argument, 4);
    } else {
        out.push_back(static_cast<char>(type | 27));
        append_big_endian(out, argument, 8);
    }
}

// The half-precision bits that hold `value` exactly, if any (finite, non-zero values only).
std::optional<std::uint16_t> exact_half(double value) {
    double magnitude = std::fabs(value);
    if (magnitude > 65504.0) return std::nullopt;
    int exponent = std::ilogb(magnitude);
    bool normal = exponent >= -14;
    int quantum = normal ? exponent - 10 : -24;
    double scaled = std::ldexp(magnitude, -quantum);
    if (std::trunc(scaled) != scaled) return std::nullopt;
    auto significand = static_cast<std::uint16_t>(scaled);
    std::uint16_t sign = std::signbit(value) ? 0x8000 : 0;
    if (!normal) return static_cast<std::uint16_t>(sign | significand);
    return static_cast<std::uint16_t>(sign | ((exponent + 15) << 10) | (significand - 1024));
}

void append_number(std::string& out, double x) {
    auto integer = encoding_walk::number_as_integer(x);
    constexpr double kTwo64 = 18446744073709551616.0;
    if (integer) {
        if (*integer >= 0) append_head(out, 0, static_cast<std::uint64_t>(*integer));
        else append_head(out, 1, static_cast<std::uint64_t>(-1 - *integer));
        return;
    }
    if (std::isfinite(x) && std::trunc(x) == x && x >= -kTwo64 && x < kTwo64) {
        if (x >= 0) {
            append_head(out, 0, static_cast<std::uint64_t>(x));
        } else {
            double argument = -1.0 - x;
            append_head(out, 1, argument >= kTwo64 ? std::numeric_limits<std::uint64_t>::max()
                                                   : static_cast<std::uint64_t>(argument));
        }
        return;
    }
    if (std::isnan(x)) {
        out.append("\xF9\x7E\x00", 3);
    } else if (std::isinf(x)) {
        out.append(x > 0 ? std::string_view("\xF9\x7C\x00", 3) : std::string_view("\xF9\xFC\x00", 3));
    } else if (auto half = exact_half(x)) {
        out.push_back(static_cast<char>(0xF9));
        append_big_endian(out, *half, 2);
    } else if (static_cast<double>(static_cast<float>(x)) == x) {
        float single = static_cast<float>(x);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &single, sizeof bits);
        out.push_back(static_cast<char>(0xFA));
        append_big_endian(out, bits, 4);
    } else {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        out.push_back(static_cast<char>(0xFB));
        append_big_endian(out, bits, 8);
    }
}

WriteResult write_value(lua_State* L, int index, std::string& out, TableWalk& walk);

// A value in an item's place: with the ignore flag, a value that fails is
// cut back and written as undefined.
WriteResult write_item(lua_State* L, int index, std::string& out, TableWalk& walk) {
    std::size_t mark = out.size();
    WriteResult failed = write_value(L, index, out, walk);
    if (!failed || !walk.ignore_errors() || failed->ends_call) return failed;
    out.resize(mark);
    if (auto over = walk.charge(1)) return over;
    out.push_back(static_cast<char>(kUndefined));
    return std::nullopt;
}

WriteResult write_table(lua_State* L, int index, std::string& out, TableWalk& walk) {
    TableShape shape;
    if (auto refused = walk.enter(L, index, shape)) return refused;
    WriteResult failed;
    if (shape.is_sequence) {
        append_head(out, 4, shape.count);
        for (std::size_t i = 1; i <= shape.count && !failed; ++i) {
            lua_rawgeti(L, index, static_cast<int>(i));
            failed = write_item(L, lua_gettop(L), out, walk);
            lua_pop(L, 1);
        }
    } else {
        // The head carries the count of entries actually written, so the
        // entries are gathered first.
        std::string entries;
        std::size_t written = 0;
        lua_pushnil(L);
        while (lua_next(L, index) != 0) {
            int value = lua_gettop(L);
            std::size_t mark = entries.size();
            if (WriteResult key_failed = write_value(L, value - 1, entries, walk)) {
                if (!walk.ignore_errors() || key_failed->ends_call) {
                    failed = std::move(key_failed);
                    lua_pop(L, 2);
                    break;
                }
                entries.resize(mark);
                lua_pop(L, 1);
                continue;
            }
            failed = write_item(L, value, entries, walk);
            lua_pop(L, 1);
            if (failed) {
                lua_pop(L, 1);
                break;
            }
            ++written;
        }
        if (!failed) {
            append_head(out, 5, written);
            out += entries;
        }
    }
    walk.leave();
    return failed;
}

WriteResult write_value(lua_State* L, int index, std::string& out, TableWalk& walk) {
    int type = lua_type(L, index);
    switch (type) {
        case LUA_TNIL:
            if (auto over = walk.charge(1)) return over;
            out.push_back(static_cast<char>(0xF6));
            return std::nullopt;
        case LUA_TBOOLEAN:
            if (auto over = walk.charge(1)) return over;
            out.push_back(static_cast<char>(lua_toboolean(L, index) ? 0xF5 : 0xF4));
            return std::nullopt;
        case LUA_TNUMBER:
            if (auto over = walk.charge(9)) return over;
            append_number(out, lua_tonumber(L, index));
            return std::nullopt;
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* bytes = lua_tolstring(L, index, &length);
            if (auto over = walk.charge(9 + length)) return over;
            append_head(out, 2, length);
            out.append(bytes, length);
            return std::nullopt;
        }
        case LUA_TTABLE:
            if (auto over = walk.charge(9)) return over;
            return write_table(L, index, out, walk);
        default:
            return WriteError{encoding_walk::unsupported_type_message(type)};
    }
}

// Reading.

constexpr const char* kPrefix = "DeserializeCBOR: ";

class CborReader {
public:
    CborReader(lua_State* L, std::string_view bytes) : L_(L), bytes_(bytes) {}

    // Pushes one value on success.
    Result<void, std::string> read_value(int depth);
    bool at_end() const { return pos_ == bytes_.size(); }

private:
    std::size_t left() const { return bytes_.size() - pos_; }
    Result<std::uint64_t, std::string> read_big_endian(int count);
    Result<void, std::string> read_array(std::uint64_t count, int depth);
    Result<void, std::string> read_map(std::uint64_t count, int depth);

    lua_State* L_;
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// Appended in place: a prefix + text moved out of the function made GCC 12
// warn of a read past the string's own buffer in a Release build.
std::string ends_too_soon() {
    std::string text(kPrefix);
    text += "the data ends too soon";
    return text;
}

double half_to_double(std::uint16_t half) {
    int exponent = (half >> 10) & 0x1F;
    int significand = half & 0x3FF;
    double magnitude;
    if (exponent == 0) magnitude = std::ldexp(significand, -24);
    else if (exponent == 31) magnitude = significand == 0 ? HUGE_VAL : std::nan("");
    else magnitude = std::ldexp(significand + 1024, exponent - 25);
    return (half & 0x8000) ? -magnitude : magnitude;
}

Result<std::uint64_t, std::string> CborReader::read_big_endian(int count) {
    if (left() < static_cast<std::size_t>(count)) return unexpected(ends_too_soon());
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | static_cast<unsigned char>(bytes_[pos_++]);
    return value;
}

Result<void, std::string> CborReader::read_value(int depth) {
    if (left() == 0) return unexpected(ends_too_soon());
    auto head = static_cast<unsigned char>(bytes_[pos_++]);
    unsigned major = head >> 5;
    unsigned info = head & 0x1F;
    if (major == 7) {
        switch (info) {
            case 20: lua_pushboolean(L_, 0); return {};
            case 21: lua_pushboolean(L_, 1); return {};
            case 22:
            case 23: lua_pushnil(L_); return {};
            case 25: {
                auto bits = static_cast<std::uint16_t>(SKV_TRY(read_big_endian(2)));
                lua_pushnumber(L_, half_to_double(bits));
                return {};
            }
            case 26: {
                auto bits = static_cast<std::uint32_t>(SKV_TRY(read_big_endian(4)));
                float single = 0;
                std::memcpy(&single, &bits, sizeof single);
                lua_pushnumber(L_, single);
                return {};
            }
            case 27: {
                std::uint64_t bits = SKV_TRY(read_big_endian(8));
                double value = 0;
                std::memcpy(&value, &bits, sizeof value);
                lua_pushnumber(L_, value);
                return {};
            }
            default: return unexpected(std::string(kPrefix) + "unsupported simple value " + std::to_string(info));
        }
    }
    std::uint64_t argument = info;
    if (info >= 24 && info <= 27) {
        argument = SKV_TRY(read_big_endian(1 << (info - 24)));
    } else if (info >= 28 && info <= 30) {
        return unexpected(std::string(kPrefix) + "invalid item header " + std::to_string(info));
    } else if (info == 31) {
        return unexpected(std::string(kPrefix) + "indefinite lengths aren't supported");
    }
    switch (major) {
        case 0: lua_pushnumber(L_, static_cast<double>(argument)); return {};
        case 1: lua_pushnumber(L_, -1.0 - static_cast<double>(argument)); return {};
        case 2:
        case 3:
            if (argument > left()) return unexpected(ends_too_soon());
            lua_pushlstring(L_, bytes_.data() + pos_, static_cast<std::size_t>(argument));
            pos_ += static_cast<std::size_t>(argument);
            return {};
        case 4: return read_array(argument, depth);
        case 5: return read_map(argument, depth);
        default: return unexpected(std::string(kPrefix) + "tags aren't supported");
    }
}

Result<void, std::string> CborReader::read_array(std::uint64_t count, int depth) {
    if (depth >= encoding_walk::kTableDepthLimit) return unexpected(kPrefix + encoding_walk::depth_message());
    // Every item takes at least one byte, so a count beyond what is left is refused at once.
    if (count > left()) return unexpected(ends_too_soon());
    if (!lua_checkstack(L_, 4)) return unexpected(std::string(kPrefix) + "stack overflow");
    lua_newtable(L_);
    int table = lua_gettop(L_);
    for (std::uint64_t i = 1; i <= count; ++i) {
        SKV_TRY(read_value(depth + 1));
        if (lua_isnil(L_, -1)) lua_pop(L_, 1);
        else lua_rawseti(L_, table, static_cast<int>(i));
    }
    return {};
}

Result<void, std::string> CborReader::read_map(std::uint64_t count, int depth) {
    if (depth >= encoding_walk::kTableDepthLimit) return unexpected(kPrefix + encoding_walk::depth_message());
    // Halving the bytes left instead of doubling the count: a count near
    // 2^64 must not wrap around and pass.
    if (count > left() / 2) return unexpected(ends_too_soon());
    if (!lua_checkstack(L_, 4)) return unexpected(std::string(kPrefix) + "stack overflow");
    lua_newtable(L_);
    int table = lua_gettop(L_);
    for (std::uint64_t i = 0; i < count; ++i) {
        SKV_TRY(read_value(depth + 1));
        if (lua_isnil(L_, -1) || (lua_type(L_, -1) == LUA_TNUMBER && std::isnan(lua_tonumber(L_, -1)))) {
            return unexpected(std::string(kPrefix) + "a map key can't be nil or NaN");
        }
        SKV_TRY(read_value(depth + 1));
        if (lua_isnil(L_, -1)) lua_pop(L_, 2);
        else lua_rawset(L_, table);
    }
    return {};
}

}  // namespace

Result<std::string, std::string> serialize_cbor(lua_State* L, int index, bool ignore_errors) {
    TableWalk walk(ignore_errors);
    std::string out;
    int top = lua_gettop(L);
    if (index < 0) index = top + 1 + index;
    WriteResult failed = write_item(L, index, out, walk);
    lua_settop(L, top);
    if (failed) return unexpected(std::move(failed->message));
    return out;
}

Result<void, std::string> deserialize_cbor(lua_State* L, std::string_view bytes) {
    if (bytes.empty()) {
        lua_pushnil(L);
        return {};
    }
    int top = lua_gettop(L);
    CborReader reader(L, bytes);
    auto read = reader.read_value(0);
    if (read && !reader.at_end()) read = unexpected(std::string(kPrefix) + "extra data after the value");
    if (!read) {
        lua_settop(L, top);
        return read;
    }
    return {};
}

}  // namespace skv::lua
