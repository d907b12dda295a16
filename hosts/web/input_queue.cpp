#include "hosts/web/input_queue.hpp"

#include <algorithm>

namespace web {

std::optional<InputQueue::Ticket> InputQueue::Push(PageInput input) {
  std::lock_guard lock(mutex_);
  if (closed_ || items_.size() >= capacity_) return std::nullopt;
  const long id = nextId_++;
  items_.push_back({id, std::move(input), {}});
  Ticket ticket{id, items_.back().done.get_future()};
  arrived_.notify_one();
  return ticket;
}

bool InputQueue::Withdraw(long id) {
  std::lock_guard lock(mutex_);
  const auto it =
      std::find_if(items_.begin(), items_.end(), [id](const Item& i) { return i.id == id; });
  if (it == items_.end()) return false;
  items_.erase(it);
  return true;
}

std::vector<InputQueue::Item> InputQueue::TakeAll() {
  std::lock_guard lock(mutex_);
  std::vector<Item> out;
  out.reserve(items_.size());
  for (auto& item : items_) out.push_back(std::move(item));
  items_.clear();
  return out;
}

void InputQueue::Wait(double seconds) {
  std::unique_lock lock(mutex_);
  if (seconds <= 0) return;
  arrived_.wait_for(lock, std::chrono::duration<double>(seconds),
                    [&] { return closed_ || !items_.empty(); });
}

void InputQueue::Close() {
  std::deque<Item> left;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    left.swap(items_);
  }
  for (auto& item : left) item.done.set_value({false, "the app is closing", 0, {}, {}});
  arrived_.notify_all();
}

std::size_t InputQueue::Size() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

QueuedResult RunOnFrame(InputQueue& inputs, PageInput input, std::chrono::milliseconds wait) {
  std::optional<InputQueue::Ticket> ticket = inputs.Push(std::move(input));
  if (!ticket) return {QueuedResult::Kind::kFull, {}};
  if (ticket->outcome.wait_for(wait) != std::future_status::ready && inputs.Withdraw(ticket->id)) {
    return {QueuedResult::Kind::kNotTaken, {}};
  }
  // Taken: the frame thread applies it within its frame and answers.
  return {QueuedResult::Kind::kDone, ticket->outcome.get()};
}

}  // namespace web
