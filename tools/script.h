// Scripts of the command line: one request per line, `#` comments, double or single quotes
// around values with blanks ("description=\"Order input\"", 'description=Order input'), and `try` before a command whose failure is shown
// but neither stops the script nor counts in its exit status.
#ifndef ZAI_TOOLS_SCRIPT_H
#define ZAI_TOOLS_SCRIPT_H

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "request.h"

namespace zaitool {

struct ScriptLine {
  int number = 0;          // from 1
  std::string text;        // the line as written, without its comment
  bool tolerated = false;  // written with `try`
  Request request;
};

// Splits a line into words: blanks separate, double quotes group (with \" and \\ inside), single
// quotes group what they hold as it stands, a word starting with # starts a comment. False with
// *error for an unterminated quote.
bool splitWords(std::string_view line, std::vector<std::string>* words, std::string* error);

// Parses one line (numbered from 1). A line of no request (blank or a comment) leaves
// line->text empty. False with *error ("what", without the line's name) for a fault.
bool parseScriptLine(const std::string& text, int number, ScriptLine* line, std::string* error);

// Reads and parses every line before anything runs. On failure *error is "NAME:LINE: what".
bool parseScript(std::istream& in, const std::string& name, std::vector<ScriptLine>* lines,
                 std::string* error);

}  // namespace zaitool

#endif  // ZAI_TOOLS_SCRIPT_H
