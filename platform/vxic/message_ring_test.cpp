// The ring that holds a queue's messages: order kept through growth while wrapped, erases at the
// front, the middle and the back, and emptying and refilling.
#include "platform/vxic/message_ring.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace vxic::test {
namespace {

Message numbered(int32_t n) {
  Message m;
  m.length = n;
  m.data.reset(new char[1]{static_cast<char>(n)});
  return m;
}

std::vector<int32_t> contents(MessageRing& ring) {
  std::vector<int32_t> out;
  for (auto it = ring.begin(); it != ring.end(); ++it) {
    EXPECT_EQ(it->data[0], static_cast<char>(it->length));
    out.push_back(it->length);
  }
  return out;
}

// Erases the message at `at` from both, checking that the follower is returned.
void eraseAt(MessageRing& ring, std::deque<int32_t>& model, size_t at) {
  auto it = ring.begin();
  for (size_t i = 0; i < at; i++) ++it;
  auto next = ring.erase(it);
  model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
  if (at < model.size()) {
    EXPECT_EQ(next->length, model[at]);
  }
  EXPECT_EQ(next == ring.end(), at == model.size());
}

TEST(MessageRingTest, KeepsTheOrderThroughGrowthWrapsAndErases) {
  MessageRing ring;
  std::deque<int32_t> model;
  int32_t n = 0;
  // Steps: pushes, then erases at a position given as a fraction of the size.
  const struct {
    int pushes;
    int erases;
    int where;  // 0 front, 1 middle, 2 back
  } kSteps[] = {{3, 2, 0}, {6, 1, 1},  {9, 3, 2},   {1, 4, 1},   {20, 5, 0},
                {2, 6, 1}, {5, 30, 2}, {40, 10, 1}, {0, 100, 0}, {3, 1, 1}};
  for (const auto& step : kSteps) {
    for (int i = 0; i < step.pushes; i++) {
      ring.push_back(numbered(++n));
      model.push_back(n);
    }
    for (int i = 0; i < step.erases && !model.empty(); i++) {
      size_t at = step.where == 0 ? 0 : step.where == 1 ? model.size() / 2 : model.size() - 1;
      eraseAt(ring, model, at);
    }
    ASSERT_EQ(ring.size(), model.size());
    EXPECT_EQ(contents(ring), std::vector<int32_t>(model.begin(), model.end()));
  }
  ring.clear();
  EXPECT_TRUE(ring.empty());
  ring.push_back(numbered(7));
  EXPECT_EQ(contents(ring), std::vector<int32_t>{7});
}

}  // namespace
}  // namespace vxic::test
