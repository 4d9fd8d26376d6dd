/*
 * Answers the validator's entries in plain C++ by looking at source text and running no script.
 * Running the bundle and running the glue each set a flag, and call refuses every entry until both
 * are set, in either order. After that, call picks the answer by entry name and keeps a node count
 * between batches. Refused operations and limit notices go out through the host function
 * registered as __diag, while the operations that pass come back as the result.
 */
#include "fake_validator.h"

#include <map>

#include "sandbox/engine/validator.h"
#include "sandbox/json/json.h"

namespace sandbox::engine::testing {

namespace {

// Caps the refusals reported one by one in a single batch; the rest are only counted and summed up
// in one last message.
constexpr int32_t kMaxReported = 1024;

class FakeValidatorContext final : public JsContext {
  public:
    std::shared_ptr<Watchdog> watchdog() override { return watchdog_; }
    std::optional<std::string> register_host_function(std::string_view name,
                                                      HostFunction f) override {
        functions_[std::string(name)] = std::move(f);
        return std::nullopt;
    }
    BundleRun run_bundle(std::string_view source, std::string_view) override {
        // Assigned afresh on each run, so a later bundle without this name takes the entries away
        // again, whereas glued_ stays set once the exact glue text has been run.
        defined_ = source.find("__mwValidator") != std::string_view::npos;
        return BundleRun{RunResult::of_text(std::nullopt), false};
    }
    RunResult run_script(std::string_view source, bool) override {
        if (source == kValidatorGlue) glued_ = true;
        return RunResult::of_text(std::nullopt);
    }
    // An empty string is the answer Korva gives for a name that holds no function; success would
    // be nullopt.
    std::optional<std::string> capture_function(std::string_view) override { return std::string(); }
    std::optional<RunResult> run_job() override { return std::nullopt; }
    bool has_jobs() override { return false; }
    uint32_t memory_usage() override { return 1024; }

    RunResult call(std::string_view name, std::span<const std::string> args) override {
        // The glue is checked before the bundle: without it the entries do not exist at all, and
        // with it alone they exist but fail on the missing global.
        if (!glued_ || !name.starts_with("__v_"))
            return RunResult::failure(std::string(name) + " is not a function", false);
        if (!defined_)
            return RunResult::failure("ReferenceError: __mwValidator is not defined", false);
        std::string arg = args.empty() ? std::string("undefined") : args[0];
        if (name == "__v_create") {
            // The count belongs to one created document, so creating again starts it from zero.
            nodes_ = 0;
            theme_ = arg;
            return RunResult::of_text("");
        }
        if (name == "__v_processOps") return RunResult::of_text(process_ops(arg));
        if (name == "__v_validateQuery") {
            auto q = json::parse(arg);
            const json::JsonValue* kind = q ? q->get("kind") : nullptr;
            bool known = kind && kind->is_string() &&
                         (kind->as_string() == "rect" || kind->as_string() == "measure" ||
                          kind->as_string() == "media");
            // An accepted query is written out again from its parsed form, so spacing may differ
            // from the input. Bad JSON, a missing kind and an unknown kind all give the error
            // object as an ordinary text result, not as a failed call.
            return RunResult::of_text(known ? json::to_string(*q) : R"({"error":"unknown query"})");
        }
        if (name == "__v_validateListen") {
            auto types = json::parse(arg);
            json::JsonValue out = json::JsonValue::make_array();
            // Accepts 1 to 32 lowercase ASCII letters: "click" passes, "Click" and "key-up" do
            // not.
            auto event_type = [](std::string_view t) {
                if (t.empty() || t.size() > 32) return false;
                for (char c : t)
                    if (c < 'a' || c > 'z') return false;
                return true;
            };
            // Entries that fail are dropped without a report, and input that is not an array gives
            // "[]".
            if (types && types->is_array())
                for (const json::JsonValue& t : types->as_array())
                    if (t.is_string() && event_type(t.as_string()))
                        out.as_array().push_back(json::JsonValue::make_string(t.as_string()));
            return RunResult::of_text(json::to_string(out));
        }
        if (name == "__v_setTheme") {
            theme_ = arg;
            return RunResult::of_text("");
        }
        if (name == "__v_setPolicy") return RunResult::of_text(arg);
        if (name == "__v_nodeCount") return RunResult::of_number(nodes_);
        if (name == "__v_markLoaded") return RunResult::of_text("");
        return RunResult::failure(std::string(name) + " is not a function", false);
    }

  private:
    void diag(std::string kind, std::string text) {
        // Looked up with find so that a missing __diag adds no empty function to the map; the
        // message is then dropped.
        auto it = functions_.find("__diag");
        if (it != functions_.end()) it->second({std::move(kind), std::move(text)});
    }
    // Returns the accepted operations as a JSON array in their original order. Refusals are named
    // by their index in the incoming batch, not in the result.
    std::string process_ops(const std::string& text) {
        auto batch = json::parse(text);
        if (!batch || !batch->is_array()) {
            diag("violation", "a batch that is not an array");
            return "[]";
        }
        static const char* kKnown[] = {"create", "text",    "attr", "append", "remove", "style",
                                       "el",     "comment", "ins",  "rm",     "rattr",  "data",
                                       "css",    "prop",    "call", "canvas"};
        json::JsonValue kept = json::JsonValue::make_array();
        int32_t refused = 0;
        for (size_t i = 0; i < batch->as_array().size(); ++i) {
            const json::JsonValue& op = batch->as_array()[i];
            const json::JsonValue* name = op.get("op");
            // A missing or non-text name becomes the empty string, which matches no known
            // operation and is therefore refused below.
            std::string n(name && name->is_string() ? name->as_string() : std::string_view());
            // Handled before the table lookup, so a limit notice is neither kept nor counted as
            // refused and does not use up the report cap.
            if (n == "limit") {
                const json::JsonValue* d = op.get("detail");
                diag("limit",
                     std::string(d && d->is_string() ? d->as_string() : std::string_view()));
                continue;
            }
            bool known = false;
            for (const char* k : kKnown) known = known || n == k;
            if (op.is_object() && known) {
                if (n == "create" || n == "el") ++nodes_;
                // The count stops at zero: create, rm, rm gives 1, 0, 0.
                if ((n == "remove" || n == "rm") && nodes_ > 0) --nodes_;
                kept.as_array().push_back(op.clone());
                continue;
            }
            // Counting goes on past the cap because the summary needs the total: 3000 refusals
            // give 1024 single reports and one for the other 1976.
            ++refused;
            if (refused <= kMaxReported)
                diag("violation", "operation " + std::to_string(i) + " refused: " +
                                      (name ? (name->is_string() ? n : json::to_string(*name))
                                            : std::string("no op")));
        }
        if (refused > kMaxReported)
            diag("violation",
                 std::to_string(refused - kMaxReported) + " more operations refused in this batch");
        return json::to_string(kept);
    }

    // Handed out so that callers can set it, but nothing in this class reads it: a deadline or
    // stop request has no effect here.
    std::shared_ptr<Watchdog> watchdog_ = std::make_shared<Watchdog>();
    std::map<std::string, HostFunction> functions_;
    bool defined_ = false;
    bool glued_ = false;
    double nodes_ = 0;
    std::string theme_;
};

}  // namespace

// Each call of the returned factory makes a context with its own flags, count and host functions.
// The heap limit and the platform are ignored, and creation reports no error.
JsContextFactory fake_validator_contexts() {
    return [](uint32_t, std::shared_ptr<helper_ffi::HostPlatform>)
               -> std::expected<std::unique_ptr<JsContext>, std::string> {
        return std::make_unique<FakeValidatorContext>();
    };
}

}  // namespace sandbox::engine::testing
