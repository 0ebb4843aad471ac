// Help on one administration command: its number and the parameters it takes, with their kinds
// of value and which it needs. Safe from any thread.
#ifndef ZAI_TOOLS_HELP_H
#define ZAI_TOOLS_HELP_H

#include <string>

namespace zaitool {

// The help text of a command by name ("create-queue"); false when there is no such command.
bool commandHelp(const std::string& name, std::string* text);

// Words for completion, one per line: the command names, or with a command its parameters as
// NAME= (empty for an unknown command).
std::string completionWords(const std::string& command);

}  // namespace zaitool

#endif  // ZAI_TOOLS_HELP_H
