/*
 * Templates hold only the type-dependent code and reach the Lua stack through the plain functions
 * in detail, so an includer needs no Lua header.
 */
#pragma once
// Template bodies of host_args.h.

namespace skv::lua {

namespace detail {
enum class ListEntry { End, Table, Other };
// Pushes t[i], read raw, and says what it is.
ListEntry push_list_entry(lua_State* L, int table_index, int i);
void pop_one(lua_State* L);
int absolute_index(lua_State* L, int index);
int top(lua_State* L);
}  // namespace detail

template <class I>
Result<std::optional<I>, std::string> optional_integer_arg(lua_State* L, int index) {
    if (is_nil_or_none(L, index)) return std::optional<I>();
    auto value = integer_arg<I>(L, index);
    if (!value) return unexpected(std::move(value).error());
    return std::optional<I>(*value);
}

template <class Row>
void for_each_table_entry(lua_State* L, int table_index, Row&& row) {
    // A relative index such as -1 would mean the pushed entry, not the table, after the first
    // push.
    table_index = detail::absolute_index(L, table_index);
    for (int i = 1;; ++i) {
        detail::ListEntry entry = detail::push_list_entry(L, table_index, i);
        if (entry == detail::ListEntry::End) {
            detail::pop_one(L);
            return;
        }
        // The row must leave the stack height unchanged, since the pop below removes whatever is
        // on top.
        if (entry == detail::ListEntry::Table) row(detail::top(L));
        detail::pop_one(L);
    }
}

}  // namespace skv::lua
