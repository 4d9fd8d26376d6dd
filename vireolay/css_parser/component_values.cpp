/*
 * Turns a flat run of CSS tokens into nested component values, with blocks and functions holding
 * their contents as children. A stream supplies records either from a tokenizer or from a ready
 * token list. The consume functions call each other recursively and share the stream's depth
 * counter, which bounds the recursion, and its scratch stack, where unfinished levels pile up
 * until their closing token arrives. Running out of input closes whatever is still open.
 */
#include "vireolay/css_parser/component_values.h"

#include "vireolay/css_parser/values.h"
#include "vireolay/css_tokenizer/tokenizer.h"

namespace vireolay::css_parser {
namespace {

bool is_opening(int32_t kind) {
    return kind == css_kind::kLeftParen || kind == css_kind::kLeftBracket ||
           kind == css_kind::kLeftBrace;
}

// Reads past the contents of a block or function that is too deep, up to
// the record that closes it, keeping count of what opens inside it.
void skip_nested(ComponentValueStream& stream, int32_t closing) {
    // The stack of awaited closers replaces recursion, so input nested beyond the limit costs no
    // call depth. A closer that does not match the top is ignored: when skipping to ) through "[ )
    // ] )", the first ) is passed over because ] is awaited.
    std::vector<int32_t> expected{closing};
    while (!expected.empty()) {
        const ComponentValue record = stream.next();
        if (record.kind == css_kind::kEnd) return;
        if (record.kind == expected.back()) {
            expected.pop_back();
        } else if (is_opening(record.kind)) {
            expected.push_back(css_kind::closing_of(record.kind));
        } else if (record.kind == css_kind::kFunctionToken) {
            expected.push_back(css_kind::kRightParen);
        }
    }
}

// Appends the records up to `closing` (dropped) or the end of the stream to
// `out`, grouping nested blocks and functions.
void consume_contents(ComponentValueStream& stream, int32_t closing,
                      std::vector<ComponentValue>& out) {
    ++stream.depth;
    std::vector<ComponentValue>& scratch = stream.scratch;
    // Records below base belong to enclosing levels that are still being read, so this level may
    // touch only what lies above it.
    const size_t base = scratch.size();
    while (true) {
        // Plain tokens are read straight into their place on the stack.
        stream.next_into(scratch.emplace_back());
        const int32_t kind = scratch.back().kind;
        // A closer of another kind does not end the level; it stays as an ordinary child, as ]
        // does in "( ] )".
        if (kind == css_kind::kEnd || kind == closing) {
            scratch.pop_back();
            break;
        }
        // The nested call works above the current top and leaves one grouped value in place of the
        // opening token, so this level's records stay contiguous.
        if (is_opening(kind) || kind == css_kind::kFunctionToken) group_top(stream);
    }
    // The count is known by now, so the children are allocated once and then moved over.
    out.reserve(out.size() + (scratch.size() - base));
    for (size_t i = base; i < scratch.size(); ++i) out.push_back(std::move(scratch[i]));
    scratch.resize(base);
    --stream.depth;
}

}  // namespace

ComponentValueStream::ComponentValueStream(std::string_view text)
    : tokenizer_(std::make_unique<css_tokenizer::Tokenizer>(text)) {}

void ComponentValueStream::fill() {
    // Keeps a second peek from reading another token over the one that is waiting.
    if (has_lookahead_) return;
    if (!tokenizer_->next(lookahead_)) {
        // The slot may still hold a record that next() moved out of, so it is reset before being
        // marked as the end.
        lookahead_ = ComponentValue();
        lookahead_.kind = css_kind::kEnd;
    }
    has_lookahead_ = true;
}

ComponentValue ComponentValueStream::next() {
    if (tokenizer_) {
        fill();
        has_lookahead_ = false;
        return std::move(lookahead_);
    }
    if (position_ >= values_.size()) {
        ComponentValue end;
        end.kind = css_kind::kEnd;
        return end;
    }
    // Moves the record out of the list, so a position can be read once. Past the end, position_
    // stays put and every further call gives kEnd.
    return std::move(values_[position_++]);
}

void ComponentValueStream::next_into(ComponentValue& out) {
    // A peeked record has to go out first, so the direct read is taken only when none is waiting.
    if (tokenizer_ && !has_lookahead_) {
        if (!tokenizer_->next(out)) {
            out = ComponentValue();
            out.kind = css_kind::kEnd;
        }
        return;
    }
    out = next();
}

int32_t ComponentValueStream::peek_kind() {
    if (tokenizer_) {
        fill();
        return lookahead_.kind;
    }
    return position_ < values_.size() ? values_[position_].kind : css_kind::kEnd;
}

ComponentValue consume_simple_block(ComponentValueStream& stream, int32_t opening) {
    ComponentValue block;
    block.kind = css_kind::block_of(opening);
    const int32_t closing = css_kind::closing_of(opening);
    // Too deep a block comes back without children, but its contents are still read past, so the
    // caller continues after the closing token.
    if (stream.depth >= kMaxNesting) {
        skip_nested(stream, closing);
        return block;
    }
    consume_contents(stream, closing, block.children);
    return block;
}

ComponentValue consume_function(ComponentValueStream& stream,
                                const ComponentValue& function_token) {
    ComponentValue function;
    function.kind = css_kind::kFunction;
    function.text = function_token.text;
    if (stream.depth >= kMaxNesting) {
        skip_nested(stream, css_kind::kRightParen);
        return function;
    }
    consume_contents(stream, css_kind::kRightParen, function.children);
    return function;
}

void group_top(ComponentValueStream& stream) {
    std::vector<ComponentValue>& scratch = stream.scratch;
    // The token is moved into a local because consuming the contents pushes onto scratch, and a
    // reallocation would leave a reference into it dangling.
    const ComponentValue opening = std::move(scratch.back());
    scratch.pop_back();
    ComponentValue grouped = opening.kind == css_kind::kFunctionToken
                                 ? consume_function(stream, opening)
                                 : consume_simple_block(stream, opening.kind);
    scratch.push_back(std::move(grouped));
}

// Stray closing tokens and kEnd come back unchanged; the loop in consume_component_values relies
// on the latter to stop.
ComponentValue consume_component_value(ComponentValueStream& stream) {
    ComponentValue record = stream.next();
    if (is_opening(record.kind)) return consume_simple_block(stream, record.kind);
    if (record.kind == css_kind::kFunctionToken) return consume_function(stream, record);
    return record;
}

std::vector<ComponentValue> consume_component_values(std::vector<ComponentValue> tokens) {
    ComponentValueStream stream(std::move(tokens));
    std::vector<ComponentValue> values;
    while (true) {
        ComponentValue value = consume_component_value(stream);
        if (value.kind == css_kind::kEnd) return values;
        values.push_back(std::move(value));
    }
}

std::vector<ComponentValue> parse_component_values(std::string_view text, uint32_t options) {
    std::vector<ComponentValue> values = css_tokenizer::tokenize(preprocess(text));
    if ((options & kGroup) != 0) values = consume_component_values(std::move(values));
    // Any option bit above the lowest one triggers this, with or without grouping.
    if (options > 1) remove_whitespace(values, false);
    return values;
}

}  // namespace vireolay::css_parser
