// Put and get with the caller's records where the messaging layer cannot write them back: a
// read-only copy of valid put or get options (a `static const` record, say) is refused, and no
// call ends the process.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>

#include "exec_test_support.h"
#include "test_support.h"

namespace zai {
namespace {

using test::Codes;
using test::failed;
using test::kOk;
using test::Pages;
using test::ScopedBag;

class HostilePutGetTest : public ::testing::Test {
 protected:
  // Puts one message of an empty administration bag.
  void putOne() {
    ScopedBag out(ZAI_OPT_ADMIN_BAG);
    VXMD md = test::pcfDescriptor();
    VXPMO pmo = VXPMO_DEFAULT;
    Codes c;
    zaiVXPutBag(qm_.hconn(), queue_.output(), &md, &pmo, out, &c.cc, &c.rc);
    ASSERT_EQ(c, kOk);
  }

  test::QueueManager qm_;
  test::LocalQueue queue_{qm_, "HOSTILE.Q"};
};

TEST_F(HostilePutGetTest, ReadOnlyPutOptionsAreRefused) {
  ScopedBag bag(ZAI_OPT_ADMIN_BAG);
  Pages pages(1);
  VXPMO pmo = VXPMO_DEFAULT;
  std::memcpy(pages.page(0), &pmo, sizeof pmo);
  pages.protect(0, PROT_READ);
  VXMD md = test::pcfDescriptor();
  Codes c;
  zaiVXPutBag(qm_.hconn(), queue_.output(), &md, pages.page(0), bag, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_PUT_OPTIONS));
  EXPECT_EQ(qm_.depth("HOSTILE.Q"), 0);
  // Options across the end of a page, and at an inaccessible one.
  Pages two(2);
  two.protect(1, PROT_NONE);
  void* across = two.page(1) - sizeof pmo + 4;
  std::memcpy(across, &pmo, sizeof pmo - 4);
  for (void* place : {across, static_cast<void*>(two.page(1))}) {
    zaiVXPutBag(qm_.hconn(), queue_.output(), &md, place, bag, &c.cc, &c.rc);
    EXPECT_EQ(c, failed(VX_RC_PUT_OPTIONS));
  }
  zaiVXPutBag(qm_.hconn(), queue_.output(), &md, &pmo, bag, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
}

TEST_F(HostilePutGetTest, ReadOnlyGetOptionsAreRefusedWithABagToo) {
  ScopedBag in;
  putOne();
  Codes c;
  Pages pages(1);
  VXGMO gmo = VXGMO_DEFAULT;
  std::memcpy(pages.page(0), &gmo, sizeof gmo);
  pages.protect(0, PROT_READ);
  VXMD got = VXMD_DEFAULT;
  zaiVXGetBag(qm_.hconn(), queue_.input(), &got, pages.page(0), in, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_GET_OPTIONS));
  EXPECT_EQ(qm_.depth("HOSTILE.Q"), 1) << "the message stays queued";
  zaiVXGetBag(qm_.hconn(), queue_.input(), &got, &gmo, in, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
}

// The layer fills in the whole descriptor on a get: one that ends within it is refused.
TEST_F(HostilePutGetTest, AGetDescriptorShorterThanTheRecordIsRefused) {
  ScopedBag in;
  putOne();
  Codes c;
  Pages two(2);
  two.protect(1, PROT_NONE);
  VXMD fresh = VXMD_DEFAULT;
  void* shortMd = two.page(1) - 96;
  std::memcpy(shortMd, &fresh, 96);
  VXGMO gmo = VXGMO_DEFAULT;
  zaiVXGetBag(qm_.hconn(), queue_.input(), shortMd, &gmo, in, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_MSG_DESCRIPTOR));
  EXPECT_EQ(qm_.depth("HOSTILE.Q"), 1);
}

}  // namespace
}  // namespace zai
