/*
 * Walks the source bytes one code point at a time, keeping the byte index, the line and column,
 * and the current code point in step. The inline decode in the header settles plain ASCII and
 * hands the rest to decode_slow, which folds line ends, substitutes U+FFFD and reports bad input
 * through record. Each advance moves by the width the last decode set, so decoding must come
 * before moving. Marks allow going back, after which the same bytes are decoded again.
 */
#include "vireolay/html_parser/utf8.h"

#include "platform/utf8/utf8.h"
#include "vireolay/base/invariant.h"

namespace vireolay::html_parser {

bool is_disallowed_code_point(uint32_t cp) {
    if ((cp >= 0x01 && cp <= 0x08) || cp == 0x0B || (cp >= 0x0E && cp <= 0x1F)) return true;
    if (cp >= 0x7F && cp <= 0x9F) return true;
    if (cp >= 0xFDD0 && cp <= 0xFDEF) return true;
    // Matches the last two code points of each plane: 0x1FFFF & 0xFFFE gives 0xFFFE, as does
    // 0x1FFFE.
    return (cp & 0xFFFE) == 0xFFFE;
}

void ParseErrorList::push(ParseError error) {
    if (max_errors < 0 || errors.size() < static_cast<size_t>(max_errors))
        errors.push_back(std::move(error));
}

InputCursor::InputCursor(std::string_view source, ParseErrorList& errors)
    : source_(source), errors_(&errors) {
    // Offsets are held in 32 bits, so a longer source would wrap them.
    if (source.size() >= 0xFFFFFFFFu)
        vireolay::invariant_failed("InputCursor: a source of 4 GiB or more");
    end_ = static_cast<uint32_t>(source.size());
    decode();
}

void InputCursor::record(uint32_t kind, uint32_t length) {
    // Bytes before this limit were already decoded once, before a return to the mark.
    if (pos_ < reported_until_) return;
    reported_until_ = pos_ + length;
    int64_t bytes = 0;
    // Packs the bytes with the first one highest: E2 82 becomes 0xE282.
    for (uint32_t i = 0; i < length; ++i)
        bytes = (bytes << 8) | static_cast<uint8_t>(source_[pos_ + i]);
    errors_->push(ParseError{pos_, bytes, kind, position_});
}

void InputCursor::decode_slow() {
    if (pos_ >= end_) {
        current_ = kEndOfInput;
        // A zero width keeps further advances at the end in place.
        width_ = 0;
        return;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(source_.data());
    const uint8_t first = bytes[pos_];
    if (first < 0x80) {
        width_ = 1;
        current_ = first;
    } else {
        const platform::utf8::Decoded d = platform::utf8::decode(source_, pos_);
        width_ = d.length;
        current_ = static_cast<int32_t>(d.code_point);
        if (d.status == platform::utf8::DecodeStatus::kTruncated) {
            record(kErrorTruncatedUtf8, width_);
        } else if (d.status == platform::utf8::DecodeStatus::kMalformed ||
                   is_disallowed_code_point(d.code_point)) {
            record(kErrorMalformedUtf8, width_);
            current_ = 0xFFFD;
        }
        return;
    }
    if (current_ == '\r') {
        // Steps onto the LF so that the pair counts as one line break; the offset moves too, to
        // stay equal to pos_.
        if (pos_ + 1 < end_ && bytes[pos_ + 1] == '\n') {
            ++pos_;
            ++position_.offset;
        }
        current_ = '\n';
    } else if (is_disallowed_code_point(static_cast<uint32_t>(current_))) {
        record(kErrorMalformedUtf8, 1);
        current_ = 0xFFFD;
    }
}

void InputCursor::move_position(uint32_t tab_stop) {
    if (current_ == '\t') {
        position_.column = tab_stop * (position_.column / tab_stop + 1);
    } else if (current_ == '\n') {
        ++position_.line;
        position_.column = 1;
    } else if (current_ != kEndOfInput) {
        ++position_.column;
    }
}

void InputCursor::mark() {
    mark_ = pos_;
    mark_position_ = position_;
}

void InputCursor::reset_to_mark() {
    pos_ = mark_;
    position_ = mark_position_;
    decode();
}

bool InputCursor::match_and_consume(std::string_view literal, bool case_sensitive,
                                    uint32_t tab_stop) {
    // Widened to 64 bits so that the sum cannot wrap.
    if (static_cast<uint64_t>(pos_) + literal.size() > end_) return false;
    for (size_t i = 0; i < literal.size(); ++i) {
        uint8_t a = static_cast<uint8_t>(source_[pos_ + i]);
        uint8_t b = static_cast<uint8_t>(literal[i]);
        if (!case_sensitive) {
            if (a >= 'A' && a <= 'Z') a = static_cast<uint8_t>(a + 0x20);
            if (b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b + 0x20);
        }
        if (a != b) return false;
    }
    // Goes through advance to keep line and column right; one step per byte fits ASCII literals
    // only.
    for (size_t i = 0; i < literal.size(); ++i) advance(tab_stop);
    return true;
}

void InputCursor::advance_by(uint32_t count, uint32_t tab_stop) {
    if (count == 0 || static_cast<uint64_t>(pos_) + count > end_) return;
    for (uint32_t i = 0; i < count; ++i) advance(tab_stop);
}

}  // namespace vireolay::html_parser
