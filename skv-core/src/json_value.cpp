#include "skv/core/json_value.h"

#include <algorithm>

namespace skv {

namespace {

auto lower_bound_key(auto& members, std::string_view key) {
    return std::lower_bound(members.begin(), members.end(), key,
                            [](const JsonMember& m, std::string_view k) { return std::string_view(m.key) < k; });
}

}  // namespace

JsonObject JsonObject::from_members(std::vector<JsonMember> members) {
    std::stable_sort(members.begin(), members.end(),
                     [](const JsonMember& a, const JsonMember& b) { return a.key < b.key; });
    // Of equal keys, the stable sort keeps the order they came in: the last one's value wins, as with set.
    std::vector<JsonMember> unique;
    unique.reserve(members.size());
    for (JsonMember& member : members) {
        if (!unique.empty() && unique.back().key == member.key) {
            unique.back().value = std::move(member.value);
        } else {
            unique.push_back(std::move(member));
        }
    }
    JsonObject object;
    object.members_ = std::move(unique);
    return object;
}

void JsonObject::set(std::string key, JsonValue value) {
    // Keys written in order, as the writers and most readers give them, go straight to the end.
    if (members_.empty() || members_.back().key < key) {
        members_.push_back(JsonMember{std::move(key), std::move(value)});
        return;
    }
    auto it = lower_bound_key(members_, key);
    if (it != members_.end() && it->key == key) {
        it->value = std::move(value);
        return;
    }
    members_.insert(it, JsonMember{std::move(key), std::move(value)});
}

const JsonValue* JsonObject::find(std::string_view key) const {
    auto it = lower_bound_key(members_, key);
    return it != members_.end() && it->key == key ? &it->value : nullptr;
}

JsonValue* JsonObject::find(std::string_view key) {
    auto it = lower_bound_key(members_, key);
    return it != members_.end() && it->key == key ? &it->value : nullptr;
}

bool JsonObject::operator==(const JsonObject& other) const { return members_ == other.members_; }

double JsonValue::as_number() const {
    switch (kind()) {
        case Kind::Unsigned: return static_cast<double>(as_unsigned());
        case Kind::Signed: return static_cast<double>(as_signed());
        case Kind::Float: return as_float();
        default: return 0.0;
    }
}

}  // namespace skv
