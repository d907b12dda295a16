#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

// A resumable routine: a coroutine the runtime resumes once per frame, after the frame's
// OnFrame calls, whenever what it waits for is ready. Start it with Runtime::StartRoutine.
class Routine {
 public:
  struct promise_type {
    // Asked each frame while suspended; resumed once it answers true.
    std::function<bool()> ready;
    std::exception_ptr error;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    // Nothing runs until the runtime starts it, so that its first steps run inside a dispatch.
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  // Gives up ownership of the coroutine (the runtime takes it).
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle handle) : handle_(handle) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Suspends the routine until a later frame's routine step.
struct NextFrameAwaiter {
  int* frameCounter;  // the runtime's frame count
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle) const {
    const int* counter = frameCounter;
    const int at = *counter;
    handle.promise().ready = [counter, at] { return *counter > at; };
  }
  void await_resume() const noexcept {}
};

// A value that something completes later (a fetch, say); a routine can co_await it and is
// resumed on the first routine step after completion.
template <class T>
class Pending {
 public:
  Pending() : state_(std::make_shared<State>()) {}

  // Completes the value; later completions are ignored.
  void Complete(T value) {
    if (state_->done) return;
    state_->value = std::move(value);
    state_->done = true;
  }
  bool Done() const { return state_->done; }
  const T& Value() const { return state_->value; }

  bool await_ready() const noexcept { return state_->done; }
  void await_suspend(Routine::Handle handle) const {
    auto state = state_;
    handle.promise().ready = [state] { return state->done; };
  }
  T await_resume() const { return state_->value; }

 private:
  struct State {
    bool done = false;
    T value{};
  };
  std::shared_ptr<State> state_;
};

}  // namespace engine
