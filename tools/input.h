// Reading the files the command line is given, whole, with the system's reason when they cannot
// be read. One thread at a time.
#ifndef ZAI_TOOLS_INPUT_H
#define ZAI_TOOLS_INPUT_H

#include <string>

namespace zaitool {

// The bytes of `file` ("-" for standard input). False with *error, the system's text ("Is a
// directory", "No such file or directory"), when it cannot be read.
bool readInput(const std::string& file, std::string* bytes, std::string* error);

// How an input is named in messages: the file, or "stdin" for "-".
std::string inputName(const std::string& file);

}  // namespace zaitool

#endif  // ZAI_TOOLS_INPUT_H
