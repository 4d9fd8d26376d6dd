// Unicode normalisation against every line of the normalisation test file,
// and the composition and ordering rules the file does not single out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva/korva_vm/string/unicode_normalize.h"
#include "korva/wtf8/text_buffer.h"

namespace korva::unicode {
namespace {

#include "korva/korva_vm/string/tests/normalization_test_data.inc"

// UTF-8 text of code points written in hexadecimal, separated by spaces.
std::string text_of(std::string_view hex) {
    std::string out;
    size_t i = 0;
    while (i < hex.size()) {
        size_t end = hex.find(' ', i);
        if (end == std::string_view::npos) end = hex.size();
        const uint32_t cp = uint32_t(std::stoul(std::string(hex.substr(i, end - i)), nullptr, 16));
        uint8_t bytes[4];
        out.append(reinterpret_cast<const char*>(bytes), wtf8::encode_code_point(cp, bytes));
        i = end + 1;
    }
    return out;
}

std::string normalized(const std::string& text, NormalizationForm form) {
    return normalize_text(text, form).value_or(text);
}

// The conformance rules of the file: NFC(c1..c3) = c2, NFC(c4, c5) = c4,
// NFD(c1..c3) = c3, NFD(c4, c5) = c5, NFKC(any) = c4, NFKD(any) = c5.
TEST(UnicodeNormalize, EveryLineOfTheTestFileHolds) {
    size_t failures = 0;
    for (const NormalizationTestLine& line : kNormalizationTestLines) {
        const std::string c[5] = {text_of(line.source), text_of(line.nfc), text_of(line.nfd),
                                  text_of(line.nfkc), text_of(line.nfkd)};
        const std::string* want_nfc[5] = {&c[1], &c[1], &c[1], &c[3], &c[3]};
        const std::string* want_nfd[5] = {&c[2], &c[2], &c[2], &c[4], &c[4]};
        for (int k = 0; k < 5; ++k) {
            const bool ok = normalized(c[k], NormalizationForm::NFC) == *want_nfc[k] &&
                            normalized(c[k], NormalizationForm::NFD) == *want_nfd[k] &&
                            normalized(c[k], NormalizationForm::NFKC) == c[3] &&
                            normalized(c[k], NormalizationForm::NFKD) == c[4];
            if (!ok && ++failures <= 20)
                ADD_FAILURE() << "part " << line.part << " line " << line.source << " column "
                              << k + 1;
        }
    }
    EXPECT_EQ(failures, 0u);
}

// Text that passes the quick check is answered as none (no copy); a
// quick-check No or Maybe gives the normalised text, the same text where a
// Maybe turns out to be in the form.
TEST(UnicodeNormalize, QuickCheckAnswers) {
    const struct {
        std::string_view hex;
        NormalizationForm form;
        bool answered_none;
    } cases[] = {
        {"0061 0062", NormalizationForm::NFC, true},
        {"00C5", NormalizationForm::NFC, true},
        {"0041 030A", NormalizationForm::NFC, false},
        {"00C5", NormalizationForm::NFD, false},
        {"0041 030A", NormalizationForm::NFD, true},
        {"FB01", NormalizationForm::NFC, true},
        {"FB01", NormalizationForm::NFKC, false},
        {"0301 0041", NormalizationForm::NFC, false},
        {"0064 0307 0323", NormalizationForm::NFD, false},
        {"AC00", NormalizationForm::NFC, true},
        {"1100 1161", NormalizationForm::NFC, false},
        {"0065 0301", NormalizationForm::NFKC, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!normalize_text(text_of(c.hex), c.form).has_value(), c.answered_none)
            << c.hex << " form " << int(c.form);
    EXPECT_FALSE(normalize_text("", NormalizationForm::NFD).has_value());
}

TEST(UnicodeNormalize, CompositionAndOrdering) {
    const struct {
        std::string_view source;
        NormalizationForm form;
        std::string_view expected;
    } cases[] = {
        {"0041 030A", NormalizationForm::NFC, "00C5"},
        {"00C5", NormalizationForm::NFD, "0041 030A"},
        {"FB01", NormalizationForm::NFKD, "0066 0069"},
        {"1100 1161 11A8", NormalizationForm::NFC, "AC01"},
        {"AC01", NormalizationForm::NFD, "1100 1161 11A8"},
        {"AC00", NormalizationForm::NFD, "1100 1161"},
        {"0064 0307 0323", NormalizationForm::NFD, "0064 0323 0307"},
        {"0064 0307 0323", NormalizationForm::NFC, "1E0D 0307"},
        // Two marks of one class keep their order; the second is blocked.
        {"0061 0301 0300", NormalizationForm::NFC, "00E1 0300"},
        {"0061 0300 0301", NormalizationForm::NFD, "0061 0300 0301"},
        // A supplementary composition pair.
        {"11099 110BA", NormalizationForm::NFC, "1109A"},
        {"1611E 1611E", NormalizationForm::NFC, "16121"},
        // A composition exclusion is never formed.
        {"0915 093C", NormalizationForm::NFC, "0915 093C"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalized(text_of(c.source), c.form), text_of(c.expected)) << c.source;
}

// A run of 25 marks of mixed classes is put in class order, ties in input
// order, as short runs are.
TEST(UnicodeNormalize, LongRunsOfMarksSortStably) {
    const uint32_t marks[] = {0x0301, 0x0323, 0x0300, 0x0316, 0x0302,
                              0x0317, 0x0303, 0x0318, 0x0304};
    std::string source = "a";
    std::vector<std::pair<uint8_t, uint32_t>> want;
    for (int i = 0; i < 25; ++i) {
        const uint32_t m = marks[i % 9];
        uint8_t bytes[4];
        source.append(reinterpret_cast<const char*>(bytes), wtf8::encode_code_point(m, bytes));
        want.push_back({combining_class(m), m});
    }
    std::stable_sort(want.begin(), want.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::string expected = "a";
    for (auto& [cc, m] : want) {
        uint8_t bytes[4];
        expected.append(reinterpret_cast<const char*>(bytes), wtf8::encode_code_point(m, bytes));
    }
    EXPECT_EQ(normalized(source, NormalizationForm::NFD), expected);
    EXPECT_EQ(combining_class(0x0323), 220);
    EXPECT_EQ(combining_class(0x0301), 230);
    EXPECT_EQ(combining_class(0x0041), 0);
}

}  // namespace
}  // namespace korva::unicode
