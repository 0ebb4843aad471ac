// Hostile uses of bags: nesting shared, stale and deep; conversion of such bags; memory the
// caller does not own.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "test_support.h"

namespace zai {
namespace {

using test::Codes;
using test::failed;
using test::kOk;
using test::ScopedBag;

// The handle is the caller's to delete, unless the bag is nested in a parent, whose deletion takes
// it along.
int32_t makeBag(int32_t options) {
  int32_t h = ZAI_NO_BAG;
  Codes c;
  zaiVXCreateBag(options, &h, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  return h;
}

Codes addBag(int32_t parent, int32_t selector, int32_t child) {
  Codes c;
  zaiVXAddBag(parent, selector, child, &c.cc, &c.rc);
  return c;
}

// Serves as a probe of whether a handle names a live bag, so the count itself is dropped and only
// the codes are returned.
Codes countOf(int32_t bag) {
  Codes c;
  int32_t n = 0;
  zaiVXCountItems(bag, ZAI_SEL_ALL, &n, &c.cc, &c.rc);
  return c;
}

// On success out shrinks from 65536 bytes to the length written, so that its size can go straight
// into a conversion back to a bag; on failure it keeps all 65536.
Codes toBuffer(int32_t bag, std::vector<unsigned char>* out) {
  Codes c;
  int32_t length = 0;
  out->assign(1 << 16, 0);
  zaiVXBagToBuffer(ZAI_NO_BAG, bag, static_cast<int32_t>(out->size()), out->data(), &length,
                   &c.cc, &c.rc);
  if (c.cc == ZAI_CC_OK) out->resize(static_cast<size_t>(length));
  return c;
}

TEST(HostileBagsTest, GroupInTwoParentsThenOneDeleted) {
  int32_t p1 = makeBag(ZAI_OPT_NONE), p2 = makeBag(ZAI_OPT_NONE);
  int32_t g = makeBag(ZAI_OPT_GROUP_BAG);
  Codes c;
  zaiVXAddInteger(g, 5, 7, &c.cc, &c.rc);
  EXPECT_EQ(addBag(p1, 1, g), kOk);
  EXPECT_EQ(addBag(p2, 1, g), kOk);
  zaiVXDeleteBag(&p1, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  // g went with p1 although p2 lists it too, which leaves p2 with an item whose handle names no
  // bag.
  EXPECT_EQ(countOf(g), failed(ZAI_RC_BAG_HANDLE));
  // The freed handle goes to a new bag; p2's stale item must never reach it.
  int32_t fresh = makeBag(ZAI_OPT_GROUP_BAG);
  std::vector<unsigned char> bytes;
  Codes w = toBuffer(p2, &bytes);
  EXPECT_NE(w.cc, ZAI_CC_OK) << "a stale nested handle written as if it named a bag";
  zaiVXClearBag(p2, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  EXPECT_EQ(countOf(fresh), kOk);
  zaiVXDeleteBag(&p2, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  EXPECT_EQ(countOf(fresh), kOk);
  zaiVXDeleteBag(&fresh, &c.cc, &c.rc);
}

TEST(HostileBagsTest, NestedTwiceInOneParent) {
  int32_t p = makeBag(ZAI_OPT_NONE);
  int32_t g = makeBag(ZAI_OPT_GROUP_BAG);
  EXPECT_EQ(addBag(p, 1, g), kOk);
  EXPECT_EQ(addBag(p, 1, g), kOk);
  std::vector<unsigned char> bytes;
  EXPECT_EQ(toBuffer(p, &bytes), kOk);
  int32_t back = makeBag(ZAI_OPT_NONE);
  Codes c;
  zaiVXBufferToBag(ZAI_NO_BAG, static_cast<int32_t>(bytes.size()), bytes.data(), back, &c.cc,
                   &c.rc);
  EXPECT_EQ(c, kOk);
  int32_t n = 0;
  zaiVXCountItems(back, 1, &n, &c.cc, &c.rc);
  EXPECT_EQ(n, 2);
  // Removing one occurrence deletes g itself and leaves the other one stale; deleting p must still
  // succeed with that item in it.
  zaiVXDeleteItem(p, 1, 0, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  EXPECT_EQ(countOf(g), failed(ZAI_RC_BAG_HANDLE));
  zaiVXDeleteBag(&p, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  zaiVXDeleteBag(&back, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
}

TEST(HostileBagsTest, CyclesAreRefused) {
  int32_t a = makeBag(ZAI_OPT_GROUP_BAG), b = makeBag(ZAI_OPT_GROUP_BAG),
          d = makeBag(ZAI_OPT_GROUP_BAG);
  EXPECT_EQ(addBag(a, 1, b), kOk);
  EXPECT_EQ(addBag(b, 1, d), kOk);
  // With a holding b and b holding d, these three calls would close loops of three bags, two bags
  // and one. Only the completion code is checked.
  EXPECT_EQ(addBag(d, 1, a).cc, ZAI_CC_FAILED);
  EXPECT_EQ(addBag(b, 1, a).cc, ZAI_CC_FAILED);
  EXPECT_EQ(addBag(a, 1, a).cc, ZAI_CC_FAILED);
  Codes c;
  // Deleting a has to reach d through b, so the chain must have survived the refused calls.
  zaiVXDeleteBag(&a, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  EXPECT_EQ(countOf(d), failed(ZAI_RC_BAG_HANDLE));
}

TEST(HostileBagsTest, DeepChain) {
  constexpr int kDepth = 20000;
  std::vector<int32_t> chain;
  int32_t top = makeBag(ZAI_OPT_NONE);
  int32_t prev = makeBag(ZAI_OPT_GROUP_BAG);
  Codes c;
  zaiVXAddInteger(prev, 5, 1, &c.cc, &c.rc);
  // Each pass wraps prev in a new group, so prev ends as the outermost of 20001 groups, with the
  // integer in the innermost.
  for (int i = 0; i < kDepth; i++) {
    int32_t g = makeBag(ZAI_OPT_GROUP_BAG);
    ASSERT_EQ(addBag(g, 8001, prev), kOk);
    prev = g;
  }
  // Nesting into a bag that checks selectors walks the whole chain.
  int32_t checking = makeBag(ZAI_OPT_CHECK_SELECTORS);
  EXPECT_EQ(addBag(checking, 8001, prev), kOk);
  std::vector<unsigned char> bytes;
  EXPECT_EQ(toBuffer(checking, &bytes).cc, ZAI_CC_FAILED);
  // This deletion takes the whole chain with it, where one stack frame per level would mean more
  // than 20000 frames.
  zaiVXDeleteBag(&checking, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  EXPECT_EQ(countOf(prev), failed(ZAI_RC_BAG_HANDLE));
  zaiVXDeleteBag(&top, &c.cc, &c.rc);
}

}  // namespace
}  // namespace zai
