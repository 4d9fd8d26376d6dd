#pragma once

// Declaration blocks: reading name, colon, value and "!important" from
// component values, the host's veto, and handing each declaration to the
// property value parser, which stores it in a DeclarationStore.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/css_parser/name_cache.h"
#include "vireolay/css_tokenizer/component_value.h"
#include "vireolay/css_tokenizer/tokenizer.h"
#include "vireolay/declarations/declarations.h"
#include "vireolay/string_id/string_table.h"
#include "vireolay/style_host/style_host.h"

namespace vireolay {

// Parses one declaration's value and stores what the property accepts.
struct PropertyParser {
    const void* context = nullptr;
    void (*parse)(const void* context, DeclarationStore& store, StringTable& names,
                  StringId property, std::vector<ComponentValue> value, std::string_view base_url,
                  bool important, const StyleHost* host) = nullptr;
};

// What every parse of CSS text is given: the name table, the host (may be
// null: nothing is filtered, resolved or asked) and the property parser.
struct ParseEnvironment {
    StringTable* names = nullptr;
    const StyleHost* host = nullptr;
    PropertyParser properties;
};

namespace style {

// The parser used when the environment names none: a non-empty value that
// is a valid raw value is stored as it is.
void store_raw_value(const void* context, DeclarationStore& store, StringTable& names,
                     StringId property, std::vector<ComponentValue> value,
                     std::string_view base_url, bool important, const StyleHost* host);

// True unless the list holds at its top level "!", ")", ";", "]", "}", a
// bad string or a bad url, or inside a function or block ")", "]", "}", a
// bad string or a bad url, or an empty function or block.
bool is_valid_raw_value(const std::vector<ComponentValue>& values);

}  // namespace style

namespace css_parser {

// Reads the block's grouped component values (whitespace still present)
// as declarations and stores each through the environment's property
// parser.
void parse_declarations(DeclarationStore& store, const ParseEnvironment& environment,
                        const std::vector<ComponentValue>& values, std::string_view base_url);
// The same for a block that is no longer needed: the values are moved into
// the declarations, not copied.
void parse_declarations(DeclarationStore& store, const ParseEnvironment& environment,
                        std::vector<ComponentValue>&& values, std::string_view base_url);
// The same for a block read as grouped token records (whitespace still
// present): without a property parser or a declaration filter each value
// is packed straight from the records.
void parse_declarations(DeclarationStore& store, const ParseEnvironment& environment,
                        std::span<const css_tokenizer::Token> records,
                        const css_tokenizer::TokenText& texts, std::string_view base_url,
                        NameCache* name_cache = nullptr);

}  // namespace css_parser
}  // namespace vireolay
