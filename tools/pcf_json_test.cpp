/*
 * Exercises the two converters between PCF bytes and JSON, and the helpers around them, against
 * fixed expectations. Most tests start from JSON text, build the message with encoded(), then
 * either read raw fields with at() or go back through decoded(), so a slip that both converters
 * shared would still show in the byte offsets. Refusals call the converters directly and compare
 * the whole error text, which makes the wording and the path or offset in it part of what is
 * tested. Apart from the constant sample message, the tests share no state and can run in any
 * order.
 */
#include "pcf_json.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zaitool {
namespace {

using nlohmann::json;

// The check is EXPECT and not ASSERT because a gtest ASSERT needs a void function. On failure the
// test goes on with whatever was left in bytes, so later failures in the same test may only follow
// from this one.
std::string encoded(const json& in) {
  std::string bytes, error;
  EXPECT_TRUE(jsonToPcf(in, &bytes, &error)) << error;
  return bytes;
}

json decoded(const std::string& bytes) {
  json out;
  std::string error;
  EXPECT_TRUE(pcfToJson(bytes, &out, &error)) << error;
  return out;
}

// Copies the four bytes out, since the offset need not be aligned for an int32_t, and reads them
// in the machine's own byte order. There is no bounds check: offset + 4 must not pass the end of
// bytes.
int32_t at(const std::string& bytes, size_t offset) {
  int32_t v;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

// One parameter of every structure type, a group inside a group, and string data that is not
// printable.
const json kEveryType = json::parse(R"({
  "header": {"type": 2, "version": 3, "command": 13, "msgSeqNumber": 4, "control": 0,
             "compCode": 1, "reason": 3008},
  "parameters": [
    {"type": "integer", "selector": 20, "name": "queue-type", "value": -7},
    {"type": "integer64", "selector": 30, "value": -9000000000},
    {"type": "string", "selector": 2016, "name": "queue-name", "ccsid": 1208, "value": "APP.IN  "},
    {"type": "string", "selector": 2017, "ccsid": 0, "value": {"hex": "00ff41"}},
    {"type": "byte-string", "selector": 7006, "hex": "0102030405"},
    {"type": "integer-filter", "selector": 3, "operator": 4, "value": 10},
    {"type": "string-filter", "selector": 2018, "operator": 10, "ccsid": 850, "value": "A*"},
    {"type": "byte-string-filter", "selector": 7007, "operator": 2, "hex": ""},
    {"type": "integer-list", "selector": 1002, "values": [3, 15, -1]},
    {"type": "integer64-list", "selector": 40, "values": [1, 9223372036854775807]},
    {"type": "string-list", "selector": 3011, "ccsid": 0, "elementLength": 6,
     "values": ["ABC", "DEFGHI", ""]},
    {"type": "group", "selector": 8001, "parameters": [
      {"type": "integer", "selector": 1, "value": 1},
      {"type": "group", "selector": 8002, "parameters": []}]}
  ]})");

// Encodes, decodes and encodes again. The second encoding gets the names that decode added, so
// equal bytes also show that encode ignores them.
TEST(PcfJsonTest, EveryStructureRoundTripsExactly) {
  std::string bytes = encoded(kEveryType);
  json back = decoded(bytes);
  EXPECT_EQ(encoded(back), bytes);
  // What was given comes back, with the names of known selectors, commands and reasons added.
  json expected = kEveryType;
  // Only what the sample lacks is added here. Parameters 0 and 2 already carry their names, and
  // the remaining ones are expected without one, so a new name for one of those selectors would
  // have to be added here too.
  expected["header"]["commandName"] = "inquire-queue";
  expected["header"]["reasonName"] = "ZAI_RC_COMMAND_FAILED";
  expected["parameters"][5]["name"] = "current-depth";
  expected["parameters"][10]["name"] = "queue-names";
  EXPECT_EQ(back, expected) << back.dump(1);
}

// The bad texts are overlong forms (c0 80, c1 bf, e0 80 af, f0 8f bf bf), surrogates (ed a0 80, ed
// bf bf), values above U+10FFFF (f4 90 80 80, f5...), bytes that cannot start a character (ff, 80)
// and a sequence cut short after "a".
TEST(PcfJsonTest, OnlyWellFormedUtf8IsAString) {
  // Every text here comes back as hex, and dumps as JSON without throwing.
  for (const char* bad :
       {"\xc0\x80", "\xc1\xbf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xed\xbf\xbf", "\xf0\x8f\xbf\xbf",
        "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xff", "\x80", "a\xe2\x82"}) {
    json j = textToJson(bad);
    EXPECT_TRUE(j.is_object()) << toHex(bad);
    // By default nlohmann's dump() throws on a string that is not valid UTF-8, so a bad text let
    // through as a string would fail only when written out.
    EXPECT_NO_THROW(j.dump());
  }
  // The edges that are code points: U+0080, U+07FF, U+D7FF, U+E000, U+FFFF, U+10000, U+10FFFF.
  for (const char* good : {"\xc2\x80", "\xdf\xbf", "\xed\x9f\xbf", "\xee\x80\x80", "\xef\xbf\xbf",
                           "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf"}) {
    // U+0080 counts as text here although Unicode calls it a control character; the control bytes
    // that force hex are the ASCII ones.
    EXPECT_EQ(textToJson(good), json(good)) << toHex(good);
  }
}

// A string list of element length 0: its count stands for its values, both ways.
TEST(PcfJsonTest, EmptyElementsAreCounted) {
  const json message = json::parse(R"({"header": {}, "parameters": [
      {"type": "string-list", "selector": 3011, "ccsid": 0, "elementLength": 0, "count": 4000000}]})");
  const std::string bytes = encoded(message);
  // 36 bytes of header and the 24 fixed bytes of a string list: four million empty elements add no
  // data. ASSERT stops the test here, because the reads below rely on this size.
  ASSERT_EQ(bytes.size(), 36u + 24u);
  EXPECT_EQ(at(bytes, 36 + 16), 4000000);
  const json back = decoded(bytes);
  EXPECT_EQ(back["parameters"][0]["count"], 4000000);
  EXPECT_FALSE(back["parameters"][0].contains("values"));
  EXPECT_EQ(encoded(back), bytes);
  // The copy the library judges holds one element; nothing else changes.
  const std::string judged = withEmptyListsShortened(bytes);
  EXPECT_EQ(at(judged, 36 + 16), 1);
  // 52 is 36 + 16, so this covers everything up to the count itself.
  EXPECT_EQ(judged.substr(0, 52), bytes.substr(0, 52));
  const std::string other = encoded(kEveryType);
  // The sample's string list has element length 6, so its three elements must stay, including the
  // empty one.
  EXPECT_EQ(withEmptyListsShortened(other), other);
  std::string error;
  std::string out;
  json both = message;
  // Even an empty "values" conflicts with "count"; the presence of both is refused, not a mismatch
  // between them.
  both["parameters"][0]["values"] = json::array();
  EXPECT_FALSE(jsonToPcf(both, &out, &error));
  EXPECT_EQ(error, "parameters[0]: \"count\" and \"values\": give one");
}

TEST(PcfJsonTest, SixtyFourBitValuesAlsoAsDecimalStrings) {
  const json message = json::parse(R"({"header": {}, "parameters": [
      {"type": "integer64", "selector": 30, "value": "-9223372036854775808"},
      {"type": "integer64-list", "selector": 40, "values": ["9223372036854775807", 5]}]})");
  const json back = decoded(encoded(message));
  // The magnitude of this value is one more than INT64_MAX, so it catches a parser that reads the
  // digits as a positive int64 and then negates.
  EXPECT_EQ(back["parameters"][0]["value"], INT64_MIN);
  // The braces make a JSON array of two numbers, and the outer parentheses keep the comma from
  // splitting the macro's arguments.
  EXPECT_EQ(back["parameters"][1]["values"], (json{INT64_MAX, 5}));
  // Each value is spliced into JSON source below, so it carries its own quotes. The first is
  // INT64_MAX + 1; the others show that a hex prefix, no digits and a trailing blank are refused.
  const struct {
    const char* value;
    const char* error;
  } faults[] = {{"\"9223372036854775808\"", "parameters[0].value: out of the 64-bit range"},
                {"\"0x10\"", "parameters[0].value: not a decimal integer"},
                {"\"\"", "parameters[0].value: not a decimal integer"},
                {"\"12 \"", "parameters[0].value: not a decimal integer"}};
  for (const auto& f : faults) {
    json bad = json::parse(std::string(R"({"header": {}, "parameters": [
        {"type": "integer64", "selector": 30, "value": )") +
                           f.value + "}]}");
    std::string out, error;
    EXPECT_FALSE(jsonToPcf(bad, &out, &error)) << f.value;
    EXPECT_EQ(error, f.error);
  }
}

// Checks offsets directly, which a round trip cannot do: two converters that agreed on a wrong
// layout would still round-trip.
TEST(PcfJsonTest, LayoutOfTheBytes) {
  std::string bytes = encoded(kEveryType);
  EXPECT_EQ(at(bytes, 0), 2);
  EXPECT_EQ(at(bytes, 4), 36);
  EXPECT_EQ(at(bytes, 28), 3008);
  EXPECT_EQ(at(bytes, 32), 12);  // top-level parameters; a group counts once
  size_t o = 36;
  // Each length is the fixed part plus the data, rounded up to a multiple of 4. The second string
  // has 20 + 3 = 23 bytes and takes 24; the string list has 24 + 3 * 6 = 42 and takes 44. The
  // group counts its own 16 bytes only, not its members.
  const int32_t lengths[] = {16, 24, 28, 24, 24, 20, 28, 20, 28, 32, 44, 16};
  for (int32_t length : lengths) {
    EXPECT_EQ(at(bytes, o + 4), length) << "structure at " << o;
    o += static_cast<size_t>(length);
  }
  // The group's two parameters follow it: an integer and an empty group.
  EXPECT_EQ(at(bytes, o - 16 + 12), 2);
  // After the loop o is just past the group's own structure, at 340. Its two members take 16 bytes
  // each, so the message ends at 372.
  EXPECT_EQ(bytes.size(), o + 16 + 16);
  // The string list pads "ABC" and "" with zeros to the element length.
  size_t list = 36 + 16 + 24 + 28 + 24 + 24 + 20 + 28 + 20 + 28 + 32;
  EXPECT_EQ(at(bytes, list + 20), 6);
  // The explicit 18 is needed because the literal holds zero bytes, at which the constructor
  // without a length would stop.
  EXPECT_EQ(bytes.substr(list + 24, 18), std::string("ABC\0\0\0DEFGHI\0\0\0\0\0\0", 18));
}

// The integer needs 16 bytes but asks for 24, which moves the string list from offset 52 to 60.
TEST(PcfJsonTest, DefaultsAndLongerStructuresKeptByLength) {
  std::string bytes = encoded(json::parse(R"({"header": {}, "parameters": [
      {"type": "integer", "selector": 5, "value": 1, "length": 24},
      {"type": "string-list", "selector": 2001, "values": ["A", "BB"]}]})"));
  EXPECT_EQ(at(bytes, 0), 1);  // command message, version 1, sequence 1, control 1
  EXPECT_EQ(at(bytes, 8), 1);
  EXPECT_EQ(at(bytes, 16), 1);
  EXPECT_EQ(at(bytes, 20), 1);
  EXPECT_EQ(at(bytes, 36 + 4), 24);
  EXPECT_EQ(at(bytes, 60 + 20), 2);  // the element length of the longest
  json back = decoded(bytes);
  EXPECT_EQ(back["parameters"][0]["length"], 24);
  // Its data is 2 * 2 = 4 bytes, so its length is the 28 that encode would work out by itself, and
  // decode leaves such a length out.
  EXPECT_FALSE(back["parameters"][1].contains("length"));
  EXPECT_EQ(encoded(back), bytes);
}

// The highest need wins, wherever it stands. A byte string alone needs 2, a group needs 3 even
// when empty, and a byte string inside or after the group must not bring the version back to 2.
TEST(PcfJsonTest, WithoutAVersionTheLowestThatTheParametersNeed) {
  struct Case {
    const char* parameters;
    int32_t version;
  } cases[] = {
      {R"([{"type": "string-list", "selector": 2001, "values": ["A"]}])", 1},
      {R"([{"type": "byte-string", "selector": 6001, "hex": "01"}])", 2},
      {R"([{"type": "integer64", "selector": 1, "value": 1}])", 3},
      {R"([{"type": "group", "selector": 8001, "parameters": [
          {"type": "byte-string", "selector": 6001, "hex": "01"}]}])",
       3},
      {R"([{"type": "group", "selector": 8001, "parameters": []},
           {"type": "byte-string", "selector": 6001, "hex": "01"}])",
       3},
  };
  for (const Case& c : cases) {
    std::string bytes =
        encoded(json{{"header", json::object()}, {"parameters", json::parse(c.parameters)}});
    EXPECT_EQ(at(bytes, 8), c.version) << c.parameters;
  }
  // A version given is written as given.
  EXPECT_EQ(at(encoded(json::parse(R"({"header": {"version": 1}, "parameters": [
                {"type": "integer64", "selector": 1, "value": 1}]})")),
               8),
            1);
}

// The good message is 64 bytes: the header and one string structure of 20 + 5 bytes, padded to 28.
// The cuts leave one byte too few for the header, 8 bytes of the parameter, 24 of its 28 bytes,
// and a header that still announces one parameter with nothing behind it.
TEST(PcfJsonTest, DecodeRefusesWhatIsNotThereWithItsOffset) {
  std::string good = encoded(json::parse(R"({"header": {}, "parameters": [
      {"type": "string", "selector": 2001, "value": "ABCDE"}]})"));
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"short header", good.substr(0, 35), "offset 0: message shorter than its 36-byte header"},
      {"cut parameter", good.substr(0, 44), "offset 36: parameter cut short"},
      {"cut data", good.substr(0, 60), "offset 36: structure length 28 does not fit the message"},
      {"no parameters", good.substr(0, 36), "offset 36: parameter cut short"},
  };
  for (const Case& c : cases) {
    json out;
    std::string error;
    EXPECT_FALSE(pcfToJson(c.bytes, &out, &error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  // Overwrites one 32-bit field of a fresh copy and returns the error, so each call below tests a
  // single fault.
  auto damaged = [&](size_t offset, int32_t value) {
    std::string bytes = good;
    std::memcpy(bytes.data() + offset, &value, 4);
    json out;
    std::string error;
    EXPECT_FALSE(pcfToJson(bytes, &out, &error));
    return error;
  };
  EXPECT_EQ(damaged(4, 40), "offset 0: header length 40, not 36");
  EXPECT_EQ(damaged(36, 99), "offset 36: unknown structure type 99");
  // 26 would hold the 25 bytes in use and stay inside the message, but it is not a multiple of 4.
  EXPECT_EQ(damaged(40, 26), "offset 36: structure length 26 does not fit the message");
  // Offset 52 is the string's data length, 16 bytes into the structure. The structure has room for
  // 28 - 20 = 8 bytes, so 9 is the first value too large.
  EXPECT_EQ(damaged(52, 9), "offset 36: data longer than its structure");
  EXPECT_EQ(damaged(52, -1), "offset 36: negative length");
  EXPECT_EQ(damaged(32, -1), "offset 0: negative parameter count");
}

// An unknown member such as "valeu" is an error and is not skipped, so a misspelt key cannot
// silently drop a value. A member that is missing or unknown is reported at its parameter, a bad
// value at the member itself.
TEST(PcfJsonTest, EncodeNamesThePathOfAFault) {
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"([])", "not an object"},
      {R"({"parameters": []})", "header: no \"header\""},
      {R"({"header": {"command": "x"}, "parameters": []})", "header.command: not an integer"},
      {R"({"header": 1, "parameters": []})", "header: not an object"},
      {R"({"header": {"reason": 2147483648}, "parameters": []})",
       "header.reason: out of the 32-bit range"},
      {R"({"header": {}})", "parameters: no \"parameters\""},
      {R"({"header": {}, "parameters": [{"type": "real", "selector": 1}]})",
       "parameters[0].type: unknown parameter type"},
      {R"({"header": {}, "parameters": [{"type": "integer", "value": 1}]})",
       "parameters[0]: no \"selector\""},
      {R"({"header": {}, "parameters": [{"type": "integer", "selector": 1, "valeu": 1}]})",
       "parameters[0]: unknown member \"valeu\""},
      {R"({"header": {}, "parameters": [{"type": "group", "selector": 8001, "parameters": [
          {"type": "byte-string", "selector": 7001, "hex": "abc"}]}]})",
       "parameters[0].parameters[0].hex: not hex digits, two per byte"},
      {R"({"header": {}, "parameters": [{"type": "string-list", "selector": 2001,
          "elementLength": 1, "values": ["AB"]}]})",
       "parameters[0].elementLength: shorter than the longest element"},
      {R"({"header": {}, "parameters": [{"type": "integer-list", "selector": 1, "values": [1, "2"]}]})",
       "parameters[0].values[1]: not an integer"},
      {R"({"header": {}, "parameters": [{"type": "integer", "selector": 1, "value": 1, "length": 18}]})",
       "parameters[0].length: below 16 or not a multiple of 4"},
      {R"({"header": {}, "parameters": [{"type": "string", "selector": 2001, "value": 5}]})",
       "parameters[0].value: not a string or {\"hex\": ...}"},
  };
  for (const Case& c : cases) {
    std::string bytes, error;
    EXPECT_FALSE(jsonToPcf(json::parse(c.json), &bytes, &error)) << c.json;
    EXPECT_EQ(error, c.error) << c.json;
  }
}

// Lengths that would make a message of more than 2^31 - 1 bytes are refused before any memory is
// taken for them.
TEST(PcfJsonTest, EncodeRefusesAMessageLongerThanAMessageCanBe) {
  // The first list needs 5 * 2147483647 = 10737418235 bytes, which cut to 32 bits would be
  // 2147483643 and look valid. The second needs 2^31, one more than the limit. In the third the
  // length is itself allowed, but the 36 header bytes take the total to 2147483680.
  const char* cases[] = {
      R"({"header": {}, "parameters": [{"type": "string-list", "selector": 2001,
          "elementLength": 2147483647, "values": ["A", "B", "C", "D", "E"]}]})",
      R"({"header": {}, "parameters": [{"type": "string-list", "selector": 2001,
          "elementLength": 1073741824, "values": ["A", "B"]}]})",
      R"({"header": {}, "parameters": [
          {"type": "integer", "selector": 1, "value": 1, "length": 2147483644}]})",
  };
  for (const char* c : cases) {
    std::string bytes, error;
    EXPECT_FALSE(jsonToPcf(json::parse(c), &bytes, &error)) << c;
    // Searches for the phrase only, leaving the rest of the error text open.
    EXPECT_NE(error.find("makes the message longer than 2147483647 bytes"), std::string::npos)
        << error;
  }
}

TEST(PcfJsonTest, TextIsAStringOnlyWhenPrintable) {
  EXPECT_EQ(textToJson("APP.IN  "), json("APP.IN  "));
  EXPECT_EQ(textToJson("caf\xc3\xa9"), json("caf\xc3\xa9"));
  // The length is passed explicitly, since a plain literal would end at its zero byte and come out
  // as the text "A".
  EXPECT_EQ(textToJson(std::string("A\0", 2)), (json{{"hex", "4100"}}));
  EXPECT_EQ(textToJson("\xc3"), (json{{"hex", "c3"}}));
  EXPECT_EQ(textToJson("tab\there"), (json{{"hex", "7461620968657265"}}));
}

// The cut-off between text and hex: every byte below 0x20 and 0x7f, alone or inside text, makes
// the whole value hex; every other ASCII byte stays text.
TEST(PcfJsonTest, EveryControlByteAndDeleteMakeHexAndOtherAsciiStaysText) {
  // The expected hex is built here and not with toHex, so a fault in toHex cannot hide itself.
  // Byte 0x1f, for example, gives digits[1] and digits[15], "1f".
  const char digits[] = "0123456789abcdef";
  std::string printable;
  for (int b = 0; b < 0x80; b++) {
    const std::string one(1, static_cast<char>(b));
    const std::string hexOne = {digits[b >> 4], digits[b & 15]};
    if (b < 0x20 || b == 0x7f) {
      EXPECT_EQ(textToJson(one), (json{{"hex", hexOne}})) << "byte " << b;
      EXPECT_EQ(textToJson("A" + one), (json{{"hex", "41" + hexOne}})) << "byte " << b;
    } else {
      EXPECT_EQ(textToJson(one), json(one)) << "byte " << b;
      printable += one;
    }
  }
  // All 95 characters from space to "~" in one value. Quote and backslash are among them: JSON
  // escapes those when it is written out, so they are no reason for hex.
  EXPECT_EQ(textToJson(printable), json(printable));
}

}  // namespace
}  // namespace zaitool
