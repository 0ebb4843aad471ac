// Creating and deleting bags with each allocation and each lock request failing in turn: every
// failure gives its reason, leaves the caller's handle as it was and leaves nothing behind (the
// leak checker of the address-sanitizer build sees what a failed call did not release).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bag/bag_handles.h"
#include "bag/item_store.h"
#include "frame/handle_table.h"
#include "platform/xcs/xcs_test.h"
#include "test_support.h"

namespace zai {
namespace {

using test::Codes;
using test::failed;
using test::kOk;
using test::liveHandles;

constexpr int32_t kUntouched = 12345;

Codes createBag(int32_t options, int32_t* handle) {
  Codes c;
  zaiVXCreateBag(options, handle, &c.cc, &c.rc);
  return c;
}

Codes deleteBag(int32_t* handle) {
  Codes c;
  zaiVXDeleteBag(handle, &c.cc, &c.rc);
  return c;
}

int32_t itemsIn(int32_t handle) {
  int32_t count = -1;
  Codes c;
  zaiVXCountItems(handle, ZAI_SEL_ALL, &count, &c.cc, &c.rc);
  return c == kOk ? count : -1;
}

// The handle a create writes to, and the bag deleted when it goes, if one was made.
struct NewHandle {
  int32_t handle = kUntouched;
  ~NewHandle() {
    if (handle != kUntouched) {
      EXPECT_EQ(deleteBag(&handle), kOk);
    }
  }
};

struct CreateCase {
  int32_t options;
  bool sticky;
};

class CreateSweepTest : public ::testing::TestWithParam<CreateCase> {
 protected:
  void SetUp() override {
    xcsTestTakeFailureRecords();
    // The table and its locks exist before the sweep, as in a process that has made bags.
    int32_t first = 0;
    ASSERT_EQ(createBag(ZAI_OPT_NONE, &first), kOk);
    ASSERT_EQ(deleteBag(&first), kOk);
    live_ = liveHandles();
  }
  void TearDown() override { xcsTestTakeFailureRecords(); }
  int32_t live_ = 0;
};

TEST_P(CreateSweepTest, EveryFailedAllocationGives2071AndNoBag) {
  const CreateCase& p = GetParam();
  const int32_t items = p.options & ZAI_OPT_GROUP_BAG ? 2 : 9;
  int failures = test::sweepAllocations(
      XcsFault::kMemory, p.sticky, [] { return std::make_unique<NewHandle>(); },
      [&](NewHandle& h) {
        Codes c = createBag(p.options, &h.handle);
        if (c == kOk) {
          EXPECT_EQ(itemsIn(h.handle), items);
        }
        return c;
      },
      [&](NewHandle& h, int n, Codes codes) {
        EXPECT_EQ(codes, failed(ZAI_RC_NO_STORAGE)) << "allocation " << n;
        EXPECT_EQ(h.handle, kUntouched) << "allocation " << n;
        EXPECT_EQ(liveHandles(), live_) << "allocation " << n;
      });
  // The record and the vector's block and record; the system items need no memory of their own.
  EXPECT_GE(failures, 3);
  EXPECT_EQ(liveHandles(), live_);
}

TEST_P(CreateSweepTest, EveryFailedLockRequestGives2195AndNoBag) {
  const CreateCase& p = GetParam();
  int failures = test::sweepAllocations(
      XcsFault::kLockRequest, p.sticky, [] { return std::make_unique<NewHandle>(); },
      [&](NewHandle& h) { return createBag(p.options, &h.handle); },
      [&](NewHandle& h, int n, Codes codes) {
        EXPECT_EQ(codes, failed(ZAI_RC_UNEXPECTED)) << "request " << n;
        EXPECT_EQ(h.handle, kUntouched) << "request " << n;
        EXPECT_EQ(liveHandles(), live_) << "request " << n;
        std::vector<XcsFailureRecord> records = xcsTestTakeFailureRecords();
        ASSERT_EQ(records.size(), 1u) << "request " << n;
        EXPECT_EQ(records[0].messageNumber, kHandleTableFailure);
        EXPECT_EQ(records[0].insert1, static_cast<uint32_t>(kXcsLockFailed));
      });
  // The creation lock, the table lock to make the table, the table lock to store.
  EXPECT_EQ(failures, 3);
  EXPECT_EQ(liveHandles(), live_);
}

INSTANTIATE_TEST_SUITE_P(Options, CreateSweepTest,
                         ::testing::Values(CreateCase{ZAI_OPT_NONE, false},
                                           CreateCase{ZAI_OPT_NONE, true},
                                           CreateCase{ZAI_OPT_ADMIN_BAG, false},
                                           CreateCase{ZAI_OPT_COMMAND_BAG, true},
                                           CreateCase{ZAI_OPT_GROUP_BAG, false},
                                           CreateCase{ZAI_OPT_GROUP_BAG, true}),
                         [](const ::testing::TestParamInfo<CreateCase>& info) {
                           return "Options" + std::to_string(info.param.options) +
                                  (info.param.sticky ? "Sticky" : "Once");
                         });

// A bag to delete: alone, or holding two group bags of which one holds another, so that the delete
// has several bags to remove from the table. Whatever is left is deleted when it goes.
class BagTree {
 public:
  explicit BagTree(bool nested) {
    EXPECT_EQ(createBag(ZAI_OPT_NONE, &root_), kOk);
    handles_.push_back(root_);
    if (!nested) return;
    int32_t child = createGroup();
    nest(child, createGroup());
    nest(root_, child);
    nest(root_, createGroup(), 8002);
  }
  // Every bag of the tree, the root first.
  const std::vector<int32_t>& handles() const { return handles_; }
  ~BagTree() {
    if (root_ > 0) {
      EXPECT_EQ(deleteBag(&root_), kOk);
    }
  }
  int32_t& root() { return root_; }

 private:
  int32_t createGroup() {
    int32_t h = 0;
    EXPECT_EQ(createBag(ZAI_OPT_GROUP_BAG, &h), kOk);
    handles_.push_back(h);
    return h;
  }
  static void nest(int32_t parent, int32_t handle, int32_t selector = 8001) {
    zaiBAG* inner = resolveBag(handle);
    ASSERT_NE(inner, nullptr);
    zaiPROPERTY item{{'Z', 'A', 'P', 'R'}, selector, ZAI_ITEM_BAG, {}};
    item.value.bag.handle = handle;
    item.value.bag.serial = inner->serial;
    ASSERT_EQ(appendItem(resolveBag(parent), item), 0);
  }
  int32_t root_ = 0;
  std::vector<int32_t> handles_;
};

struct DeleteCase {
  bool nested;
  bool sticky;
};

class DeleteSweepTest : public ::testing::TestWithParam<DeleteCase> {
 protected:
  void SetUp() override { xcsTestTakeFailureRecords(); }
  void TearDown() override { xcsTestTakeFailureRecords(); }
};

// A bag that cannot leave the table is still deleted for its caller: its items and vector are
// freed, and its record block stays in the slot marked deleted, so that the old handle resolves
// to no bag and never to freed memory.
TEST_P(DeleteSweepTest, FailedLockRequestStillDeletesAndLeavesNoLiveHandle) {
  const DeleteCase& p = GetParam();
  const int lockRequests = p.nested ? 8 : 2;  // the creation lock and the table lock, per bag
  for (int n = 1; n <= lockRequests; n++) {
    BagTree tree(p.nested);
    std::vector<int32_t> handles = tree.handles();
    Codes codes;
    {
      test::FaultGuard guard;
      xcsTestFailAfter(XcsFault::kLockRequest, n, p.sticky);
      codes = deleteBag(&tree.root());
    }
    EXPECT_EQ(codes, kOk) << "request " << n;
    EXPECT_EQ(tree.root(), ZAI_DELETED_BAG) << "request " << n;
    for (int32_t h : handles) EXPECT_EQ(itemsIn(h), -1) << "request " << n << ", handle " << h;
    std::vector<XcsFailureRecord> records = xcsTestTakeFailureRecords();
    EXPECT_FALSE(records.empty()) << "request " << n;
  }
}

TEST_P(DeleteSweepTest, NeedsNoMemory) {
  const DeleteCase& p = GetParam();
  const int32_t live = liveHandles();
  int failures = test::sweepAllocations(
      XcsFault::kMemory, p.sticky, [&] { return std::make_unique<BagTree>(p.nested); },
      [](BagTree& tree) { return deleteBag(&tree.root()); },
      [](BagTree&, int n, Codes codes) { ADD_FAILURE() << "allocation " << n << ": " << codes; });
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(liveHandles(), live);
}

INSTANTIATE_TEST_SUITE_P(Trees, DeleteSweepTest,
                         ::testing::Values(DeleteCase{false, false}, DeleteCase{false, true},
                                           DeleteCase{true, false}, DeleteCase{true, true}),
                         [](const ::testing::TestParamInfo<DeleteCase>& info) {
                           return std::string(info.param.nested ? "Nested" : "Alone") +
                                  (info.param.sticky ? "Sticky" : "Once");
                         });

}  // namespace
}  // namespace zai
