#pragma once
// Character references: reads one "&name;", "&#digits;" or "&#xhex;" at the
// input cursor and gives the code points it stands for.
#include <cstdint>
#include <span>
#include <string_view>

#include "vireolay/html_parser/utf8.h"

namespace vireolay::html_parser::char_ref {

struct CharRefOutput {
    int32_t first = -1;   // -1: no reference was read
    int32_t second = -1;  // the second code point of the names that stand for two
};

struct ReadResult {
    CharRefOutput output;
    bool clean = true;  // the reference recorded no parse error
};

// Reads a reference with the cursor on the "&". `additional_allowed` is a code
// point that ends the attempt at once (-1 for none); `in_attribute` is true
// inside attribute values. On return the cursor stands after the consumed
// reference, or back on the "&" when nothing was consumed.
ReadResult read_reference(InputCursor& cursor, ParseErrorList& errors, uint32_t tab_stop,
                          int32_t additional_allowed, bool in_attribute);

// One entry of the named reference table: its name without the "&" (with the
// ";" when it has one) and its code points.
struct NamedEntity {
    uint32_t name_offset;
    uint8_t name_length;
    int32_t first;
    int32_t second;  // -1 when the name stands for one code point
};

// The table, sorted by the bytes of the names.
std::span<const NamedEntity> named_entities();
std::string_view named_entity_name(const NamedEntity& entity);

// The longest table name that is a prefix of `text`: its index, or -1.
int32_t longest_named_match(std::string_view text);

}  // namespace vireolay::html_parser::char_ref
