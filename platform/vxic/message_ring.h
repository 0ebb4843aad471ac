// The messages of a queue in their order: a ring of slots that grows by doubling and is given
// back once the queue is empty again. Its first slot is its own, so that a queue that holds one
// message at a time (a reply queue, a command queue of one caller) puts and gets without an
// allocation, and a new queue costs none.
//
// Thread safety: none of its own; the queue's lock guards it.
#ifndef VXIC_MESSAGE_RING_H
#define VXIC_MESSAGE_RING_H

#include <cstddef>
#include <memory>
#include <utility>

#include "platform/vxic/message.h"

namespace vxic {

class MessageRing {
 public:
  // A position in the ring: 0 is the oldest message.
  class iterator {
   public:
    iterator(MessageRing* ring, size_t at) : ring_(ring), at_(at) {}
    Message& operator*() const { return ring_->slot(at_); }
    Message* operator->() const { return &ring_->slot(at_); }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }
    size_t index() const { return at_; }

   private:
    MessageRing* ring_;
    size_t at_;
  };

  MessageRing() = default;
  MessageRing(const MessageRing&) = delete;
  MessageRing& operator=(const MessageRing&) = delete;

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, count_}; }

  void push_back(Message&& msg) {
    if (count_ == capacity_) grow();
    slot(count_) = std::move(msg);
    ++count_;
  }

  // Removes the message at `it`, moving the shorter side of the ring over its slot; returns the
  // position of the message that followed it.
  iterator erase(iterator it) {
    size_t at = it.index();
    if (at < count_ / 2) {
      for (size_t i = at; i > 0; --i) slot(i) = std::move(slot(i - 1));
      slot(0).data.reset();
      head_ = (head_ + 1) & (capacity_ - 1);
    } else {
      for (size_t i = at; i + 1 < count_; ++i) slot(i) = std::move(slot(i + 1));
      slot(count_ - 1).data.reset();
    }
    --count_;
    if (count_ == 0) {
      head_ = 0;
      if (capacity_ > kKeptCapacity) release();
    }
    return {this, at};
  }

  void clear() {
    release();
    count_ = 0;
    head_ = 0;
  }

 private:
  // The slots an empty ring keeps.
  static constexpr size_t kKeptCapacity = 16;

  Message& slot(size_t at) {
    const size_t i = (head_ + at) & (capacity_ - 1);
    return heap_ != nullptr ? heap_[i] : first_;
  }

  void grow() {
    const size_t capacity = capacity_ * 2;
    std::unique_ptr<Message[]> slots(new Message[capacity]);
    for (size_t i = 0; i < count_; ++i) slots[i] = std::move(slot(i));
    heap_ = std::move(slots);
    capacity_ = capacity;
    head_ = 0;
  }

  // Back to the ring's own slot alone.
  void release() {
    heap_.reset();
    first_.data.reset();
    capacity_ = 1;
  }

  Message first_;                    // the only slot while there is no heap_
  std::unique_ptr<Message[]> heap_;  // the slots once the ring has grown
  size_t capacity_ = 1;              // a power of two
  size_t head_ = 0;                  // the slot of the oldest message
  size_t count_ = 0;
};

}  // namespace vxic

#endif  // VXIC_MESSAGE_RING_H
