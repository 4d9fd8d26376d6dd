#include "vireolay/stylesheet/encodings.h"

#include <gtest/gtest.h>

namespace vireolay {
namespace {

TEST(Encodings, MarksSelectTheDecoder) {
    struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"p{}", "p{}"},
        {"\xEF\xBB\xBFp", "p"},
        {std::string("\xFF\xFEp\0{\0", 6), "p{"},
        {std::string("\xFE\xFF\0p\0{", 6), "p{"},
        {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},  // a surrogate pair
        {std::string("\xFF\xFE\x00\xDE", 4), "\xEF\xBF\xBD"},              // a lone trail
        {std::string("\xFF\xFE\x3D\xD8", 4), "\xEF\xBF\xBD"},              // a cut pair
        {std::string("\xFF\xFEp", 3), "\xEF\xBF\xBD"},                     // an odd byte
        {"\xC0p", "\xEF\xBF\xBDp"},
        {"\xE2\x82", "\xEF\xBF\xBD"},  // a truncated sequence is one replacement
        {"\xE0\x80p", "\xEF\xBF\xBD\xEF\xBF\xBDp"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xE2\x82p", "\xEF\xBF\xBDp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodings::decode_sheet(c.bytes), c.text);
    }
}

}  // namespace
}  // namespace vireolay
