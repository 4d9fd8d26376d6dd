#pragma once
// Unicode normalisation (NFC, NFD, NFKC, NFKD) of UTF-8 text, with the
// character data of the generated tables (unicode_tables.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korva::unicode {

enum class NormalizationForm : uint8_t { NFC, NFD, NFKC, NFKD };
enum class DecompositionKind : uint8_t { Canonical, Compatibility };

// The absence of a character.
inline constexpr uint32_t kNoCharacter = 0x110000;

uint8_t combining_class(uint32_t cp);
// The primary composite of two characters, or kNoCharacter.
uint32_t compose(uint32_t a, uint32_t b);

enum class QuickCheck : uint8_t { Yes, No, Maybe };
QuickCheck quick_check(std::string_view utf8, NormalizationForm form);

// None when the text is already in the form (the quick check answers
// Yes), else the normalised text.
std::optional<std::string> normalize_text(std::string_view utf8, NormalizationForm form);

// The normalised text, whatever the quick check says.
std::string decompose_into_string(std::string_view utf8, DecompositionKind kind);
std::string recompose_into_string(std::string_view utf8, DecompositionKind kind);

}  // namespace korva::unicode
