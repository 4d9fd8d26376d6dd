#pragma once
// Forgiving base64 decoding, the decoder behind the global `atob`: ASCII
// whitespace is dropped, up to two trailing "=" of a length that is a
// multiple of 4 are removed, and the rest must be base64 characters.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace korva::web {

// The decoded bytes, or nothing when the input is not forgiving base64
// (every cause fails the same way).
std::optional<std::vector<uint8_t>> forgiving_base64_decode(std::string_view input);

}  // namespace korva::web
