#include "native_host/host/security_attributes.h"

#include <cstring>
#include "native_host/host/text.h"
#include <string_view>

namespace Platform::WidgetHelper {

namespace {

constexpr size_t P = sizeof(void*);
constexpr size_t align_up(size_t v, size_t a) {
    return (v + a - 1) / a * a;
}
// A record: the counted name {u16 length, u16 maximum, pointer}, u16 type,
// u16 reserved, u32 flags, u32 value count, the values' pointer.
constexpr size_t kNamePointer = align_up(4, P);
// With 8-byte pointers the name pointer is at 8, the type at 16, the values' pointer at 32 and a
// record takes 40 bytes; with 4-byte pointers these are 4, 8, 20 and 24.
constexpr size_t kTypeAt = kNamePointer + P;
constexpr size_t kValuesAt = align_up(kTypeAt + 12, P);
constexpr size_t kRecord = align_up(kValuesAt + P, P);

constexpr std::string_view kMalformed = "the token's security attributes are malformed";
constexpr std::u16string_view kName = u"WIN://NOALLAPPPKG";

// Copies the bytes out because a record need only be 4-byte aligned, while it may hold 8-byte
// pointers.
template <class T>
T load(const uint8_t* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// Whether [address, address + length) lies inside the block.
bool inside(uintptr_t base, size_t size, uintptr_t address, uint64_t length) {
    // Comparing the length with what remains avoids an overflowing address + length. For base 1000
    // and size 100, address 1090 with length 20 fails, as only 10 bytes remain.
    if (address < base) return false;
    uintptr_t offset = address - base;
    return offset <= size && length <= uint64_t(size - offset);
}

char16_t upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

// The length is in UTF-16 units and no terminator is expected; letter case is ignored for a to z
// only.
bool names_match(const uint8_t* name, size_t units) {
    if (units != kName.size()) return false;
    for (size_t i = 0; i < units; ++i)
        if (upper(load<char16_t>(name + 2 * i)) != upper(kName[i])) return false;
    return true;
}

}  // namespace

std::string check_security_attributes(const uint8_t* block, size_t size) {
    if (block == nullptr || size < kSecurityAttributesHeader) return std::string(kMalformed);
    const uintptr_t base = reinterpret_cast<uintptr_t>(block);
    uint16_t version = load<uint16_t>(block);
    if (version != 1) return text("the token's security attributes version is {}", version);
    uint32_t count = load<uint32_t>(block + 4);
    uintptr_t records = load<uintptr_t>(block + 8);
    // The product is taken in 64 bits, so a huge count cannot wrap to a small length. With a count
    // of 0 the records' pointer is not examined, and the result is the missing-attribute text.
    if (count > 0 && (!inside(base, size, records, uint64_t(count) * kRecord) || records % 4 != 0))
        return std::string(kMalformed);
    const uint8_t* found = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = block + (records - base) + size_t(i) * kRecord;
        uint16_t name_bytes = load<uint16_t>(record);
        uintptr_t name = load<uintptr_t>(record + kNamePointer);
        if (name_bytes % 2 != 0) return std::string(kMalformed);
        if (name_bytes > 0 && (!inside(base, size, name, name_bytes) || name % 2 != 0))
            return std::string(kMalformed);
        // An empty name is skipped before its pointer is used, because the bounds check above did
        // not cover it.
        if (name_bytes == 0 || !names_match(block + (name - base), name_bytes / 2)) continue;
        // A second record of the same name is refused, so the result never depends on which one
        // comes first.
        if (found != nullptr) return std::string(kMalformed);
        found = record;
    }
    if (found == nullptr) return "the token is not a less privileged AppContainer token";
    uint16_t type = load<uint16_t>(found + kTypeAt);
    if (type != 2) return text("the token's WIN://NOALLAPPPKG type is {}", type);
    uint32_t values = load<uint32_t>(found + kTypeAt + 8);
    if (values != 1) return text("the token's WIN://NOALLAPPPKG has {} values", values);
    uintptr_t value = load<uintptr_t>(found + kValuesAt);
    // Only the 8 bytes of the single value are needed; the count was fixed at 1 above.
    if (!inside(base, size, value, 8) || value % 8 != 0) return std::string(kMalformed);
    uint64_t v = load<uint64_t>(block + (value - base));
    if (v != 1) return text("the token's WIN://NOALLAPPPKG value is {}", v);
    return {};
}

}  // namespace Platform::WidgetHelper
