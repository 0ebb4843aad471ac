/*
 * Builds help text and completion words from the tables behind names.h, so neither function keeps
 * a list of its own. Both turn the command name into its number, ask commandParameters for what it
 * takes and write one line per parameter, in table order.
 */
#include "help.h"

#include <iomanip>
#include <sstream>

#include "names.h"
#include "zai_server.h"

namespace zaitool {

bool commandHelp(const std::string& name, std::string* text) {
  const auto command = commandByName(name);
  if (!command) return false;
  std::ostringstream out;
  out << "zai exec " << name << " [NAME=VALUE ...]    (command " << *command << ")\n";
  const auto parameters = commandParameters(*command);
  if (parameters.empty()) {
    out << "Takes no parameters.\n";
  } else {
    out << "Parameters:\n";
  }
  for (const CommandParameter& c : parameters) {
    // Aliases follow in brackets: the queue name is shown as "queue-name (name)".
    std::string label = c.parameter->name;
    const std::string aliases = parameterAliases(c.parameter->selector);
    if (!aliases.empty()) label += " (" + aliases + ")";
    std::string notes = c.required ? "required" : "optional";
    // The command line gives create and change a local queue unless told otherwise.
    if (c.parameter->selector == ZAIS_SEL_QUEUE_TYPE && c.required) notes = "default local";
    const std::string values = valueNames(c.parameter->selector);
    if (!values.empty()) notes += "; " + values;
    // setw pads short text but does not cut long text, so a label over 24 characters pushes its
    // line to the right.
    out << "  " << std::left << std::setw(24) << label << ' ' << std::setw(11)
        << kindName(c.parameter->kind) << ' ' << notes << '\n';
  }
  return (*text = out.str(), true);
}

std::string completionWords(const std::string& command) {
  std::string words;
  if (command.empty()) {
    std::istringstream names(commandNames());
    for (std::string word; names >> word;) words += word + "\n";
    return words;
  }
  if (const auto number = commandByName(command)) {
    for (const CommandParameter& c : commandParameters(*number)) {
      words += std::string(c.parameter->name) + "=\n";
    }
  }
  return words;
}

}  // namespace zaitool
