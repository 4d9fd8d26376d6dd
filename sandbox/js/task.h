#pragma once
// An owned, boxed task of a script thread: a callable that takes the
// thread's context by exclusive reference and runs at most once. A task that
// is destroyed unrun releases what it captured.
#include <type_traits>
#include <utility>

namespace sandbox::js {

struct TaskOps {
    void (*run)(void* self, void* ctx);
    void (*destroy)(void* self);
};

class Task {
  public:
    Task() = default;
    Task(void* self, const TaskOps* ops) : self_(self), ops_(ops) {}
    Task(Task&& other) noexcept : self_(std::exchange(other.self_, nullptr)), ops_(other.ops_) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            self_ = std::exchange(other.self_, nullptr);
            ops_ = other.ops_;
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    explicit operator bool() const { return self_ != nullptr; }

    // Runs the callable with the context, then frees it. The task is empty
    // afterwards, also when the callable throws.
    void run(void* ctx) {
        void* self = std::exchange(self_, nullptr);
        struct Free {
            void* self;
            const TaskOps* ops;
            ~Free() { ops->destroy(self); }
        } free{self, ops_};
        ops_->run(self, ctx);
    }

    // Destroys the callable unrun.
    void reset() {
        if (void* self = std::exchange(self_, nullptr)) ops_->destroy(self);
    }

  private:
    void* self_ = nullptr;
    const TaskOps* ops_ = nullptr;
};

// Boxes `f`, which is called as f(Ctx&).
template <class Ctx, class F>
Task make_task(F&& f) {
    using Box = std::decay_t<F>;
    static constexpr TaskOps ops{
        [](void* self, void* ctx) { (*static_cast<Box*>(self))(*static_cast<Ctx*>(ctx)); },
        [](void* self) { delete static_cast<Box*>(self); },
    };
    return Task(new Box(std::forward<F>(f)), &ops);
}

}  // namespace sandbox::js
