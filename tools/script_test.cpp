/*
 * Tests the two stages of script reading: splitWords on single lines, then parseScript on whole
 * scripts held in string streams. The first checks how blanks, quotes, escapes and comments shape
 * the words, the second what each kept line records and how a fault is reported with its line
 * number.
 */
#include "script.h"

#include <gtest/gtest.h>

#include <sstream>

#include "zai_server.h"

namespace zaitool {
namespace {

// The error text goes into the test output if the line is unexpectedly refused.
std::vector<std::string> split(std::string_view line) {
  std::vector<std::string> words;
  std::string error;
  EXPECT_TRUE(splitWords(line, &words, &error)) << error;
  return words;
}

TEST(ScriptTest, WordsQuotesAndComments) {
  using W = std::vector<std::string>;
  EXPECT_EQ(split("  create-queue\tname=A   max-depth=5\r"),
            (W{"create-queue", "name=A", "max-depth=5"}));
  // Inside quotes a '#' and blanks belong to the value, and the quotes themselves are gone from
  // the word.
  EXPECT_EQ(split("change-queue description=\"Orders # in\" name=A"),
            (W{"change-queue", "description=Orders # in", "name=A"}));
  EXPECT_EQ(split(R"(x d="say \"hi\" \\ ok")"), (W{"x", R"(d=say "hi" \ ok)"}));
  // An empty pair of quotes still makes a word, unlike a run of blanks.
  EXPECT_EQ(split("x \"\""), (W{"x", ""}));
  EXPECT_EQ(split("clear-queue name=A # and the rest"), (W{"clear-queue", "name=A"}));
  EXPECT_EQ(split("# only a comment"), W{});
  // A '#' starts a comment only at the start of a word.
  EXPECT_EQ(split("clear-queue name=A#B"), (W{"clear-queue", "name=A#B"}));
  EXPECT_EQ(split(""), W{});

  std::vector<std::string> words;
  std::string error;
  EXPECT_FALSE(splitWords("x d=\"open", &words, &error));
  // Columns count from 1 and point at the opening quote: x, blank, d, '=', then the quote at 5.
  EXPECT_EQ(error, "unterminated quote at column 5");
}

TEST(ScriptTest, LinesNumberedTriesMarkedCommentsSkipped) {
  std::istringstream in(
      "# set up\n"
      "\n"
      "create-queue name=APP.IN description=\"Orders in\"\n"
      "put name=APP.IN text=hello count=2   # two of them\n"
      "try delete-queue name=NONE\n");
  std::vector<ScriptLine> lines;
  std::string error;
  ASSERT_TRUE(parseScript(in, "s.zai", &lines, &error)) << error;
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].number, 3);
  EXPECT_EQ(lines[0].request.command, ZAIS_CMD_CREATE_QUEUE);
  // The quotes were removed by the split and put back from the words.
  EXPECT_EQ(lines[0].text, "create-queue name=APP.IN description=\"Orders in\"");
  EXPECT_FALSE(lines[0].tolerated);
  EXPECT_EQ(lines[1].request.verb, Request::Verb::kPut);
  EXPECT_EQ(lines[1].request.count, 2);
  EXPECT_EQ(lines[1].text, "put name=APP.IN text=hello count=2");
  EXPECT_TRUE(lines[2].tolerated);
  EXPECT_EQ(lines[2].request.command, ZAIS_CMD_DELETE_QUEUE);
  // The text leaves out the try, which only the flag records.
  EXPECT_EQ(lines[2].text, "delete-queue name=NONE");
}

TEST(ScriptTest, AFaultStopsTheParseWithItsLine) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"clear-queue name=A\nclear-queue nme=A\n", "s.zai:2: 'nme=A': unknown parameter 'nme'"},
      {"\n\ncreate-queue description=\"x\n", "s.zai:3: unterminated quote at column 26"},
      {"try\n", "s.zai:1: no command"},
      {"frobnicate\n", "s.zai:1: unknown command 'frobnicate'"},
  };
  // The first case has a valid line before the fault; the third has a try with nothing behind it,
  // which leaves no words to parse.
  for (const Case& c : cases) {
    std::istringstream in(c.script);
    std::vector<ScriptLine> lines;
    std::string error;
    EXPECT_FALSE(parseScript(in, "s.zai", &lines, &error)) << c.script;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace zaitool
