#pragma once
// The check of a token's security attributes: a less privileged
// AppContainer token carries WIN://NOALLAPPPKG as one unsigned 64-bit 1.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform::WidgetHelper {

// The block's fixed header: version, reserved, count and the records' pointer.
inline constexpr size_t kSecurityAttributesHeader = 8 + sizeof(void*);

// Checks the block as the system returned it (its pointers point into it);
// the failure text, empty when the attribute is there and holds 1. Any
// bytes are safe: nothing outside the block is read.
std::string check_security_attributes(const uint8_t* block, size_t size);

}  // namespace Platform::WidgetHelper
