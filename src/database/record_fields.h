#pragma once

#include <cstddef>
#include <tuple>
#include <utility>

// The data members of a plain record type (a row or a change record), in declaration order, as a
// tuple of references: the members are the one list of a record's fields, and the templates that
// read, write, print and check records walk that tuple alongside the table description.
//
// A record is an aggregate of at most kMostFields members, without base classes; its member
// count is found by how many initialisers it accepts.

namespace record_fields {

inline constexpr std::size_t kMostFields = 16;

namespace detail {

// Stands in for any member's initialiser.
struct AnyInit {
    template <class T> operator T() const; // declared only: never called
};

template <class T, std::size_t... I>
constexpr bool takes(std::index_sequence<I...>)
{
    return requires { T{(void(I), AnyInit{})...}; };
}

template <class T, std::size_t N = 0> constexpr std::size_t count()
{
    if constexpr (N > kMostFields || !takes<T>(std::make_index_sequence<N + 1>{}))
        return N;
    else
        return count<T, N + 1>();
}

} // namespace detail

template <class T> inline constexpr std::size_t memberCount = detail::count<T>();

// Every member, by reference (const if the record is).
template <class T> constexpr auto tie(T& r)
{
    constexpr std::size_t n = memberCount<std::remove_const_t<T>>;
    static_assert(n <= kMostFields, "a record with more members than kMostFields");
    if constexpr (n == 1) {
        auto& [a] = r;
        return std::tie(a);
    } else if constexpr (n == 2) {
        auto& [a, b] = r;
        return std::tie(a, b);
    } else if constexpr (n == 3) {
        auto& [a, b, c] = r;
        return std::tie(a, b, c);
    } else if constexpr (n == 4) {
        auto& [a, b, c, d] = r;
        return std::tie(a, b, c, d);
    } else if constexpr (n == 5) {
        auto& [a, b, c, d, e] = r;
        return std::tie(a, b, c, d, e);
    } else if constexpr (n == 6) {
        auto& [a, b, c, d, e, f] = r;
        return std::tie(a, b, c, d, e, f);
    } else if constexpr (n == 7) {
        auto& [a, b, c, d, e, f, g] = r;
        return std::tie(a, b, c, d, e, f, g);
    } else if constexpr (n == 8) {
        auto& [a, b, c, d, e, f, g, h] = r;
        return std::tie(a, b, c, d, e, f, g, h);
    } else if constexpr (n == 9) {
        auto& [a, b, c, d, e, f, g, h, i] = r;
        return std::tie(a, b, c, d, e, f, g, h, i);
    } else if constexpr (n == 10) {
        auto& [a, b, c, d, e, f, g, h, i, j] = r;
        return std::tie(a, b, c, d, e, f, g, h, i, j);
    } else if constexpr (n == 11) {
        auto& [a, b, c, d, e, f, g, h, i, j, k] = r;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k);
    } else if constexpr (n == 12) {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l] = r;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l);
    } else if constexpr (n == 13) {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l, m] = r;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m);
    } else if constexpr (n == 14) {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, o] = r;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, o);
    } else if constexpr (n == 15) {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, o, p] = r;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, o, p);
    } else {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q] = r;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q);
    }
}

// The first `n` members (a change record's columns, without the rowid slot that follows them).
template <std::size_t n, class T> constexpr auto tieFirst(T& r)
{
    auto all = tie(r);
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::tie(std::get<I>(all)...);
    }(std::make_index_sequence<n>{});
}

} // namespace record_fields
