// The token security-attribute check over any bytes: taken as they stand,
// and as a well-formed block built from the input and then damaged at the
// input's chosen places, so that the pointers mostly point into the block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "native_host/host/security_attributes.h"
#include "platform/helper_host/security.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
    bool done() const { return at >= size; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // As they stand (in an aligned copy).
    std::vector<uint64_t> raw((size + 7) / 8 + 1, 0);
    if (size > 0) std::memcpy(raw.data(), data, size);
    (void)Platform::WidgetHelper::check_security_attributes(
        reinterpret_cast<const uint8_t*>(raw.data()), size);

    // Built, then damaged.
    Input in{data, size};
    platform::helper_host::SecurityState state;
    state.attributes.clear();
    state.attributes_version = in.byte() & 3;
    size_t count = in.byte() % 5;
    for (size_t i = 0; i < count; ++i) {
        platform::helper_host::SecurityAttribute a;
        size_t name = in.byte() % 24;
        const char* known = "WIN://NOALLAPPPKG";
        for (size_t k = 0; k < name; ++k) {
            uint8_t c = in.byte();
            a.name.push_back(c < 0x80 ? char16_t(c) : char16_t(known[k % 17] | (c & 0x20)));
        }
        a.value_type = uint16_t(in.byte() % 4);
        size_t values = in.byte() % 4;
        for (size_t v = 0; v < values; ++v) a.values.push_back(in.byte() % 3);
        state.attributes.push_back(a);
    }
    std::vector<uint8_t> block = platform::helper_host::security_attributes_block(state);
    while (!in.done() && !block.empty()) {
        size_t offset = in.byte() % block.size();
        block[offset] ^= in.byte();
    }
    size_t cut = block.size() - (in.byte() % 2 == 0 || block.empty() ? 0 : 1);
    (void)Platform::WidgetHelper::check_security_attributes(block.data(), cut);
    return 0;
}
