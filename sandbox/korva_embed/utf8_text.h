#pragma once
// UTF-8 checks of host bytes: the length of the valid run at a position and
// of the invalid sequence after it (the maximal prefix of a sequence that
// could still have been valid), and the lossy repair that replaces every
// invalid sequence with U+FFFD.
#include <cstdint>
#include <string>
#include <string_view>

namespace korva_embed {

// At `pos`: `valid` bytes of well-formed UTF-8, then, unless the text ends
// there, an invalid sequence of `invalid` bytes (at least 1).
struct Utf8Run {
    size_t valid = 0;
    size_t invalid = 0;
};
Utf8Run utf8_run(std::string_view bytes, size_t pos);

bool is_utf8(std::string_view bytes);

// The bytes with each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The engine's WTF-8 form of host bytes: valid UTF-8 as it stands; an
// encoded surrogate is kept (a low half right after a high half joins it
// into the 4-byte form of their code point); every other invalid sequence
// becomes U+FFFD.
std::string wtf8_from_host_bytes(std::string_view bytes);

// Copies the valid runs of `bytes` to a new text; at each invalid sequence
// `repair(out, pos, run)` appends what stands for it and answers how many
// bytes it took.
template <class Repair>
std::string repair_utf8(std::string_view bytes, Repair repair) {
    std::string out;
    out.reserve(bytes.size() + 8);
    size_t pos = 0;
    for (;;) {
        const Utf8Run run = utf8_run(bytes, pos);
        out.append(bytes.substr(pos, run.valid));
        pos += run.valid;
        if (run.invalid == 0) return out;
        pos += repair(out, pos, run);
    }
}

}  // namespace korva_embed
