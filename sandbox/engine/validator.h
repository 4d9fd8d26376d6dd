#pragma once
// The validator context: the validator bundle in a script context of its
// own on the thread "widget.validator". The host side calls its entries
// (`__v_processOps` and the others the glue script defines) from any
// thread and blocks for the answer; the bundle reports through `__diag`.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/engine/js_context.h"
#include "sandbox/js/js_thread.h"

namespace sandbox::engine {

// Turns the bundle's object into the entry functions.
inline constexpr std::string_view kValidatorGlue =
    "globalThis.__v_processOps = (j) => __mwValidator.processOps(j);"
    "globalThis.__v_validateQuery = (j) => __mwValidator.validateQuery(j);"
    "globalThis.__v_validateListen = (j) => __mwValidator.validateListen(j);"
    "globalThis.__v_validatePreventDefault = (j) => __mwValidator.validatePreventDefault(j);"
    "globalThis.__v_validateAnim = (j) => __mwValidator.validateAnim(j);"
    "globalThis.__v_setTheme = (t) => __mwValidator.setTheme(t);"
    "globalThis.__v_rewriteMediaQuery = (q) => __mwValidator.rewriteMediaQuery(q);"
    "globalThis.__v_nodeCount = () => __mwValidator.nodeCount();"
    "globalThis.__v_markLoaded = () => { __mwValidator.markLoaded(); return ''; };"
    "globalThis.__v_create = (t) => { __mwValidator.create(t); return ''; };"
    "globalThis.__v_setPolicy = (p) => __mwValidator.setPolicy ? __mwValidator.setPolicy(p) : '';";

inline constexpr uint32_t kValidatorHeapLimit = 268'435'456;

using ValidatorDiag = std::function<void(std::string_view kind, std::string_view text)>;
using TimingSink = std::function<void(double ms)>;

// The first "limit" the bundle reported; written once.
struct ValidatorLimitRecord {
    std::mutex lock;
    std::optional<std::string> first_limit;
};

// The validator thread's own state.
struct ValidatorSlot {
    std::unique_ptr<JsContext> context;
    std::optional<TimingSink> timing_sink;
};

struct ValidatorBundles {
    std::string sandbox;
    std::string validator;
    std::string renderer;
};

class Validator {
  public:
    using Thread = js::JSThread<ValidatorSlot>;

    // Starts the thread and creates the context on it; the failure text
    // when the context, the bundle, the glue or the creation failed. A
    // stamp mismatch is reported as "bundle-mismatch" and leaves a
    // validator without its bundle, whose entries answer nothing.
    static std::expected<std::unique_ptr<Validator>, std::string> create(
        JsContextFactory contexts, std::shared_ptr<helper_ffi::HostPlatform> platform,
        const ValidatorBundles& bundles, std::string creation_text, ValidatorDiag diag);
    ~Validator();

    // Calls an entry with text arguments and answers its text, or the empty
    // text. A timed call charges its CPU time to the timing sink.
    std::string call(std::string_view entry, std::vector<std::string> arguments, bool timed);
    std::string rewrite_media_query(std::string query) {
        return call("__v_rewriteMediaQuery", {std::move(query)}, true);
    }
    int32_t node_count();
    void set_timing_sink(std::optional<TimingSink> sink);
    std::optional<std::string> first_limit();
    void stop();

  private:
    Validator() = default;
    std::optional<Thread> thread_;
    std::shared_ptr<helper_ffi::HostPlatform> platform_;
    ValidatorDiag diag_;
    std::shared_ptr<ValidatorLimitRecord> limits_;
};

}  // namespace sandbox::engine
