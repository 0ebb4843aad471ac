// Pad and trim: results, the checks in their order, overlapping areas, and strings or fields at
// the end of the mapped memory.
#include "util/pad_trim.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <string>

#include "test_support.h"

namespace zai {
namespace {

using test::Codes;
using test::failed;
using test::kOk;
using test::warned;

constexpr char kFill = '#';  // what the areas hold before a call

Codes pad(const char* string, int32_t length, char* buffer) {
  Codes c;
  zaiVXPad(string, length, buffer, &c.cc, &c.rc);
  return c;
}

Codes trim(int32_t length, const char* buffer, char* string) {
  Codes c;
  zaiVXTrim(length, buffer, string, &c.cc, &c.rc);
  return c;
}

// ---- Pad ---------------------------------------------------------------------------------------

struct PadCase {
  const char* name;
  const char* string;  // null: a null String
  int32_t length;
  std::string field;   // the field's bytes afterwards; the area behind it stays unwritten
  Codes codes;
};

class PadTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadTest, FillsTheFieldWithoutANullByte) {
  const PadCase& p = GetParam();
  // The area is longer than every field in the cases, so a byte written behind the field, such as
  // a null, shows up as a lost fill character.
  std::string area(32, kFill);
  EXPECT_EQ(pad(p.string, p.length, area.data()), p.codes);
  EXPECT_EQ(area.substr(0, p.field.size()), p.field);
  // For the refused lengths the expected field is empty, so this line then checks that the whole
  // area is unchanged.
  EXPECT_EQ(area.substr(p.field.size()), std::string(32 - p.field.size(), kFill));
}

// Truncation starts one byte over the field: eight bytes into 8 are fine, nine give 2311. A field
// of length 0 follows the same rule, so "X" warns and "" does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, PadTest,
    ::testing::Values(PadCase{"Short", "ABC", 8, "ABC     ", kOk},
                      PadCase{"Long", "ABCDEFGHIJ", 8, "ABCDEFGH", warned(2311)},
                      PadCase{"Exact", "ABCDEFGH", 8, "ABCDEFGH", kOk},
                      PadCase{"OneOver", "ABCDEFGHI", 8, "ABCDEFGH", warned(2311)},
                      PadCase{"NullString", nullptr, 8, "        ", kOk},
                      PadCase{"EmptyString", "", 8, "        ", kOk},
                      PadCase{"InnerBlanks", " A B", 6, " A B  ", kOk},
                      PadCase{"ZeroLength", "", 0, "", kOk},
                      PadCase{"ZeroLengthString", "X", 0, "", warned(2311)},
                      PadCase{"NegativeLength", "ABC", -1, "", failed(2005)},
                      PadCase{"VeryNegative", nullptr, INT32_MIN, "", failed(2005)}),
    [](const ::testing::TestParamInfo<PadCase>& info) { return std::string(info.param.name); });

// With length 0 no buffer is needed, yet "ABC" still warns because its three bytes do not fit.
// With -1 the length is refused before the null buffer is looked at.
TEST(PadChecksTest, NullBufferOnlyWithLengthZero) {
  EXPECT_EQ(pad(nullptr, 0, nullptr), kOk);
  EXPECT_EQ(pad("", 0, nullptr), kOk);
  EXPECT_EQ(pad("ABC", 0, nullptr), warned(2311));
  EXPECT_EQ(pad("ABC", 8, nullptr), failed(2004));
  EXPECT_EQ(pad("ABC", -1, nullptr), failed(2005));
}

TEST(PadChecksTest, ChecksComeInOrderAndChangeNothing) {
  test::Pages pages(3);
  // Page 0 stays writable, page 1 can only be read and page 2 not even that, which gives one
  // address for each kind of fault.
  pages.protect(1, PROT_READ);
  pages.protect(2, PROT_NONE);
  char* readOnly = pages.page(1);
  const char* unreadable = pages.page(2);
  std::memset(pages.page(0), kFill, 16);
  char* field = pages.page(0);

  // All three arguments are bad here, and the calls that follow mend one after the other. The
  // codes therefore show the order: length 2005, then buffer 2004, then string 2307.
  EXPECT_EQ(pad(unreadable, -1, readOnly), failed(2005));
  EXPECT_EQ(pad(unreadable, 4, readOnly), failed(2004));
  EXPECT_EQ(pad(unreadable, 4, nullptr), failed(2004));
  EXPECT_EQ(pad(unreadable, 4, field), failed(2307));
  // A field that runs into the read-only page by one byte.
  std::memset(pages.end(0) - 4, kFill, 4);
  EXPECT_EQ(pad("AB", 5, pages.end(0) - 4), failed(2004));
  // The four writable bytes are unchanged too, so the whole field is checked before the first byte
  // is written.
  EXPECT_EQ(std::string(pages.end(0) - 4, 4), std::string(4, kFill));
  EXPECT_EQ(std::string(field, 16), std::string(16, kFill));
  // One byte less ends exactly at the page border and is accepted.
  EXPECT_EQ(pad("AB", 4, pages.end(0) - 4), kOk);
  EXPECT_EQ(std::string(pages.end(0) - 4, 4), "AB  ");
}

// A string that runs to the end of its mapping without a null byte is refused, not read past.
class UnterminatedStringTest : public ::testing::TestWithParam<bool> {};

TEST_P(UnterminatedStringTest, IsRefusedWith2307) {
  test::Pages pages(2);
  // The page behind the string is either gone or present without access. Both must lead to the
  // same refusal.
  if (GetParam()) {
    pages.unmap(1);
  } else {
    pages.protect(1, PROT_NONE);
  }
  // Fills the page to its last byte, so no null byte comes before the border.
  std::memset(pages.page(0), 'S', test::Pages::size());
  char field[8];
  std::memset(field, kFill, sizeof field);
  EXPECT_EQ(pad(pages.page(0), 8, field), failed(2307));
  // Even a string whose first byte is the last readable one must be refused.
  EXPECT_EQ(pad(pages.end(0) - 1, 8, field), failed(2307));
  EXPECT_EQ(std::string(field, 8), std::string(8, kFill));
  // With its null byte as the very last byte of the mapping it is a string.
  pages.end(0)[-1] = '\0';
  // Three S and the null byte are left before the border, so five blanks fill the field of 8.
  EXPECT_EQ(pad(pages.end(0) - 4, 8, field), kOk);
  EXPECT_EQ(std::string(field, 8), "SSS     ");
  // From the start of the page the string is one byte shorter than the page, far more than 8, so
  // it is cut with a warning.
  EXPECT_EQ(pad(pages.page(0), 8, field), warned(2311));
  EXPECT_EQ(std::string(field, 8), "SSSSSSSS");
}

INSTANTIATE_TEST_SUITE_P(Mappings, UnterminatedStringTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Unmapped" : "Inaccessible");
                         });

TEST(PadTest, StringAcrossPagesIsCountedWhole) {
  test::Pages pages(3);
  const size_t page = test::Pages::size();
  // Nothing writes a null byte here: the string ends at 2 pages and 10 bytes only because the rest
  // of the third page is still zero.
  std::memset(pages.page(0), 'P', 2 * page + 10);  // a string of 2 pages and 10 bytes
  std::string field(2 * page + 20, kFill);
  EXPECT_EQ(pad(pages.page(0), static_cast<int32_t>(field.size()), field.data()), kOk);
  // Compared with EXPECT_TRUE, so a failure does not print two strings of more than two pages
  // each.
  EXPECT_TRUE(field == std::string(2 * page + 10, 'P') + std::string(10, ' '));
}

TEST(PadTest, SameAddressBlanksTheNullByteAndWhatFollows) {
  char area[10] = {'A', 'B', '\0', 'x', 'y', 'z', '\0', 'q', kFill, kFill};
  // The string is "AB", so blanks go to bytes 2 to 7, over both null bytes and the letters after
  // the first. Bytes 8 and 9 lie outside the field and keep their fill.
  EXPECT_EQ(pad(area, 8, area), kOk);
  EXPECT_EQ(std::string(area, 10), std::string("AB      ") + kFill + kFill);
}

TEST(PadTest, OverlappingStringAndFieldComeOutRight) {
  // The string starts two bytes into the field.
  char area[16];
  std::memset(area, kFill, sizeof area);
  std::memcpy(area + 2, "HELLO", 6);
  EXPECT_EQ(pad(area + 2, 8, area), kOk);
  EXPECT_EQ(std::string(area, 8), "HELLO   ");
  // The field starts two bytes into the string.
  std::memset(area, kFill, sizeof area);
  std::memcpy(area, "HELLO", 6);
  // HELLO lands on bytes 2 to 6 and blanks on 7 to 9, with the first two letters left in front. A
  // plain forward byte copy would read bytes it had already overwritten and repeat "HE".
  EXPECT_EQ(pad(area, 8, area + 2), kOk);
  EXPECT_EQ(std::string(area, 10), "HEHELLO   ");
  // Cut short, overlapping.
  std::memcpy(area, "ABCDEFGHIJ", 11);
  EXPECT_EQ(pad(area, 4, area + 3), warned(2311));
  EXPECT_EQ(std::string(area, 10), "ABCABCDHIJ");
}

// The internal function reports no codes: for a length of 0 or -5 it hands back the field as it
// was. A null string with length 3 blanks three bytes and leaves the fourth.
TEST(PadTest, InternalCallReturnsTheFieldAndIgnoresNonPositiveLengths) {
  char field[4] = {kFill, kFill, kFill, kFill};
  EXPECT_EQ(zaiPadString("AB", field, 0), field);
  EXPECT_EQ(zaiPadString("AB", field, -5), field);
  EXPECT_EQ(std::string(field, 4), std::string(4, kFill));
  EXPECT_EQ(zaiPadString(nullptr, field, 3), field);
  EXPECT_EQ(std::string(field, 4), std::string("   ") + kFill);
}

// ---- Trim --------------------------------------------------------------------------------------

struct TrimCase {
  const char* name;
  // Its length is passed as the field's length, so a field may hold null bytes and its end does
  // not depend on one.
  std::string field;
  std::string string;  // what the string area holds afterwards, its null byte included
};

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, DropsOnlyTrailingBlanks) {
  const TrimCase& t = GetParam();
  // Room for the field, its null byte and 7 spare bytes, which must all keep their fill.
  std::string area(t.field.size() + 8, kFill);
  EXPECT_EQ(trim(static_cast<int32_t>(t.field.size()), t.field.data(), area.data()), kOk);
  EXPECT_EQ(area.substr(0, t.string.size()), t.string);
  // Nothing is written behind the null byte, except the copied field bytes it stands among.
  EXPECT_EQ(area.substr(t.field.size() + 1), std::string(7, kFill));
}

// The field is copied whole and the null byte is then set into the copy. "AB" with two blanks
// therefore leaves "AB", a null and the second blank. A null byte inside the field neither ends it
// nor counts as a blank. The expected strings carry explicit lengths because they contain null
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimTest,
    ::testing::Values(TrimCase{"TwoBlanks", "AB  ", std::string("AB\0 ", 4)},
                      TrimCase{"AllBlanks", "    ", std::string("\0   ", 4)},
                      TrimCase{"InnerBlanks", "A B ", std::string("A B\0", 4)},
                      TrimCase{"LeadingBlanks", "  AB", std::string("  AB\0", 5)},
                      TrimCase{"NoBlanks", "ABCD", std::string("ABCD\0", 5)},
                      TrimCase{"InnerNull", std::string("A\0B ", 4), std::string("A\0B\0", 4)},
                      TrimCase{"TabIsNoBlank", "AB\t ", std::string("AB\t\0", 4)},
                      TrimCase{"OneBlank", " ", std::string("\0", 1)},
                      TrimCase{"Empty", "", std::string("\0", 1)}),
    [](const ::testing::TestParamInfo<TrimCase>& info) { return std::string(info.param.name); });

// An empty field still produces an empty string, so one byte is written although there is nothing
// to read.
TEST(TrimChecksTest, LengthZeroWritesOneNullByteEvenWithNullBuffer) {
  char area[4] = {kFill, kFill, kFill, kFill};
  EXPECT_EQ(trim(0, nullptr, area), kOk);
  EXPECT_EQ(std::string(area, 4), std::string("\0", 1) + kFill + kFill + kFill);
}

TEST(TrimChecksTest, ChecksComeInOrderAndChangeNothing) {
  test::Pages pages(3);
  pages.protect(1, PROT_READ);
  pages.protect(2, PROT_NONE);
  char* readOnly = pages.page(1);
  const char* unreadable = pages.page(2);
  char area[8];
  std::memset(area, kFill, sizeof area);

  // As for pad, the codes show the order when several arguments are bad: length 2005, then the
  // field 2004, then the string area 2307.
  EXPECT_EQ(trim(-1, nullptr, nullptr), failed(2005));
  EXPECT_EQ(trim(INT32_MIN, "AB", area), failed(2005));
  EXPECT_EQ(trim(4, nullptr, nullptr), failed(2004));
  EXPECT_EQ(trim(4, unreadable, area), failed(2004));
  // Three bytes lie in the read-only page and the fourth in the page without access.
  EXPECT_EQ(trim(4, pages.end(1) - 3, area), failed(2004));  // its last byte unreadable
  EXPECT_EQ(trim(4, "AB  ", nullptr), failed(2307));
  // A null field is accepted with length 0, but the string area is not, as it must take the null
  // byte.
  EXPECT_EQ(trim(0, nullptr, nullptr), failed(2307));
  EXPECT_EQ(trim(4, "AB  ", readOnly), failed(2307));
  EXPECT_EQ(std::string(area, 8), std::string(8, kFill));

  // The string area must hold the length and one more byte for the null.
  char* tail = pages.end(0) - 4;
  std::memset(tail, kFill, 4);
  // The tail has 4 writable bytes and length 4 needs 5. It is refused even though the trimmed
  // result "AB" would fit, because the whole field is copied before it is trimmed.
  EXPECT_EQ(trim(4, "AB  ", tail), failed(2307));
  EXPECT_EQ(std::string(tail, 4), std::string(4, kFill));
  // Length 3 needs exactly the 4 bytes there are. The null byte replaces the copied blank, and the
  // last byte is not written.
  EXPECT_EQ(trim(3, "AB ", tail), kOk);
  EXPECT_EQ(std::string(tail, 4), std::string("AB\0", 3) + kFill);
  // A read-only field can be trimmed from.
  EXPECT_EQ(trim(4, readOnly, area), kOk);
  // The read-only page was never filled, and its zero bytes are not blanks, so they are copied
  // without trimming.
  EXPECT_EQ(area[0], '\0');
}

TEST(TrimTest, SameAddressTrimsInPlace) {
  char area[6] = {'A', 'B', ' ', ' ', kFill, kFill};
  // Nothing is copied at the same address. The null byte goes over the first trailing blank, and
  // the second blank stays behind it.
  EXPECT_EQ(trim(4, area, area), kOk);
  EXPECT_EQ(std::string(area, 6), std::string("AB\0 ", 4) + kFill + kFill);
}

TEST(TrimTest, OverlappingFieldAndStringComeOutRight) {
  char area[16];
  std::memset(area, kFill, sizeof area);
  std::memcpy(area, "WXYZ  ", 6);
  // The six field bytes move to bytes 2 to 7, and the null byte then lands on byte 6, the first of
  // the two blanks.
  EXPECT_EQ(trim(6, area, area + 2), kOk);  // the string starts inside the field
  EXPECT_EQ(std::string(area, 7), std::string("WXWXYZ\0", 7));
  std::memset(area, kFill, sizeof area);
  std::memcpy(area + 3, "AB C  ", 6);
  // The inner blank of "AB C" stays, and the null byte follows at byte 4.
  EXPECT_EQ(trim(6, area + 3, area), kOk);  // the field starts inside the string
  EXPECT_EQ(std::string(area, 5), std::string("AB C\0", 5));
}

TEST(TrimTest, InternalCallReturnsTheString) {
  char area[4];
  EXPECT_EQ(zaiTrimBuffer("A ", 2, area), area);
  EXPECT_EQ(std::string(area, 2), std::string("A\0", 2));
  // With length 0 the null buffer is not read, and the string is just its null byte.
  EXPECT_EQ(zaiTrimBuffer(nullptr, 0, area), area);
  EXPECT_EQ(area[0], '\0');
}

}  // namespace
}  // namespace zai
