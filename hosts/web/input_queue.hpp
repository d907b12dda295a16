#pragma once

// Inputs on their way from the server's threads to the frame thread. Bounded, so a flood of
// inputs is refused instead of piling up; an input not yet taken by the frame thread can be
// taken back, so that a server thread that gives up waiting can say truthfully that it was not
// applied.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hosts/web/input.hpp"
#include "hosts/web/input_apply.hpp"

namespace web {

class InputQueue {
 public:
  static constexpr std::size_t kDefaultCapacity = 64;

  struct Item {
    long id = 0;
    PageInput input;
    std::promise<InputOutcome> done;
  };
  // A queued input: its number, and its outcome once the frame thread has applied it.
  struct Ticket {
    long id = 0;
    std::future<InputOutcome> outcome;
  };

  explicit InputQueue(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

  // Server threads: queues `input`; nothing when the queue is full or closed.
  std::optional<Ticket> Push(PageInput input);
  // Server threads: takes the input `id` back off the queue; false when the frame thread has
  // already taken it (its outcome will come) or it was answered at closing.
  bool Withdraw(long id);
  // Frame thread: everything queued, oldest first.
  std::vector<Item> TakeAll();
  // Frame thread: waits until an input is queued or `seconds` pass.
  void Wait(double seconds);
  // Refuses everything from now on and answers what is still queued.
  void Close();

  std::size_t Size() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Item> items_;
  std::size_t capacity_;
  long nextId_ = 1;
  bool closed_ = false;
};

// What a server thread got for an input it handed to the frame thread.
struct QueuedResult {
  enum class Kind { kDone, kFull, kNotTaken };
  Kind kind = Kind::kDone;
  InputOutcome outcome;  // for kDone
};

// Hands `input` to the frame thread and waits up to `wait` for it to be taken. An input the
// frame thread did not take in time is taken back (kNotTaken: it will never be applied); one
// it took is waited for to the end, so that its outcome is what is answered.
QueuedResult RunOnFrame(InputQueue& inputs, PageInput input, std::chrono::milliseconds wait);

}  // namespace web
