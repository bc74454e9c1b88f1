#pragma once
// Where a dev-log line comes from, and what the library-conflict auditor
// found. Both are created by the Lua world's diagnostics, held in its
// queues, shown and filtered by the dev log, and written as JSON by the
// agent tools and the run report (never read back).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace skv {

struct DevLogCategory {
    // Lines of the host itself.
    struct Engine {
        bool operator==(const Engine&) const = default;
    };
    struct Workspace {
        bool operator==(const Workspace&) const = default;
    };
    struct HotReload {
        bool operator==(const HotReload&) const = default;
    };
    // Lines about game events.
    struct Event {
        bool operator==(const Event&) const = default;
    };
    // A call of a game API that only has a stub.
    struct UnimplementedApiWarning {
        std::string api_name;
        std::string caller_source;
        std::string default_return;
        bool operator==(const UnimplementedApiWarning&) const = default;
    };
    // Output of C_SKV.Log and C_SKV.Dump.
    struct CSkvLog {
        bool operator==(const CSkvLog&) const = default;
    };
    // Text that addon code printed or added to the default chat frame.
    struct ChatMirrored {
        bool operator==(const ChatMirrored&) const = default;
    };
    struct LuaError {
        bool operator==(const LuaError&) const = default;
    };
    // A warning about a UI definition; the field is the file and line.
    struct UiDefinitionWarning {
        std::string source_location;
        bool operator==(const UiDefinitionWarning&) const = default;
    };

    // In the order of Value's alternatives.
    enum class Kind : std::uint8_t {
        Engine,
        Workspace,
        HotReload,
        Event,
        UnimplementedApiWarning,
        CSkvLog,
        ChatMirrored,
        LuaError,
        UiDefinitionWarning,
    };

    using Value = std::variant<Engine, Workspace, HotReload, Event, UnimplementedApiWarning, CSkvLog, ChatMirrored,
                               LuaError, UiDefinitionWarning>;
    Value value;

    Kind kind() const { return static_cast<Kind>(value.index()); }
    // The value's name, as the JSON form and the dev log's filter show it.
    std::string_view name() const;
    bool operator==(const DevLogCategory& other) const { return value == other.value; }
};

// What the auditor found about one library or global.
struct ConflictFinding {
    // A later addon loaded a higher version of a library, which replaced the earlier one.
    struct CleanUpgrade {
        bool operator==(const CleanUpgrade&) const = default;
    };
    // A later addon registered the same version again and its copy was
    // ignored; the auditor's account of which addon did so after which.
    struct SilentHashMismatch {
        std::string offending_addon;
        bool operator==(const SilentHashMismatch&) const = default;
    };
    // Addon code set a global; where, and whether it looked like a missing `local`.
    struct GlobalPollution {
        std::string source_location;
        bool operator==(const GlobalPollution&) const = default;
    };

    enum class Kind : std::uint8_t { CleanUpgrade, SilentHashMismatch, GlobalPollution };

    using Value = std::variant<CleanUpgrade, SilentHashMismatch, GlobalPollution>;
    Value value;

    Kind kind() const { return static_cast<Kind>(value.index()); }
    std::string_view name() const;
    bool operator==(const ConflictFinding& other) const { return value == other.value; }
};

// The finding for the auditor's kind text: "UPGRADE", "HASH_MISMATCH", and
// every other kind a global pollution. The detail fills the finding's field.
ConflictFinding conflict_finding_from_kind(std::string_view kind, std::string detail);

// One finding of the library-conflict auditor with its context.
struct ConflictRecord {
    // The library's major name, or for a global the expression naming it (_G["Name"]).
    std::string symbol_or_library;
    // Absent for a global.
    std::optional<std::uint32_t> minor_version;
    // The addon whose copy is in use (for a global, the addon that was running).
    std::string active_winner_addon;
    std::vector<std::string> shadowed_addons;
    ConflictFinding finding;

    bool operator==(const ConflictRecord&) const = default;
};

}  // namespace skv
