// Tests of the segment table behind the pointer check's main-program fast path: RELRO pages are
// read-only, pages two segments share are left out, unreadable segments are skipped.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/xcs/xcs_internal.h"

namespace xcs {

// Kept in Segment's own namespace so that argument-dependent lookup finds it from inside
// std::vector's comparison.
bool operator==(const Segment& a, const Segment& b) {
  return a.begin == b.begin && a.end == b.end && a.read == b.read && a.write == b.write;
}

void PrintTo(const Segment& s, std::ostream* out) {
  *out << std::hex << "[" << s.begin << ", " << s.end << ")" << (s.write ? " rw" : " r");
}

namespace {

// A nonzero load address, so that a range computed without adding the bias cannot match the
// expected one.
constexpr uintptr_t kBias = 0x10000000;
constexpr uintptr_t kPage = 0x1000;
constexpr uint32_t kR = PF_R;
constexpr uint32_t kRw = PF_R | PF_W;
constexpr uint32_t kRx = PF_R | PF_X;

ElfW(Phdr) load(uint32_t flags, uintptr_t vaddr, uintptr_t memsz) {
  ElfW(Phdr) ph{};
  ph.p_type = PT_LOAD;
  ph.p_flags = flags;
  ph.p_vaddr = vaddr;
  ph.p_memsz = memsz;
  return ph;
}

// Only the type and the address range count here: moduleSegments does not look at the flags of a
// PT_GNU_RELRO header.
ElfW(Phdr) relro(uintptr_t vaddr, uintptr_t memsz) {
  ElfW(Phdr) ph = load(kR, vaddr, memsz);
  ph.p_type = PT_GNU_RELRO;
  return ph;
}

// Expected ranges are written as offsets in the module and moved by the bias here. Read is fixed
// at true because moduleSegments skips segments without PF_R.
Segment at(uintptr_t begin, uintptr_t end, bool write) {
  return Segment{kBias + begin, kBias + end, true, write};
}

struct Case {
  const char* name;
  std::vector<ElfW(Phdr)> headers;
  std::vector<Segment> expected;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// In the first case the RELRO range 0x3d30 to 0x4000 widens to the page 0x3000 to 0x4000, so the
// writable segment, which ends at 0x40b0, splits at 0x4000. In the second, one segment ends at
// 0x1800 and the next begins at 0x1900: both lose page 0x1000, which leaves 0x0 to 0x1000 and
// 0x2000 to 0x2800.
const Case kCases[] = {
    {"SeparatePagesWithRelro",
     {load(kR, 0x0, 0xdd0), load(kRx, 0x1000, 0x66d), load(kR, 0x2000, 0x454),
      load(kRw, 0x3d30, 0x380), relro(0x3d30, 0x2d0)},
     {at(0x0, 0xdd0, false), at(0x1000, 0x166d, false), at(0x2000, 0x2454, false),
      at(0x3d30, 0x4000, false), at(0x4000, 0x40b0, true)}},
    {"SharedPageBelongsToNeither",
     {load(kRx, 0x0, 0x1800), load(kRw, 0x1900, 0xf00)},
     {at(0x0, 0x1000, false), at(0x2000, 0x2800, true)}},
    {"RelroCoversTheWholeSegment",
     {load(kRw, 0x3000, 0x800), relro(0x3000, 0x800)},
     {at(0x3000, 0x3800, false)}},
    {"RelroInTheMiddle",
     {load(kRw, 0x3000, 0x3000), relro(0x4000, 0x800)},
     {at(0x3000, 0x4000, true), at(0x4000, 0x5000, false), at(0x5000, 0x6000, true)}},
    {"UnreadableAndEmptySegmentsSkipped",
     {load(PF_X, 0x0, 0x800), load(kR, 0x1000, 0), load(kRw, 0x2000, 0x10)},
     {at(0x2000, 0x2010, true)}},
};

class ModuleSegmentsTest : public testing::TestWithParam<Case> {};

TEST_P(ModuleSegmentsTest, GivesRangesOfKnownProtection) {
  const Case& c = GetParam();
  // Room for more than the five ranges of the longest case, so capacity cuts nothing off here.
  Segment out[8];
  int made =
      moduleSegments(c.headers.data(), static_cast<int>(c.headers.size()), kBias, kPage, out, 8);
  EXPECT_EQ(std::vector<Segment>(out, out + made), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Tables, ModuleSegmentsTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first case has five ranges; with room for two, the result is the number written, not the
// number found.
TEST(ModuleSegmentsCapacityTest, StopsAtCapacity) {
  const Case& c = kCases[0];
  Segment out[2];
  EXPECT_EQ(
      moduleSegments(c.headers.data(), static_cast<int>(c.headers.size()), kBias, kPage, out, 2),
      2);
}

}  // namespace
}  // namespace xcs
