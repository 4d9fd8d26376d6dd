/*
 * Normalizes line breaks and NUL bytes in one pass, so the code that reads the result meets LF as
 * its one line break.
 */
#include "vireolay/css_parser/component_values.h"

namespace vireolay::css_parser {

std::string preprocess(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out.push_back('\n');
            // "\r\n\r" gives two LFs, not three.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\f') {
            out.push_back('\n');
        } else if (c == '\0') {
            out.append("\xEF\xBF\xBD");
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace vireolay::css_parser
