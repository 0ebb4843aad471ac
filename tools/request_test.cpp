#include "request.h"

#include <gtest/gtest.h>

#include "zai.h"
#include "zai_server.h"

namespace zaitool {
namespace {

// A failed parse is recorded with its error text but does not stop the test, so callers check the
// number of parameters with ASSERT before they index them.
Request parsed(std::vector<std::string> words, bool allowPut = false) {
  Request request;
  std::string error;
  EXPECT_TRUE(parseRequest(words, allowPut, &request, &error)) << error;
  return request;
}

// The request itself is dropped, as only the message matters after a failure.
std::string refused(std::vector<std::string> words, bool allowPut = false) {
  Request request;
  std::string error;
  EXPECT_FALSE(parseRequest(words, allowPut, &request, &error));
  return error;
}

TEST(RequestTest, CommandsAndParametersByName) {
  Request r = parsed(
      {"inquire-queue", "name=APP.IN", "max-depth=5000", "type=local", "description=Orders in"});
  EXPECT_EQ(r.command, ZAIS_CMD_INQUIRE_QUEUE);
  ASSERT_EQ(r.parameters.size(), 4u);
  EXPECT_EQ(r.parameters[0].selector, ZAIS_SEL_QUEUE_NAME);
  EXPECT_EQ(r.parameters[0].kind, ValueKind::kString);
  EXPECT_EQ(r.parameters[0].bytes, "APP.IN");
  EXPECT_EQ(r.parameters[1].selector, ZAIS_SEL_MAX_DEPTH);
  EXPECT_EQ(r.parameters[1].integer, 5000);
  EXPECT_EQ(r.parameters[2].selector, ZAIS_SEL_QUEUE_TYPE);
  EXPECT_EQ(r.parameters[2].integer, ZAIS_QT_LOCAL);
  EXPECT_EQ(r.parameters[3].bytes, "Orders in");
}

TEST(RequestTest, CreateAndChangeAreOfALocalQueueUnlessTypeIsGiven) {
  // 11 and 8 are the same two commands by number; the default type depends on the resolved
  // command, not on how it was typed.
  for (const char* command : {"create-queue", "change-queue", "11", "8"}) {
    Request r = parsed({command, "name=A"});
    // The added type comes last, behind the parameters that were typed.
    ASSERT_EQ(r.parameters.size(), 2u) << command;
    EXPECT_EQ(r.parameters[1].selector, ZAIS_SEL_QUEUE_TYPE);
    EXPECT_EQ(r.parameters[1].integer, ZAIS_QT_LOCAL);
    // An explicit type, here in front of the name, keeps the count at two: nothing is added.
    EXPECT_EQ(parsed({command, "type=model", "name=A"}).parameters.size(), 2u);
  }
  // Other commands get no type added.
  EXPECT_EQ(parsed({"delete-queue", "name=A"}).parameters.size(), 1u);
}

TEST(RequestTest, CommandsAndParametersByNumber) {
  // The selector's range gives the item type: 1-2000 integer, 2001-4000 string, 6001-8000 bytes.
  Request r = parsed({"13", "2016=APP.*", "20=1", "7006=0aFF", "1074=3"});
  EXPECT_EQ(r.command, 13);
  ASSERT_EQ(r.parameters.size(), 4u);
  EXPECT_EQ(r.parameters[0].kind, ValueKind::kString);
  EXPECT_EQ(r.parameters[1].kind, ValueKind::kInteger);
  EXPECT_EQ(r.parameters[1].integer, 1);
  EXPECT_EQ(r.parameters[2].kind, ValueKind::kByteString);
  EXPECT_EQ(r.parameters[2].bytes, std::string("\x0a\xff", 2));
  EXPECT_EQ(r.parameters[3].kind, ValueKind::kInquiry);
  EXPECT_EQ(r.parameters[3].attributes, std::vector<int32_t>{3});
}

TEST(RequestTest, AttributesByNameAndNumber) {
  // Names and numbers may be mixed in one list, and their order is kept.
  Request r = parsed({"inquire-queue", "name=A", "attrs=current-depth,15,open-input-count"});
  ASSERT_EQ(r.parameters.size(), 2u);
  EXPECT_EQ(r.parameters[1].selector, ZAI_SEL_INQUIRY);
  EXPECT_EQ(r.parameters[1].attributes,
            (std::vector<int32_t>{ZAIS_SEL_CURRENT_DEPTH, 15, ZAIS_SEL_OPEN_INPUT_COUNT}));
}

TEST(RequestTest, ValuesKeepBlanksEqualsSignsAndEmptiness) {
  // Only the first '=' of a word separates, so the description keeps its own, its double blank and
  // its trailing blank; "2013=" is a valid empty string.
  Request r = parsed({"change-queue", "name=A", "description=a=b  c ", "2013="});
  EXPECT_EQ(r.parameters[1].bytes, "a=b  c ");
  EXPECT_EQ(r.parameters[2].bytes, "");
}

TEST(RequestTest, EachFaultNamesTheWordAtFault) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{}, "no command"},
      {{"make-queue"}, "unknown command 'make-queue'"},
      {{"-3"}, "unknown command '-3'"},
      {{"create-queue", "APP.IN"}, "'APP.IN': expected NAME=VALUE"},
      {{"create-queue", "=x"}, "'=x': expected NAME=VALUE"},
      {{"create-queue", "max-dept=5"}, "'max-dept=5': unknown parameter 'max-dept'"},
      {{"create-queue", "max-depth=5k"}, "'max-depth=5k': not a decimal integer"},
      {{"create-queue", "max-depth=0x20"}, "'max-depth=0x20': not a decimal integer"},
      {{"create-queue", "max-depth=+5"}, "'max-depth=+5': not a decimal integer"},
      {{"create-queue", "max-depth="}, "'max-depth=': not a decimal integer"},
      {{"create-queue", "max-depth=2147483648"},
       "'max-depth=2147483648': out of range (-2147483648 to 2147483647)"},
      {{"create-queue", "max-depth=-99999999999"},
       "'max-depth=-99999999999': out of range (-2147483648 to 2147483647)"},
      {{"create-queue", "type=remote"}, "'type=remote': not a decimal integer"},
      {{"13", "5000=x"},
       "'5000=x': selector 5000 is in no range (integers 1-2000, strings "
       "2001-4000, bytes 6001-8000)"},
      {{"13", "7006=abc"}, "'7006=abc': not hex digits, two per byte"},
      {{"13", "7006=zz"}, "'7006=zz': not hex digits, two per byte"},
      {{"inquire-queue", "attrs=current-depth,,3"},
       "'attrs=current-depth,,3': unknown attribute ''"},
      {{"inquire-queue", "attrs=depth"}, "'attrs=depth': unknown attribute 'depth'"},
      {{"put", "name=A"}, "unknown command 'put'"},
  };
  for (const Case& c : cases) EXPECT_EQ(refused(c.words), c.error);
}

TEST(RequestTest, IntegersAreDecimal) {
  // Leading zeros are no octal prefix; the ends of the 32-bit range are taken.
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"010", 10}, {"-7", -7}, {"0", 0}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}};
  for (const auto& c : cases) {
    Request r = parsed({"create-queue", "name=A", std::string("max-depth=") + c.text});
    EXPECT_EQ(r.parameters[1].integer, c.value) << c.text;
  }
}

TEST(RequestTest, PutInScripts) {
  Request r = parsed({"put", "name=APP.IN", "text=order 1", "count=3"}, true);
  EXPECT_EQ(r.verb, Request::Verb::kPut);
  EXPECT_EQ(r.queue, "APP.IN");
  EXPECT_EQ(r.text, "order 1");
  EXPECT_EQ(r.count, 3);
  // Without count one message is put, the default of Request.
  EXPECT_EQ(parsed({"put", "name=Q"}, true).count, 1);
  // A missing name can only be found once all words are read, so this message names no word.
  EXPECT_EQ(refused({"put", "text=x"}, true), "put: no queue name (name=QUEUE)");
  EXPECT_EQ(refused({"put", "name=Q", "count=0"}, true), "'count=0': not a count of 1 or more");
  EXPECT_EQ(refused({"put", "name=Q", "depth=1"}, true),
            "'depth=1': put takes name, text and count");
}

}  // namespace
}  // namespace zaitool
