/*
 * Writes a token list as words joined by single spaces, so that a test can compare a whole list as
 * one string. The token's kind picks the word, and those kinds without a case of their own are
 * written as a code point. Children are not written.
 */
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "vireolay/css_tokenizer/component_value.h"

namespace vireolay::css_tokenizer {

// A compact description of a token list: one word per token.
inline std::string describe(const std::vector<ComponentValue>& tokens) {
    std::ostringstream out;
    for (const ComponentValue& t : tokens) {
        // The stream position is 0 only before the first word, so there is no leading space.
        if (out.tellp() > 0) out << ' ';
        switch (t.kind) {
            case css_kind::kWhitespace:
                out << "ws";
                break;
            case css_kind::kIdent:
                out << "ident(" << t.text << ')';
                break;
            case css_kind::kFunctionToken:
                out << "func(" << t.text << ')';
                break;
            case css_kind::kAtKeyword:
                out << "at(" << t.text << ')';
                break;
            case css_kind::kHash:
                out << "hash(" << t.text << (t.hash_is_id ? ",id)" : ")");
                break;
            case css_kind::kString:
                out << "string(" << t.text << ')';
                break;
            case css_kind::kBadString:
                out << "bad-string";
                break;
            case css_kind::kUrl:
                out << "url(" << t.text << ')';
                break;
            case css_kind::kBadUrl:
                out << "bad-url";
                break;
            case css_kind::kNumber:
                // A nonzero `number_type` adds the "n" mark: 3 gives num(3,n) or num(3).
                out << "num(" << t.number << (t.number_type ? ",n)" : ")");
                break;
            case css_kind::kPercentage:
                out << "pct(" << t.number << ')';
                break;
            case css_kind::kDimension:
                // The mark stands between number and unit: dim(1,n,px) with a nonzero
                // `number_type`, dim(1,px) without.
                out << "dim(" << t.number << (t.number_type ? ",n," : ",") << t.text << ')';
                break;
            case css_kind::kCdo:
                out << "cdo";
                break;
            case css_kind::kCdc:
                out << "cdc";
                break;
            default:
                // Kind 43 is written as '+'; kind 233 becomes U+E9, in hex without padding.
                if (t.kind < 128) {
                    out << '\'' << static_cast<char>(t.kind) << '\'';
                } else {
                    out << "U+" << std::hex << std::uppercase << t.kind << std::dec;
                }
        }
    }
    return out.str();
}

}  // namespace vireolay::css_tokenizer
