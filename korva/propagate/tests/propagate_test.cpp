#include "korva/propagate/propagate.h"

#include <gtest/gtest.h>

#include <expected>
#include <memory>
#include <string>

namespace {

// A move-only error shows that the error is passed on, not copied.
using Error = std::unique_ptr<std::string>;

std::expected<int, Error> parse_digit(char c, int& calls) {
    ++calls;
    if (c < '0' || c > '9') return std::unexpected(std::make_unique<std::string>(1, c));
    return c - '0';
}

// Two digits as a number; the first bad character is the error.
std::expected<int, Error> two_digits(const char* text, int& calls) {
    KORVA_TRY(high, parse_digit(text[0], calls));
    KORVA_TRY(low, parse_digit(text[1], calls));
    return *high * 10 + *low;
}

std::expected<void, Error> check_digit(char c, int& calls) {
    std::expected<int, Error> digit = parse_digit(c, calls);
    KORVA_RETURN_IF_ERROR(digit);
    return {};
}

TEST(PropagateTest, TryStopsAtTheFirstErrorAndPassesItOn) {
    struct Case {
        const char* text;
        int value;          // when it parses
        const char* error;  // the bad character otherwise
        int calls;          // how many digits were read
    };
    const Case cases[] = {
        {"42", 42, nullptr, 2},
        {"x2", 0, "x", 1},
        {"4y", 0, "y", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int calls = 0;
        const std::expected<int, Error> result = two_digits(c.text, calls);
        EXPECT_EQ(calls, c.calls);
        if (c.error == nullptr) {
            ASSERT_TRUE(result);
            EXPECT_EQ(*result, c.value);
        } else {
            ASSERT_FALSE(result);
            ASSERT_NE(result.error(), nullptr);
            EXPECT_EQ(*result.error(), c.error);
        }
    }
}

TEST(PropagateTest, ReturnIfErrorReturnsOnlyAFailure) {
    int calls = 0;
    EXPECT_TRUE(check_digit('7', calls));
    const std::expected<void, Error> failed = check_digit('-', calls);
    ASSERT_FALSE(failed);
    EXPECT_EQ(*failed.error(), "-");
    EXPECT_EQ(calls, 2);
}

}  // namespace
