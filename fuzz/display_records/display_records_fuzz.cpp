// Reads arbitrary bytes as a display-record block. Nothing may crash or
// allocate past what the bytes can hold; a block that reads must write
// back within the same caps, and what it writes must read back to the
// same bytes when written once more.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "widget/wire/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    remote::RemoteCaps caps;
    caps.max_display_records = 4096;
    caps.max_record_text_bytes = 65536;
    const auto decoded = wire::decode_display_records(bytes, caps);
    if (!decoded) {
        const std::string_view e = decoded.error();
        if (e != wire::kTruncated && e != wire::kNotARecordBlock && e != wire::kPastCaps &&
            e != wire::kUnknownKind && e != wire::kUnknownBits && e != wire::kBadReference) {
            std::abort();
        }
        return 0;
    }
    if (decoded->consumed > size) std::abort();
    std::string once;
    if (!wire::encode_display_records(once, caps, decoded->records)) std::abort();
    const auto again = wire::decode_display_records(once, caps);
    if (!again || again->consumed != once.size() ||
        again->records.size() != decoded->records.size()) {
        std::abort();
    }
    std::string twice;
    if (!wire::encode_display_records(twice, caps, again->records) || twice != once) std::abort();
    return 0;
}
