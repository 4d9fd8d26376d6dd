// The canvas font resolver: its cache, its two budgets, the exhaustion
// notice and the refill.
#include "widget/glue/tests/fixture.h"

namespace glue::testing {
namespace {

// Only request_font gives a useful answer; the other overrides return empty or zero results to
// complete the interface.
class FakeRemote : public remote::Remote {
  public:
    std::vector<std::string> asked;
    // Starts at 1 because 0 is the handle of a font that could not be had.
    uint32_t next_handle = 1;
    // The last two values are the em ascent and em descent. Left at zero, they are for the
    // resolver to fill in.
    remote::FontFaceMetrics metrics{8, 2, 12, 5, 6, 0, 0};
    std::set<std::string> unknown;

    std::optional<remote::FontAnswer> request_font_for_text(std::string_view, float, uint32_t, bool,
                                                            std::string_view) override {
        return std::nullopt;
    }
    std::optional<remote::FontAnswer> request_font(std::string_view family, float size,
                                                   uint32_t weight, bool italic) override {
        // Noted before the unknown check, so failed questions count in asked as well.
        asked.push_back(std::string(family) + " " + json::write_number(size) + " " +
                        std::to_string(weight) + (italic ? " italic" : ""));
        if (unknown.contains(std::string(family))) return remote::FontAnswer{0, {}};
        return remote::FontAnswer{next_handle++, metrics};
    }
    void send_value_70(uint32_t) override {}
    float measure_text(uint32_t, std::string_view) override { return 0; }
    std::vector<float> measure_text_batch(const std::vector<remote::TextItem>& i) override {
        return std::vector<float>(i.size());
    }
    bool request_image(uint32_t, std::string_view, float&, float&) override { return false; }
    void send_records(uint32_t, uint32_t, uint32_t, std::string_view) override {}
    std::optional<remote::Bytes> request_image_data(uint32_t, int32_t, int32_t, int32_t,
                                                    int32_t) override {
        return std::nullopt;
    }
    void send_value_72(uint32_t) override {}
};

struct FontTest : GlueTest {
    FakeRemote remote;
    remote::FontFaceMetrics m;
    void SetUp() override {
        // The base must run first, as it makes the sink that the Open control is meant for.
        // resolver() then follows script.renderer, which must not be null.
        GlueTest::SetUp();
        send(open_control());
        log.take();
    }
    CanvasFontResolver& resolver() { return *script.renderer->font_resolver; }
    uint32_t resolve(std::string_view d) { return resolver().resolve(remote, d, m); }
    // Compares whole messages with FF 45 and counts over the port's life, so a test expects the
    // running total, not the new ones.
    size_t notices() {
        size_t n = 0;
        for (const std::string& b : port->binaries) n += b == control(0x45);
        return n;
    }
    // Each index gives another size and so another cache entry: 0 is "10px serif", 64 is "74px
    // serif".
    static std::string descriptor(int i) { return std::to_string(10 + i) + "px serif"; }
};

TEST_F(FontTest, ResolvesThroughTheClientAndCaches) {
    EXPECT_EQ(resolve("bold italic 12px mono"), 1u);
    EXPECT_EQ(remote.asked, std::vector<std::string>{"mono 12 700 italic"});
    EXPECT_EQ(m.ascent, 8);
    // Traced: 8 * 12 / 10 is 9.6, times 64 is 614.4, rounded 614, and 614 / 64 is 9.59375.
    EXPECT_EQ(m.em_ascent, 9.59375f);  // round(8 * 12 / 10 * 64) / 64
    EXPECT_EQ(resolve("bold italic 12px mono"), 1u);
    EXPECT_EQ(remote.asked.size(), 1u);
    // Both budgets start at 64. The first call took one from each, and the repeat, answered from
    // the cache, took nothing.
    EXPECT_EQ(link().request_budget, 63);
    EXPECT_EQ(link().cache_budget, 63);
}

TEST_F(FontTest, EmHeightsCompletedFromAscentAndDescent) {
    struct Case {
        remote::FontFaceMetrics answer;
        std::string descriptor;
        float ascent, descent;
    } cases[] = {
        {{8, 2, 0, 0, 0, 0, 0}, "10px a", 8.0f, 2.0f},
        {{8, 2, 0, 0, 0, 0, 0}, "12px a", 9.59375f, 12.0f - 9.59375f},
        {{8, 2, 0, 0, 0, 1, 0}, "10px a", 1, 0},   // given values are kept
        {{0, 0, 0, 0, 0, 0, 0}, "10px a", 0, 0},   // nothing to divide by
        {{-1, 2, 0, 0, 0, 0, 0}, "10px a", 0, 0},  // negative ascent
    };
    for (const Case& c : cases) {
        // A new renderer for each case starts with an empty cache; otherwise the later "10px a"
        // cases would get the metrics of the first.
        make();
        send(open_control());
        remote.metrics = c.answer;
        ASSERT_NE(resolve(c.descriptor), 0u);
        EXPECT_EQ(m.em_ascent, c.ascent) << c.descriptor;
        // Ascent and descent add up to the font size: for 12px, 9.59375 and 2.40625.
        EXPECT_EQ(m.em_descent, c.descent) << c.descriptor;
    }
}

TEST_F(FontTest, OverLongDescriptorsAreRefused) {
    // Five characters and 508 more make 513, one past the longest descriptor that is accepted.
    std::string long_one = "10px " + std::string(508, 'a');
    EXPECT_EQ(long_one.size(), 513u);
    EXPECT_EQ(resolve(long_one), 0u);
    EXPECT_TRUE(remote.asked.empty());
    // The client is told of the refusal although it was not asked for the font; the second refusal
    // adds no notice.
    EXPECT_EQ(notices(), 1u);
    EXPECT_EQ(resolve(long_one), 0u);
    EXPECT_EQ(notices(), 1u);
    EXPECT_NE(resolve(long_one.substr(0, 512)), 0u);
    EXPECT_EQ(remote.asked.size(), 1u);
}

TEST_F(FontTest, CacheBudgetAndRefill) {
    // This uses up the request budget as well as the cache budget. The next test keeps the two
    // apart.
    for (int i = 0; i < 64; ++i) ASSERT_NE(resolve(descriptor(i)), 0u) << i;
    EXPECT_EQ(resolve(descriptor(64)), 0u);
    EXPECT_EQ(notices(), 1u);
    EXPECT_NE(resolve(descriptor(3)), 0u);  // cached entries still answer
    send(control(7));
    // The refill itself leaves the old entries in place; they go when the next new descriptor is
    // stored.
    EXPECT_EQ(link().font_cache.size(), 64u);
    EXPECT_NE(resolve(descriptor(64)), 0u);
    EXPECT_EQ(link().font_cache.size(), 1u);  // emptied before the new entry
}

TEST_F(FontTest, RequestBudgetAndRefillWithoutASecondNotice) {
    for (int i = 0; i < 64; ++i) {
        ASSERT_NE(resolve(descriptor(i)), 0u);
        link().font_cache.clear();  // keep the cache budget out of the way
        link().cache_budget = 64;
    }
    EXPECT_EQ(resolve(descriptor(100)), 0u);
    // The refused descriptor did not reach the client: the count stays at the 64 granted requests.
    EXPECT_EQ(remote.asked.size(), 64u);
    EXPECT_EQ(notices(), 1u);
    resolver().refill();
    EXPECT_NE(resolve(descriptor(100)), 0u);
    // Runs the budget out by hand, to show that a second exhaustion after a refill sends no
    // further notice.
    link().request_budget = 0;
    EXPECT_EQ(resolve(descriptor(101)), 0u);
    EXPECT_EQ(notices(), 1u);
}

TEST_F(FontTest, FailedDescriptorsAreNotAskedAgainUntilARefill) {
    remote.unknown.insert("nowhere");
    EXPECT_EQ(resolve("10px nowhere"), 0u);
    EXPECT_EQ(resolve("10px nowhere"), 0u);
    // The failure is remembered, so the second call returns 0 without a question.
    EXPECT_EQ(remote.asked.size(), 1u);
    // Control 7 refills like resolver().refill() and also lets failed descriptors be tried again.
    send(control(7));
    EXPECT_EQ(resolve("10px nowhere"), 0u);
    EXPECT_EQ(remote.asked.size(), 2u);
    EXPECT_EQ(m.ascent, 0);
}

TEST_F(FontTest, NoNoticeOnceStopped) {
    // After control 8 the refusal of a 600-character descriptor, which would otherwise send a
    // notice, stays silent.
    send(control(8));
    std::string long_one(600, 'a');
    EXPECT_EQ(resolve(long_one), 0u);
    EXPECT_EQ(notices(), 0u);
}

}  // namespace
}  // namespace glue::testing
