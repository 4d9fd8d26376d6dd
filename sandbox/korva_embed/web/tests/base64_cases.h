/*
 * Pairs each input text with the outcome a decoder must give, in one inline array that several
 * test programs can include without duplicate definitions. The rows cover whitespace in different
 * places, padding of right and wrong length, and bytes outside the alphabet. Inputs with a zero
 * byte carry an explicit length, since a plain literal would end at that byte.
 */
#pragma once
// The web platform's forgiving-base64 table: the decoder's tests and the
// tests of the global atob both run it.
#include <cstdint>
#include <string>
#include <vector>

namespace korva::web::testing {

// When ok is false the bytes are left empty and mean nothing, so a test should look at ok before
// comparing them. An empty list with ok set is a real expectation: the empty input decodes to no
// bytes.
struct Case {
    std::string input;
    bool ok;
    std::vector<uint8_t> bytes;
};

// The letters a, b, c, d have the values 26, 27, 28, 29, which join to 0x69B71D, hence 105, 183,
// 29. It has to stay above kCases, whose rows copy it while they are being initialized.
inline const std::vector<uint8_t> kAbcd = {105, 183, 29};

// The web platform's forgiving-base64 table (input, then the bytes or a
// failure).
inline const Case kCases[] = {
    {"", true, {}},
    {"abcd", true, kAbcd},
    {" abcd", true, kAbcd},
    {"abcd ", true, kAbcd},
    {" abcd===", false, {}},
    {"abcd=== ", false, {}},
    {"abcd ===", false, {}},
    {"a", false, {}},
    {"ab", true, {105}},
    {"abc", true, {105, 183}},
    {"abcde", false, {}},
    {"\xF0\x90\x80\x80", false, {}},
    {"=", false, {}},
    {"==", false, {}},
    {"===", false, {}},
    {"====", false, {}},
    {"=====", false, {}},
    {"a=", false, {}},
    {"a==", false, {}},
    {"a===", false, {}},
    {"a====", false, {}},
    {"a=====", false, {}},
    {"ab=", false, {}},
    {"ab==", true, {105}},
    {"ab===", false, {}},
    {"ab====", false, {}},
    {"ab=====", false, {}},
    {"abc=", true, {105, 183}},
    {"abc==", false, {}},
    {"abc===", false, {}},
    {"abc====", false, {}},
    {"abc=====", false, {}},
    {"abcd=", false, {}},
    {"abcd==", false, {}},
    {"abcd===", false, {}},
    {"abcd====", false, {}},
    {"abcd=====", false, {}},
    {"abcde=", false, {}},
    {"abcde==", false, {}},
    {"abcde===", false, {}},
    {"abcde====", false, {}},
    {"abcde=====", false, {}},
    {"=a", false, {}},
    {"=a=", false, {}},
    {"a=b", false, {}},
    {"a=b=", false, {}},
    {"ab=c", false, {}},
    {"ab=c=", false, {}},
    {"abc=d", false, {}},
    {"abc=d=", false, {}},
    {"ab\x0B"
     "cd",
     false,
     {}},
    {"ab\xE3\x80\x80"
     "cd",
     false,
     {}},
    {"ab\xE3\x80\x81"
     "cd",
     false,
     {}},
    {"ab\tcd", true, kAbcd},
    {"ab\ncd", true, kAbcd},
    {"ab\fcd", true, kAbcd},
    {"ab\rcd", true, kAbcd},
    {"ab cd", true, kAbcd},
    {"ab\xC2\xA0"
     "cd",
     false,
     {}},
    {"ab\t\n\f\r cd", true, kAbcd},
    {" \t\n\f\r ab\t\n\f\r cd\t\n\f\r ", true, kAbcd},
    {"ab\t\n\f\r =\t\n\f\r =\t\n\f\r ", true, {105}},
    {"A", false, {}},
    {"/A", true, {252}},
    {"//A", true, {255, 240}},
    {"///A", true, {255, 255, 192}},
    {"////A", false, {}},
    {"/", false, {}},
    {"A/", true, {3}},
    {"AA/", true, {0, 15}},
    {"AAAA/", false, {}},
    {"AAA/", true, {0, 0, 63}},
    {std::string("\0nonsense", 9), false, {}},
    {std::string("abcd\0nonsense", 13), false, {}},
    {"YQ", true, {0x61}},
    {"YR", true, {0x61}},
    {"YQ==", true, {0x61}},
    {"YQ=", false, {}},
    {"Y Q = =", true, {0x61}},
    {"~~", false, {}},
    {"..", false, {}},
    {"--", false, {}},
    {"__", false, {}},
    {"+/+/", true, {0xFB, 0xFF, 0xBF}},
};

}  // namespace korva::web::testing
