#pragma once
// The entries of the Agent's execution-context stack. The running context
// is the last entry.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "korva/korva_vm/base/copy_by_moves.h"
#include "korva/korva_vm/env/environment_records.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

// The this value of a script function called without a function
// environment, kept for the environment it was called in. An empty value is
// resolved the ordinary way on first use and stored here.
struct ThisOverride {
    EnvironmentIndex environment;
    Value value = Value::empty();
};

inline constexpr uint8_t kScriptOrModuleScript = 0;
inline constexpr uint8_t kScriptOrModuleModule = 1;
inline constexpr uint8_t kScriptOrModuleNone = 2;
// The strict byte of a context that runs no script code (builtin calls).
inline constexpr uint8_t kContextRunsNoScript = 2;

struct ExecutionContext {
    ExecutionContext() = default;
    // The context of script code running in `env` (lexical and variable
    // environment alike), without a this binding yet.
    ExecutionContext(uint8_t kind, uint32_t script_or_module_handle, EnvironmentIndex env,
                     uint32_t source, uint32_t private_env, uint8_t strictness,
                     Value running_function, uint32_t realm_index)
        : script_or_module_kind(kind),
          strict(strictness),
          script_or_module(script_or_module_handle),
          lexical_environment(env),
          variable_environment(env),
          source_code(source),
          private_environment(private_env),
          function(running_function),
          realm(realm_index) {}

    // The three bytes share one word.
    uint8_t script_or_module_kind = kScriptOrModuleNone;
    uint8_t strict = kContextRunsNoScript;
    // Set when `this_override` holds the this binding of the variable
    // environment of a context that runs script, so that its value (when
    // it is not empty) is the context's this value and the environments
    // need not answer: the loop reads `this` with this one test and the
    // value (`ready_this_value`). Each write of `strict`,
    // `variable_environment` or `this_override` to a context that may
    // already have one is followed by `note_this()`.
    bool this_ready = false;
    uint32_t script_or_module = 0;
    EnvironmentIndex lexical_environment;
    EnvironmentIndex variable_environment;
    std::optional<ThisOverride> this_override;
    uint32_t source_code = 0;
    uint32_t private_environment = 0;           // 0: none
    Value function = Value::unit(Tag::Object);  // tag 12: no function
    uint32_t realm = 0;

    bool runs_script() const { return strict != kContextRunsNoScript; }
    void note_this() {
        this_ready =
            runs_script() && this_override && this_override->environment == variable_environment;
    }
    // The ready this value, or empty when the environments must answer
    // (a this binding not yet initialized is empty too).
    Value ready_this_value() const { return this_ready ? this_override->value : Value::empty(); }
};

// A vector of execution contexts whose pushes are written out here, so
// that they stay in line wherever calls are hot. The library's vector has
// its push taken for cold in the 32-bit loop's call entry, and called
// there, which costs the call and the registers it clobbers on every call
// of a script function.
class ExecutionContextVector {
  public:
    using value_type = ExecutionContext;
    using iterator = ExecutionContext*;
    using const_iterator = const ExecutionContext*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    ExecutionContextVector() = default;
    ExecutionContextVector(const ExecutionContextVector&) = delete;
    ExecutionContextVector& operator=(const ExecutionContextVector&) = delete;
    ExecutionContextVector(ExecutionContextVector&& other) noexcept
        : first_(std::exchange(other.first_, nullptr)),
          last_(std::exchange(other.last_, nullptr)),
          end_of_storage_(std::exchange(other.end_of_storage_, nullptr)) {}
    ExecutionContextVector& operator=(ExecutionContextVector&& other) noexcept {
        if (this != &other) {
            release();
            first_ = std::exchange(other.first_, nullptr);
            last_ = std::exchange(other.last_, nullptr);
            end_of_storage_ = std::exchange(other.end_of_storage_, nullptr);
        }
        return *this;
    }
    ~ExecutionContextVector() { release(); }

    size_t size() const { return size_t(last_ - first_); }
    size_t capacity() const { return size_t(end_of_storage_ - first_); }
    bool empty() const { return last_ == first_; }

    ExecutionContext& operator[](size_t i) { return first_[i]; }
    const ExecutionContext& operator[](size_t i) const { return first_[i]; }
    ExecutionContext& back() { return last_[-1]; }
    const ExecutionContext& back() const { return last_[-1]; }

    iterator begin() { return first_; }
    iterator end() { return last_; }
    const_iterator begin() const { return first_; }
    const_iterator end() const { return last_; }
    reverse_iterator rbegin() { return reverse_iterator(last_); }
    reverse_iterator rend() { return reverse_iterator(first_); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(last_); }
    const_reverse_iterator rend() const { return const_reverse_iterator(first_); }

    void pop_back() { --last_; }
    void clear() { last_ = first_; }

    // The pushes answer the new top. A context may be pushed from one on
    // the stack itself: a full stack copies it before it grows.
    [[gnu::always_inline]] ExecutionContext& push_back(const ExecutionContext& context) {
        if (last_ == end_of_storage_) [[unlikely]]
            return push_when_full(context);
        ExecutionContext* const top = last_;
        copy_by_moves(*top, context);
        last_ = top + 1;
        return *top;
    }
    template <class... Args>
    [[gnu::always_inline]] ExecutionContext& emplace_back(Args&&... args) {
        if constexpr (sizeof...(Args) == 1 &&
                      (std::is_same_v<std::remove_cvref_t<Args>, ExecutionContext> && ...)) {
            return push_back(args...);
        } else {
            if (last_ == end_of_storage_) [[unlikely]]
                return push_when_full(ExecutionContext(std::forward<Args>(args)...));
            ExecutionContext* const top = std::construct_at(last_, std::forward<Args>(args)...);
            last_ = top + 1;
            return *top;
        }
    }

  private:
    // Grows the storage (twice the capacity, one context at first) and
    // pushes a copy of `context`, which may be on the stack itself.
    ExecutionContext& push_when_full(const ExecutionContext& context);
    void release() {
        if (first_) std::allocator<ExecutionContext>().deallocate(first_, capacity());
        first_ = last_ = end_of_storage_ = nullptr;
    }

    ExecutionContext* first_ = nullptr;
    ExecutionContext* last_ = nullptr;
    ExecutionContext* end_of_storage_ = nullptr;
};

// The Agent's stack of execution contexts. A 64-bit build keeps its push in
// line with the library's vector, and its loop's registers fall better so.
using ExecutionContextStack =
    std::conditional_t<sizeof(void*) == 4, ExecutionContextVector, std::vector<ExecutionContext>>;

// Calls deeper than this many contexts end in RangeError "Maximum call
// stack size exceeded".
inline constexpr uint32_t kMaxExecutionContexts = 3500;

}  // namespace korva
