#pragma once

// Passing a failed std::expected up to the caller unchanged.
//
//   KORVA_TRY(name, expression);
//     declares `auto name = (expression);` and returns its error when it
//     holds one; afterwards `*name` is the value.
//   KORVA_RETURN_IF_ERROR(result);
//     returns the error of an already declared result when it holds one.
//
// The enclosing function returns a std::expected (or a type built from a
// std::unexpected) whose error type takes the result's error.

#include <expected>  // IWYU pragma: export
#include <utility>

#define KORVA_TRY(name, ...)   \
    auto name = (__VA_ARGS__); \
    if (!name) [[unlikely]]    \
    return std::unexpected(std::move(name.error()))

#define KORVA_RETURN_IF_ERROR(result) \
    if (!(result)) [[unlikely]]       \
    return std::unexpected(std::move((result).error()))
