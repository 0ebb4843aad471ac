/*
 * Runs an endless loop that connects, subscribes and turns matching notifications into
 * PgWakes::wake calls. Whatever ends the session, be it a failed connect, select or read, leads
 * back to a new connection after a pause of one second.
 */
#include "platform/vxic/pg_wakes.h"

#include <libpq-fe.h>
#include <sys/select.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/vxic/pg_db.h"

namespace vxic {

void listenForWakes(std::string uri, std::string setPath, std::string prefix,
                    std::shared_ptr<PgWakes> wakes) {
  for (;;) {
    PGconn* c = PQconnectdb(uri.c_str());
    if (PQstatus(c) == CONNECTION_OK && run(c, setPath.c_str(), {}).ok() &&
        run(c, "LISTEN vxic_wake", {}).ok()) {
      while (PQstatus(c) == CONNECTION_OK) {
        int fd = PQsocket(c);
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval tv{1, 0};
        if (select(fd + 1, &readable, nullptr, nullptr, &tv) < 0) break;
        if (PQconsumeInput(c) == 0) break;
        while (PGnotify* n = PQnotifies(c)) {
          std::string payload = n->extra;
          // With the prefix "a:", the payload "a:12" wakes queue 12; a payload that is shorter or
          // starts otherwise is passed over.
          if (payload.compare(0, prefix.size(), prefix) == 0)
            wakes->wake(strtoll(payload.c_str() + prefix.size(), nullptr, 10));
          PQfreemem(n);
        }
      }
    }
    PQfinish(c);
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}


}  // namespace vxic
