#pragma once
// Text operations on WTF-8 bytes that the whole engine shares: finding an
// encoded lone surrogate, the lossy conversion to UTF-8 (U+FFFD for each
// lone surrogate), and a quoted rendering for invariant-stop messages.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korva::wtf8 {

struct EncodedSurrogate {
    uint32_t position;  // byte offset of the 0xED
    uint16_t unit;      // D800..DFFF
};

// The first encoded surrogate at or after byte `start`, stepping over one
// sequence at a time by its lead byte.
std::optional<EncodedSurrogate> find_encoded_surrogate(std::string_view text, uint32_t start);

// UTF-8 text made from WTF-8: the input itself when it is UTF-8 already,
// else an owned copy of the same length with each lone surrogate replaced
// by EF BF BD. Text that is not even WTF-8 has each maximal ill-formed
// stretch replaced by U+FFFD.
class LossyText {
  public:
    explicit LossyText(std::string_view text);
    LossyText(const LossyText&) = delete;
    LossyText& operator=(const LossyText&) = delete;
    std::string_view view() const { return owned_ ? std::string_view(*owned_) : borrowed_; }
    bool is_borrowed() const { return !owned_; }

  private:
    std::string_view borrowed_;
    std::optional<std::string> owned_;
};

// The text in double quotes, with quotes, backslashes and control
// characters escaped and each encoded surrogate as \u{hex}.
std::string debug_format(std::string_view text);

}  // namespace korva::wtf8
