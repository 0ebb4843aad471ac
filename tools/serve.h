// zai serve: the command server of a queue manager as a service of its own.
#ifndef ZAI_TOOLS_SERVE_H
#define ZAI_TOOLS_SERVE_H

#include <string>

namespace zaitool {

// Connects to the queue manager `qmgr` (empty: the default one), runs its command server until
// SIGINT or SIGTERM, then stops it and disconnects. Writes one line to standard error when it
// serves and one for each command that failed. Returns the exit status: 0 after a signal, 2 when
// it could not start.
int runServe(const std::string& qmgr);

}  // namespace zaitool

#endif  // ZAI_TOOLS_SERVE_H
