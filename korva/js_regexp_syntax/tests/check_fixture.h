/*
 * Sends test patterns through `parse_pattern` and compares what comes back with tables of expected
 * results. `check` is the single way in, and the other helpers build on its result. Rows made by
 * `err` go to `expect_errors`, which compares the whole message and, where a row gives one, the
 * label read by `only_label`.
 */
#pragma once
// Runs the checker over a pattern and flags, and reads back the message,
// labels and help of a failure.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "korva/js_regexp_syntax/pattern.h"

namespace korva::js_regexp_syntax::testing {

inline constexpr std::string_view kPrefix = "Invalid regular expression: ";

inline std::expected<Pattern, JsDiagnostic> check(std::string_view pattern,
                                                  std::optional<std::string_view> flags,
                                                  uint32_t pattern_offset = 0,
                                                  uint32_t flags_offset = 0) {
    // The offsets shift the reported spans: with a pattern offset of 20, a class that starts at
    // index 1 is reported at 21.
    return parse_pattern(PatternInput{nullptr, pattern, flags, pattern_offset, flags_offset, {}});
}

// The sentence after the prefix, or "" when the pattern was accepted.
inline std::string sentence(std::string_view pattern, std::string_view flags) {
    auto r = check(pattern, flags);
    if (r) return "";
    std::string_view m = r.error().message();
    EXPECT_TRUE(m.starts_with(kPrefix)) << m;
    // EXPECT_TRUE does not stop the function, so a message shorter than the prefix still gets
    // here. The `min` keeps `remove_prefix` within the text.
    m.remove_prefix(std::min(m.size(), kPrefix.size()));
    return std::string(m);
}

inline Span only_label(const JsDiagnostic& d) {
    EXPECT_TRUE(d.labels().has_value());
    // Tests for labels again because the expectation above does not return; an absent list must
    // not be dereferenced.
    if (!d.labels() || d.labels()->size() != 1) {
        ADD_FAILURE() << "expected one label";
        return {};
    }
    const LabeledSpan& l = d.labels()->front();
    // A label holds an offset and a length, a Span a start and an end: offset 1 with length 3
    // becomes {1, 4}.
    return Span{l.offset, l.offset + l.length};
}

}  // namespace korva::js_regexp_syntax::testing

namespace korva::js_regexp_syntax::testing {

// One rejected pattern: the sentence and, when `check_label`, the label.
struct ErrorCase {
    const char* pattern;
    const char* flags;
    const char* sentence;
    uint32_t label_start = 0;
    uint32_t label_end = 0;
    bool check_label = false;
};

// Leaves the label unchecked. The separate flag is needed because {0, 0} could be a real label.
inline ErrorCase err(const char* pattern, const char* flags, const char* sentence) {
    return {pattern, flags, sentence, 0, 0, false};
}
inline ErrorCase err(const char* pattern, const char* flags, const char* sentence, uint32_t start,
                     uint32_t end) {
    return {pattern, flags, sentence, start, end, true};
}

inline void expect_errors(std::initializer_list<ErrorCase> cases) {
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "/" << c.pattern << "/" << c.flags);
        auto r = check(c.pattern, std::string_view(c.flags));
        if (r.has_value()) {
            ADD_FAILURE() << "accepted";
            // An accepted pattern has no error to read, so the row ends here and the next one
            // runs.
            continue;
        }
        EXPECT_EQ(r.error().message(), std::string(kPrefix) + c.sentence);
        if (c.check_label) {
            EXPECT_EQ(only_label(r.error()), (Span{c.label_start, c.label_end}));
        }
    }
}

inline void expect_accepted(std::initializer_list<std::pair<const char*, const char*>> cases) {
    for (const auto& [pattern, flags] : cases) {
        auto r = check(pattern, std::string_view(flags));
        EXPECT_TRUE(r.has_value()) << "/" << pattern << "/" << flags << ": " << r.error().message();
    }
}

}  // namespace korva::js_regexp_syntax::testing
