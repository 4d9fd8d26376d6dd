// Feeds arbitrary bytes to the CSS tokenizer, the component-value grouping,
// the whitespace removal, serialisation, lengths with calc() and the
// rule-list reader, and checks that every token's repr is the source text
// at its offset.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vireolay/css_length/css_length.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/rules.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/css_tokenizer/tokenizer.h"

namespace {

using namespace vireolay;

void check_tokens(std::string_view text) {
    css_tokenizer::Tokenizer tokenizer(text);
    ComponentValue token;
    size_t last_end = 0;
    while (tokenizer.next(token)) {
        const size_t start = tokenizer.token_start();
        if (token.repr.empty() || start < last_end || start + token.repr.size() > text.size() ||
            text.substr(start, token.repr.size()) != token.repr) {
            std::abort();
        }
        last_end = start + token.repr.size();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    // The tokenizer must cope with text that skipped preprocessing, too.
    check_tokens(raw);
    const std::string text = css_parser::preprocess(raw);
    check_tokens(text);

    std::vector<ComponentValue> values =
        css_parser::parse_component_values(text, css_parser::kGroup);
    (void)css_parser::serialize_component_values(values, -1, false);
    (void)css_parser::contains_var(values);
    std::vector<ComponentValue> copy = values;
    css_parser::remove_whitespace(copy, (size & 1) != 0);
    (void)css_parser::serialize_component_values(copy, -1, true);

    // Every value as a length or an expression, evaluated when it parses.
    for (const ComponentValue& value : copy) {
        CssLength length;
        if (css_length::parse(length, value, css_length::kLength | css_length::kPercentage,
                              {"auto"}) &&
            length.calc) {
            (void)css_length::evaluate(*length.calc, nullptr, 100);
            (void)css_length::value_against(length, 100);
        }
    }

    css_parser::ComponentValueStream stream(css_tokenizer::tokenize(text));
    const auto rules = css_parser::consume_rule_list(stream, true);
    for (const auto& rule : rules) {
        css_parser::ComponentValueStream inner(rule.block.children);
        (void)css_parser::consume_rule_list(inner, false);
    }
    return 0;
}
