// The validator context on its own thread, with a double that behaves as
// the fixture validator bundle (tests/data/validator-bundle.js).
#include "sandbox/engine/validator.h"

#include <gtest/gtest.h>

#include <mutex>

#include "engine_rig.h"
#include "fake_validator.h"

namespace sandbox::engine {
namespace {

// Holds diagnostics that arrive on the validator's thread while the test body reads them on its
// own, so each access to lines takes the mutex. A diagnostic is stored as one string, kind first,
// then a space and the text.
struct Diags {
    std::mutex lock;
    std::vector<std::string> lines;
    // The callable keeps a bare pointer to this object. Each test therefore declares its Diags
    // before the validator, so that it is destroyed after it.
    ValidatorDiag sink() {
        return [this](std::string_view k, std::string_view t) {
            std::lock_guard<std::mutex> g(lock);
            lines.push_back(std::string(k) + " " + std::string(t));
        };
    }
    // Returns copies in arrival order, so the lock is free again before the caller compares
    // anything.
    std::vector<std::string> with(std::string_view prefix) {
        std::lock_guard<std::mutex> g(lock);
        std::vector<std::string> out;
        for (const std::string& l : lines)
            if (l.starts_with(prefix)) out.push_back(l);
        return out;
    }
};

using testing::fixture_validator_bundle;

// The sandbox text needs a stamp but no working code: create checks its stamp and runs only the
// validator bundle.
ValidatorBundles bundles(std::string validator = fixture_validator_bundle()) {
    return ValidatorBundles{testing::kStamp + "\nbundle();", std::move(validator), ""};
}

// A failed creation is recorded with its text and gives null, so callers assert the pointer before
// they use it.
std::unique_ptr<Validator> make(Diags& diags, ValidatorBundles b = bundles()) {
    auto v = Validator::create(testing::fake_validator_contexts(), testing::make_platform(nullptr),
                               b, "light", diags.sink());
    EXPECT_TRUE(v) << (v ? "" : v.error());
    return v ? std::move(*v) : nullptr;
}

TEST(Validator, TheFixtureBundleAndTheGlue) {
    // Pins the exact length of the glue script, so an edit to the glue has to come with a new
    // number here.
    EXPECT_EQ(kValidatorGlue.size(), 792u);
    std::string bundle = fixture_validator_bundle();
    ASSERT_FALSE(bundle.empty());
    EXPECT_TRUE(bundle.starts_with(testing::kStamp + "\n"));
    // The search is textual: an entry written as an arrow function or in method shorthand would
    // not be found.
    for (std::string_view entry :
         {"processOps", "validateQuery", "validateListen", "validatePreventDefault", "validateAnim",
          "rewriteMediaQuery", "setTheme", "nodeCount", "markLoaded", "create"})
        EXPECT_NE(bundle.find(std::string(entry) + ": function"), std::string::npos) << entry;
}

TEST(Validator, EntriesAnswerAndViolationsAreCappedWithoutEndingTheChannel) {
    Diags diags;
    std::unique_ptr<Validator> v = make(diags);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->call("__v_processOps", {R"([{"op":"create","id":1},{"op":"eval"}])"}, true),
              R"([{"op":"create","id":1}])");
    // Operations are numbered from zero within their batch: create is 0 and is kept, eval is 1 and
    // is dropped from the answer.
    EXPECT_EQ(diags.with("violation"),
              std::vector<std::string>{"violation operation 1 refused: eval"});
    EXPECT_EQ(v->node_count(), 1);
    // The shadow document's own kinds pass: an element counts, a removal
    // takes it off again.
    const std::string shadow_ops =
        R"([{"op":"el","id":1,"adopt":"body"},{"op":"el","id":2,"tag":"p"},{"op":"ins","id":2,"parent":1},)"
        R"({"op":"text","id":3,"data":"x"},{"op":"rm","id":3},{"op":"rattr","id":2,"name":"a"}])";
    EXPECT_EQ(v->call("__v_processOps", {shadow_ops}, true), shadow_ops);
    EXPECT_EQ(v->node_count(), 2);
    // Still the one report from the first batch, so none of the shadow operations was refused.
    EXPECT_EQ(diags.with("violation").size(), 1u);
    // A batch of 3000 refused operations: 1024 reports and one summary.
    std::string batch = "[";
    for (int i = 0; i < 3000; ++i) batch += (i ? "," : "") + std::string(R"({"op":"x"})");
    batch += "]";
    EXPECT_EQ(v->call("__v_processOps", {batch}, true), "[]");
    auto violations = diags.with("violation");
    // One violation from before, 1024 from this batch and the summary, which counts the other 3000
    // - 1024 = 1976.
    ASSERT_EQ(violations.size(), 1u + 1024u + 1u);
    EXPECT_EQ(violations.back(), "violation 1976 more operations refused in this batch");
    // The channel goes on.
    EXPECT_EQ(v->call("__v_validateQuery", {R"({"kind":"rect","id":3})"}, true),
              R"({"kind":"rect","id":3})");
    EXPECT_EQ(v->call("__v_validateQuery", {R"({"kind":"eval"})"}, true),
              R"({"error":"unknown query"})");
    EXPECT_EQ(v->call("__v_validateListen", {R"(["click","Bad!",3])"}, true), R"(["click"])");
    EXPECT_EQ(v->call("__v_setPolicy", {"compat"}, false), "compat");
    EXPECT_EQ(v->call("__v_markLoaded", {}, false), "");
    // An entry that does not exist also answers with empty text, as markLoaded does; only the
    // diagnostic tells the two apart.
    EXPECT_EQ(v->call("__v_nothing", {}, false), "");
    EXPECT_EQ(
        diags.with("validator-error"),
        std::vector<std::string>{"validator-error __v_nothing: __v_nothing is not a function"});
}

TEST(Validator, LimitsTimingAndStop) {
    Diags diags;
    std::unique_ptr<Validator> v = make(diags);
    ASSERT_TRUE(v);
    v->call("__v_processOps", {R"([{"op":"limit","detail":"A"},{"op":"limit","detail":"B"}])"},
            true);
    // The first limit is kept for good, while both are still passed on to the diagnostic sink.
    EXPECT_EQ(v->first_limit(), "A");
    EXPECT_EQ(diags.with("limit").size(), 2u);
    std::vector<double> timings;
    std::mutex lock;
    // The sink runs on the validator's thread and refers to locals of this test, hence the mutex.
    v->set_timing_sink([&](double ms) {
        std::lock_guard<std::mutex> g(lock);
        timings.push_back(ms);
    });
    v->call("__v_processOps", {"[]"}, true);
    v->call("__v_setTheme", {"dark"}, false);
    v->rewrite_media_query("(prefers-color-scheme: light)");
    {
        std::lock_guard<std::mutex> g(lock);
        // processOps asks for timing and setTheme does not, so the second figure comes from
        // rewrite_media_query. No wait is needed, because the sink runs before the reply is sent.
        EXPECT_EQ(timings.size(), 2u);
        for (double t : timings) EXPECT_GE(t, 0);
    }
    // Returns once the sink is gone from the validator's thread, after which nothing refers to the
    // locals above.
    v->set_timing_sink(std::nullopt);
    v->stop();
    // After stop there is no thread to post to, so calls answer at once with empty text or zero.
    EXPECT_EQ(v->call("__v_processOps", {"[]"}, true), "");
    EXPECT_EQ(v->node_count(), 0);
}

TEST(Validator, AWrongStampLeavesAValidatorWithoutItsBundle) {
    Diags diags;
    std::string unstamped = fixture_validator_bundle();
    // Cuts the first line, which holds the stamp, and leaves the rest of the bundle intact.
    unstamped = unstamped.substr(unstamped.find('\n') + 1);
    std::unique_ptr<Validator> v = make(diags, bundles(unstamped));
    ASSERT_TRUE(v);
    EXPECT_EQ(diags.with("bundle-mismatch").size(), 1u);
    // The context exists but never ran the bundle, so the call fails inside it and is reported as
    // an error.
    EXPECT_EQ(v->call("__v_processOps", {"[]"}, true), "");
    auto errors = diags.with("validator-error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("validator-error __v_processOps: ")) << errors[0];
    // node_count turns the same kind of failure into zero.
    EXPECT_EQ(v->node_count(), 0);
}

TEST(Validator, AFailedContextIsTheCreationsText) {
    Diags diags;
    JsContextFactory failing = [](uint32_t, std::shared_ptr<helper_ffi::HostPlatform>)
        -> std::expected<std::unique_ptr<JsContext>, std::string> {
        return std::unexpected("no heap");
    };
    // The thread is already running when the factory fails; create hands back the factory's text
    // unchanged and stops the thread as it discards the validator.
    auto v =
        Validator::create(failing, testing::make_platform(nullptr), bundles(), "", diags.sink());
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(), "no heap");
}

}  // namespace
}  // namespace sandbox::engine
