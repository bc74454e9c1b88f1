/*
 * Compares two sets of API documentation and lists what was removed, added, renamed or changed. A
 * merge walk over two sorted maps splits off the names that one side lacks; for most kinds
 * unique_pairs then joins a removed and an added entry when their definitions point to each other
 * and nothing else. Pairs become renames, the unpaired rest stays removed or added, and a second
 * walk reports shared names whose definitions differ. The intermediate lists only borrow names and
 * values from the maps, which must outlive them. Each kind appends to one list, and diff_api_docs
 * puts that list in its final order.
 */
#include "skv/app/patch_report/api_doc_diff.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

namespace skv {

namespace {

using lua::ApiDocs;
using lua::ApiFunctionDoc;
using lua::ApiParam;
using ParamList = std::vector<ApiParam>;

// A view of a map's key and a pointer to its value, valid as long as that map lives and keeps the
// element.
template <class V>
struct Entry {
    std::string_view name;
    const V* value = nullptr;
};

// The names that only one side has, each side in name order.
template <class V>
struct Candidates {
    std::vector<Entry<V>> removed;
    std::vector<Entry<V>> added;
};

// Relies on both maps having the same sort order, so one pass is enough: the smaller front name
// can't occur later on the other side. From {a, b} to {b, c} gives removed a and added c. Once one
// map runs out, the rest of the other is one-sided.
template <class V>
Candidates<V> one_sided_entries(const std::map<std::string, V>& from, const std::map<std::string, V>& to) {
    Candidates<V> out;
    auto f = from.begin();
    auto t = to.begin();
    while (f != from.end() || t != to.end()) {
        if (t == to.end() || (f != from.end() && f->first < t->first)) {
            out.removed.push_back({f->first, &f->second});
            ++f;
        } else if (f == from.end() || t->first < f->first) {
            out.added.push_back({t->first, &t->second});
            ++t;
        } else {
            ++f;
            ++t;
        }
    }
    return out;
}

// Every rename test includes an equality of definitions; candidates are
// bucketed by an injective text of that definition so that only look-alikes
// are ever compared, which keeps the pairing fast when thousands of names
// move at once. The pairs and their order are those of comparing everything.
void append_sized(std::string& key, std::string_view text) {
    // The length in front keeps neighbouring texts apart: without it "ab" then "c" would give the
    // same key as "a" then "bc". The bytes are in the machine's own order, which is fine for keys
    // that are only compared in memory.
    const std::uint64_t size = text.size();
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key.append(text);
}

void append_param_key(std::string& key, const ApiParam& param) {
    append_sized(key, param.name);
    append_sized(key, param.type);
    // One fixed byte, so the next parameter's key starts at a known place.
    key.push_back(param.nilable ? '1' : '0');
}

std::string param_list_key(const ParamList& params) {
    std::string key;
    const std::uint64_t count = params.size();
    // The count lets two lists be joined into one key. Without it, a function taking one parameter
    // and one returning that same parameter would look alike.
    key.append(reinterpret_cast<const char*>(&count), sizeof count);
    for (const ApiParam& param : params) append_param_key(key, param);
    return key;
}

// Positions in the removed and added lists of one Candidates value, not in the maps.
struct Pair {
    std::size_t removed = 0;
    std::size_t added = 0;
};

// The unique pairs, in the order of the removed candidates. `key_of` gives
// the definition text, `extra` the rest of the rename test, `eligible` the
// precondition of a removed candidate.
template <class V, class KeyOf, class Extra, class Eligible>
std::vector<Pair> unique_pairs(const Candidates<V>& c, KeyOf key_of, Extra extra, Eligible eligible) {
    // A pair needs uniqueness in both directions: one added entry fits the removed one, and one
    // removed entry fits that added one. Anything less clear is left out, and the caller then
    // lists it as plain removals and additions.
    std::vector<Pair> pairs;
    if (c.removed.empty() || c.added.empty()) return pairs;
    std::vector<std::string> removed_keys;
    removed_keys.reserve(c.removed.size());
    std::unordered_map<std::string, std::vector<std::size_t>> removed_by_key;
    std::unordered_map<std::string, std::vector<std::size_t>> added_by_key;
    for (std::size_t i = 0; i < c.removed.size(); ++i) {
        // Kept by position because the main loop needs each key again, for the added bucket and
        // for the rivals.
        removed_keys.push_back(key_of(c.removed[i]));
        removed_by_key[removed_keys.back()].push_back(i);
    }
    for (std::size_t i = 0; i < c.added.size(); ++i) added_by_key[key_of(c.added[i])].push_back(i);

    std::vector<bool> added_taken(c.added.size(), false);
    for (std::size_t r = 0; r < c.removed.size(); ++r) {
        if (!eligible(c.removed[r])) continue;
        auto bucket = added_by_key.find(removed_keys[r]);
        if (bucket == added_by_key.end()) continue;
        std::optional<std::size_t> match;
        bool ambiguous = false;
        for (std::size_t a : bucket->second) {
            if (!extra(c.removed[r], c.added[a])) continue;
            // A second fit settles that the removed entry is ambiguous, so the rest of the bucket
            // doesn't matter.
            if (match) {
                ambiguous = true;
                break;
            }
            match = a;
        }
        if (!match || ambiguous || added_taken[*match]) continue;
        // The check from the other side. If removed A and B and added C all share a definition, A
        // finds only C, but C has two rivals, so no pair is made. The entry itself is in its own
        // bucket, so a clear match counts exactly 1.
        std::size_t rivals = 0;
        for (std::size_t r2 : removed_by_key[removed_keys[r]]) {
            if (extra(c.removed[r2], c.added[*match]) && ++rivals > 1) break;
        }
        if (rivals != 1) continue;
        added_taken[*match] = true;
        pairs.push_back({r, *match});
    }
    return pairs;
}

std::string prefixed(std::string_view prefix, std::string_view name) {
    std::string out;
    out.reserve(prefix.size() + name.size());
    out.append(prefix);
    out.append(name);
    return out;
}

// A pair becomes a single entry under the new name with the old name inside the change, so neither
// of its halves may also be listed as removed or added. The prefix goes on both names.
template <class V>
void emit_one_sided(std::vector<ApiChange>& out, ApiKind kind, std::string_view prefix, const Candidates<V>& c,
                    const std::vector<Pair>& pairs) {
    std::vector<bool> removed_paired(c.removed.size(), false);
    std::vector<bool> added_paired(c.added.size(), false);
    for (const Pair& pair : pairs) {
        removed_paired[pair.removed] = true;
        added_paired[pair.added] = true;
    }
    for (std::size_t i = 0; i < c.removed.size(); ++i) {
        if (!removed_paired[i]) out.push_back({kind, prefixed(prefix, c.removed[i].name), ApiChangeType::removed(), {}, {}});
    }
    for (std::size_t i = 0; i < c.added.size(); ++i) {
        if (!added_paired[i]) out.push_back({kind, prefixed(prefix, c.added[i].name), ApiChangeType::added(), {}, {}});
    }
    for (const Pair& pair : pairs) {
        out.push_back({kind, prefixed(prefix, c.added[pair.added].name),
                       ApiChangeType::renamed(prefixed(prefix, c.removed[pair.removed].name)), {}, {}});
    }
}

// Calls `both` with (name, from value, to value) for every name both maps hold.
template <class V, class Both>
void for_each_common(const std::map<std::string, V>& from, const std::map<std::string, V>& to, Both both) {
    // Ends as soon as either map does, since no shared name can follow.
    auto f = from.begin();
    auto t = to.begin();
    while (f != from.end() && t != to.end()) {
        if (f->first < t->first) {
            ++f;
        } else if (t->first < f->first) {
            ++t;
        } else {
            both(f->first, f->second, t->second);
            ++f;
            ++t;
        }
    }
}

void diff_functions(const ApiDocs& from, const ApiDocs& to, std::vector<ApiChange>& out) {
    // The key covers arguments and returns, and rename_candidate_matches adds the test on names.
    // Functions with neither arguments nor returns are kept out of the pairing: their empty
    // definition says nothing about identity.
    const auto c = one_sided_entries(from.functions, to.functions);
    const auto pairs = unique_pairs(
        c, [](const Entry<ApiFunctionDoc>& e) { return param_list_key(e.value->arguments) + param_list_key(e.value->returns); },
        [](const Entry<ApiFunctionDoc>& x, const Entry<ApiFunctionDoc>& y) {
            return rename_candidate_matches(x.name, *x.value, y.name, *y.value);
        },
        [](const Entry<ApiFunctionDoc>& e) { return !e.value->arguments.empty() || !e.value->returns.empty(); });
    emit_one_sided(out, ApiKind::Function, "", c, pairs);
    for_each_common(from.functions, to.functions,
                    [&](const std::string& name, const ApiFunctionDoc& before, const ApiFunctionDoc& after) {
                        if (before == after) return;
                        out.push_back({ApiKind::Function, name,
                                       ApiChangeType::changed(function_signature_text(before),
                                                              function_signature_text(after)),
                                       {}, {}});
                    });
}

void diff_events(const ApiDocs& from, const ApiDocs& to, std::vector<ApiChange>& out) {
    const auto c = one_sided_entries(from.events, to.events);
    // Names play no part here: one removed and one added event with the same non-empty payload are
    // a rename if no other one-sided event shares that payload.
    const auto pairs = unique_pairs(
        c, [](const Entry<ParamList>& e) { return param_list_key(*e.value); },
        [](const Entry<ParamList>&, const Entry<ParamList>&) { return true; },
        [](const Entry<ParamList>& e) { return !e.value->empty(); });
    emit_one_sided(out, ApiKind::Event, "", c, pairs);
    for_each_common(from.events, to.events, [&](const std::string& name, const ParamList& before, const ParamList& after) {
        if (before == after) return;
        out.push_back({ApiKind::Event, name,
                       ApiChangeType::changed(event_payload_text(before), event_payload_text(after)), {}, {}});
    });
}

using EnumValues = std::map<std::string, std::optional<std::int64_t>>;

// No value means that the documentation gave none as a number, which is worded so that a change
// can read "= 5" to "an expression".
std::string enum_value_text(const std::optional<std::int64_t>& value) {
    if (!value) return "an expression";
    std::string text = "= ";
    text += std::to_string(*value);
    return text;
}

// Gives each value its full name, such as "Enum.Quality.Rare", so that the results need no further
// prefix.
EnumValues values_by_full_name(const std::string& enumeration, const EnumValues& values) {
    EnumValues out;
    for (const auto& [name, value] : values) out.emplace("Enum." + enumeration + "." + name, value);
    return out;
}

void diff_enums(const ApiDocs& from, const ApiDocs& to, std::vector<ApiChange>& out) {
    const auto whole = one_sided_entries(from.enums, to.enums);
    // An enum that one side lacks is one entry, without its values. With no pairs passed in, a
    // renamed enum shows as one removal and one addition.
    emit_one_sided(out, ApiKind::Enum, "Enum.", whole, {});
    for_each_common(from.enums, to.enums, [&](const std::string& enumeration, const EnumValues& before_values,
                                              const EnumValues& after_values) {
        // These maps are local to the call, and the entries in `c` point into them, so `c` mustn't
        // leave this lambda.
        const EnumValues before = values_by_full_name(enumeration, before_values);
        const EnumValues after = values_by_full_name(enumeration, after_values);
        const auto c = one_sided_entries(before, after);
        const auto pairs = unique_pairs(
            c,
            [](const Entry<std::optional<std::int64_t>>& e) {
                // e.value points to an optional, hence the double dereference for the number. The
                // value 3 gives "v3" and a missing value "n". A removed and an added name that
                // alone hold 3 are a rename; if two added names hold 3, nothing is paired.
                std::string key(1, *e.value ? 'v' : 'n');
                if (*e.value) key += std::to_string(**e.value);
                return key;
            },
            [](const auto&, const auto&) { return true; },
            [](const Entry<std::optional<std::int64_t>>& e) { return e.value->has_value(); });
        emit_one_sided(out, ApiKind::Enum, "", c, pairs);
        for_each_common(before, after, [&](const std::string& name, const auto& x, const auto& y) {
            if (x == y) return;
            out.push_back({ApiKind::Enum, name, ApiChangeType::changed(enum_value_text(x), enum_value_text(y)), {}, {}});
        });
    });
}

// Leaves out the field's name, which the entry already carries.
std::string field_text(const ApiParam& field) { return field.nilable ? field.type + "?" : field.type; }

std::map<std::string, ApiParam> fields_by_full_name(const std::string& structure, const ParamList& fields) {
    std::map<std::string, ApiParam> out;
    // If a structure lists a field name twice, the later one wins.
    for (const ApiParam& field : fields) out.insert_or_assign(structure + "." + field.name, field);
    return out;
}

void diff_structures(const ApiDocs& from, const ApiDocs& to, std::vector<ApiChange>& out) {
    // As with enums, a structure that one side lacks is a single entry; only structures on both
    // sides are compared field by field.
    const auto whole = one_sided_entries(from.structures, to.structures);
    emit_one_sided(out, ApiKind::Structure, "", whole, {});
    for_each_common(from.structures, to.structures,
                    [&](const std::string& structure, const ParamList& before_fields, const ParamList& after_fields) {
                        const auto before = fields_by_full_name(structure, before_fields);
                        const auto after = fields_by_full_name(structure, after_fields);
                        const auto c = one_sided_entries(before, after);
                        const auto pairs = unique_pairs(
                            c,
                            [](const Entry<ApiParam>& e) {
                                std::string key;
                                append_param_key(key, *e.value);
                                return key;
                            },
                            [](const auto&, const auto&) { return true; }, [](const auto&) { return true; });
                        emit_one_sided(out, ApiKind::Structure, "", c, pairs);
                        for_each_common(before, after, [&](const std::string& name, const ApiParam& x, const ApiParam& y) {
                            // Covers the nilable flag as well as the type, so "number" to
                            // "number?" is a change.
                            if (x == y) return;
                            out.push_back({ApiKind::Structure, name,
                                           ApiChangeType::changed(field_text(x), field_text(y)), {}, {}});
                        });
                    });
}

void diff_constants(const ApiDocs& from, const ApiDocs& to, std::vector<ApiChange>& out) {
    const auto c = one_sided_entries(from.constants, to.constants);
    // Constants are never paired as renames. Their values are compared as text, so a different
    // spelling of the same number counts as a change.
    emit_one_sided(out, ApiKind::Constant, "Constants.", c, {});
    for_each_common(from.constants, to.constants,
                    [&](const std::string& key, const std::string& before, const std::string& after) {
                        if (before == after) return;
                        out.push_back({ApiKind::Constant, "Constants." + key, ApiChangeType::changed(before, after), {}, {}});
                    });
}

std::string joined_params(const ParamList& params) {
    std::string out;
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i > 0) out += ", ";
        out += param_text(params[i]);
    }
    return out;
}

// Splits at the last ':' or '.', whichever comes later, or gives npos for a plain global name.
std::size_t last_separator(std::string_view name) { return name.find_last_of(":."); }

}  // namespace

// Gives "id: number?" for a nilable parameter, or the bare type when it has no name.
std::string param_text(const ApiParam& param) {
    std::string out = param.name.empty() ? param.type : param.name + ": " + param.type;
    if (param.nilable) out += '?';
    return out;
}

std::string event_payload_text(const ParamList& payload) {
    std::string out(1, '(');
    out += joined_params(payload);
    out += ')';
    return out;
}

// Gives "(id: number) -> (name: string?)"; without returns the arrow is left out, and without
// arguments the brackets stay as "()".
std::string function_signature_text(const ApiFunctionDoc& function) {
    std::string out(1, '(');
    out += joined_params(function.arguments);
    out += ')';
    if (!function.returns.empty()) {
        out += " -> (";
        out += joined_params(function.returns);
        out += ')';
    }
    return out;
}

// "A.B.c" gives "A.B" and a plain global name gives an empty view, so all global names share one
// namespace. The result points into `name` and must not outlive it.
std::string_view api_namespace(std::string_view name) {
    const std::size_t at = last_separator(name);
    return at == std::string_view::npos ? std::string_view() : name.substr(0, at);
}

// The part after the last separator, or the whole of a plain name. This too is a view into `name`.
std::string_view api_base_name(std::string_view name) {
    const std::size_t at = last_separator(name);
    return at == std::string_view::npos ? name : name.substr(at + 1);
}

bool rename_candidate_matches(std::string_view removed_name, const ApiFunctionDoc& removed, std::string_view added_name,
                              const ApiFunctionDoc& added) {
    // One half of the name must survive. "C_Old.Get" to "C_New.Get" keeps the base and "C_X.Get"
    // to "C_X.Fetch" the namespace, while "C_Old.Get" to "C_New.Fetch" keeps neither and is no
    // rename.
    const bool related =
        api_namespace(removed_name) == api_namespace(added_name) || api_base_name(removed_name) == api_base_name(added_name);
    // Within unique_pairs the shared key already implies equal definitions; comparing them here
    // makes the test hold for a direct call too.
    return related && removed.arguments == added.arguments && removed.returns == added.returns;
}

std::vector<ApiChange> diff_api_docs(const ApiDocs& from, const ApiDocs& to) {
    std::vector<ApiChange> changes;
    diff_functions(from, to, changes);
    diff_events(from, to, changes);
    diff_enums(from, to, changes);
    diff_structures(from, to, changes);
    diff_constants(from, to, changes);
    // Orders by the declaration order of ApiKind and then by name. Being stable, the sort leaves
    // entries with the same kind and name in the order they were appended.
    std::stable_sort(changes.begin(), changes.end(), [](const ApiChange& a, const ApiChange& b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.name < b.name;
    });
    return changes;
}

}  // namespace skv
