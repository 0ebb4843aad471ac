#include "script.h"

namespace zaitool {
namespace {

// A word as it would be written again: a value with blanks or quotes in double quotes.
std::string quoted(const std::string& word) {
  if (word.find_first_of(" \t\"'#\\") == std::string::npos && !word.empty()) return word;
  size_t eq = word.find('=');
  std::string out = eq == std::string::npos ? "" : word.substr(0, eq + 1);
  out += '"';
  for (char c : word.substr(eq == std::string::npos ? 0 : eq + 1)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

}  // namespace

bool splitWords(std::string_view line, std::vector<std::string>* words, std::string* error) {
  words->clear();
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      i++;
      continue;
    }
    if (line[i] == '#') break;
    std::string word;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
      const char quote = line[i];
      if (quote != '"' && quote != '\'') {
        word += line[i++];
        continue;
      }
      // Single quotes keep everything up to the next one as it stands; double quotes take \"
      // and \\ inside.
      size_t open = i++;
      while (i < line.size() && line[i] != quote) {
        if (quote == '"' && line[i] == '\\' && i + 1 < line.size() &&
            (line[i + 1] == '"' || line[i + 1] == '\\')) {
          i++;
        }
        word += line[i++];
      }
      if (i == line.size()) {
        *error = "unterminated quote at column " + std::to_string(open + 1);
        return false;
      }
      i++;
    }
    words->push_back(std::move(word));
  }
  return true;
}

bool parseScriptLine(const std::string& text, int number, ScriptLine* line, std::string* error) {
  *line = ScriptLine{};
  line->number = number;
  std::vector<std::string> words;
  if (!splitWords(text, &words, error)) return false;
  if (words.empty()) return true;
  line->tolerated = words[0] == "try";
  if (line->tolerated) words.erase(words.begin());
  if (!parseRequest(words, true, &line->request, error)) return false;
  for (const std::string& w : words) line->text += (line->text.empty() ? "" : " ") + quoted(w);
  return true;
}

bool parseScript(std::istream& in, const std::string& name, std::vector<ScriptLine>* lines,
                 std::string* error) {
  lines->clear();
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ScriptLine line;
    std::string what;
    if (!parseScriptLine(text, ++number, &line, &what)) {
      *error = name + ":" + std::to_string(number) + ": " + what;
      return false;
    }
    if (!line.text.empty()) lines->push_back(std::move(line));
  }
  if (in.bad()) {
    *error = name + ": cannot be read";
    return false;
  }
  return true;
}

}  // namespace zaitool
