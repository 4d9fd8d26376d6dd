/*
 * Checks that a string iterator hands out its string one code point per step, stays finished once
 * it runs out, and stops the process on a broken record. The helpers push a record straight into
 * the agent's heap and then step it by its one-based index until no value comes.
 */
#include "korva/korva_vm/object/string_iterator.h"

#include "korva/korva_vm/object/tests/object_fixture.h"

namespace korva::object_testing {
namespace {

struct StringIteratorTest : ObjectFixture {
    uint32_t iterator_over(Value string) {
        return agent.heap.exotics.string_iterators.push({StringIteratorData{string, 0}, 0})
            .one_based;
    }
    std::vector<std::string> code_points(uint32_t it) {
        std::vector<std::string> out;
        while (std::optional<Value> cp = StringIterator::next_code_point(agent, it)) {
            // A code point takes at most four bytes of UTF-8, so each step is expected to answer
            // with a small string.
            EXPECT_TRUE(cp->is_small_string());
            out.emplace_back(cp->small_string_view());
        }
        return out;
    }
};

TEST_F(StringIteratorTest, OneCodePointPerStep) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"a character above U+FFFF in the middle",
         "a\xF0\x9F\x98\x80"
         "b",
         {"a", "\xF0\x9F\x98\x80", "b"}},
        {"a heap string with two- and three-byte characters",
         "x\xC3\xA9y\xE2\x82\xACzzzz",
         {"x", "\xC3\xA9", "y", "\xE2\x82\xAC", "z", "z", "z", "z"}},
        {"a lone surrogate comes back as itself", "\xED\xA0\x80q", {"\xED\xA0\x80", "q"}},
    };
    for (const Case& c : cases) {
        uint32_t it = iterator_over(str(c.text));
        EXPECT_EQ(code_points(it), c.expected) << c.what;
        EXPECT_FALSE(StringIterator::next_code_point(agent, it)) << c.what << ": stays done";
    }
}

TEST_F(StringIteratorTest, BrokenRecordsStopTheProcess) {
    // A default record dies with the same message as an index five past it, where no record was
    // pushed.
    uint32_t finished = agent.heap.exotics.string_iterators.push({}).one_based;
    EXPECT_DEATH((void)StringIterator::next_code_point(agent, finished),
                 "StringIterator use-after-free");
    EXPECT_DEATH((void)StringIterator::next_code_point(agent, finished + 5),
                 "StringIterator use-after-free");
    // 0xF0 opens a four-byte sequence, but only 0x9F follows. The first step still gives "a", so
    // the cut is noticed when the iterator reaches it, not when the record is made.
    const uint8_t cut[] = {'a', 0xF0, 0x9F};
    uint32_t truncated = iterator_over(Value::small_string(cut, 3));
    ASSERT_TRUE(StringIterator::next_code_point(agent, truncated));
    EXPECT_DEATH((void)StringIterator::next_code_point(agent, truncated),
                 "Unexpected end of StringIterator data");
}

}  // namespace
}  // namespace korva::object_testing
