// A second process for the tests of stores that processes share: it connects to the queue
// manager QMGR at LOCATION and does one thing.
//
//   store_peer LOCATION QMGR get QUEUE WAIT_MS    prints the message got; exit 3 on 2033
//   store_peer LOCATION QMGR put QUEUE TEXT PERSISTENCE
//   store_peer LOCATION QMGR hold QUEUE           opens QUEUE for input and makes a temporary
//                                                 queue, prints its name, then waits to be killed
//   store_peer LOCATION QMGR put-many QUEUE FIRST COUNT   puts the numbers FIRST.. as texts
//   store_peer LOCATION QMGR get-until-stop QUEUE         prints each text got until "STOP"
//
// Exit status: 0 when done, 3 for no message, 1 for any other failure (reported on stderr).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vxic.h"

namespace {

int32_t hconn = VX_HCONN_UNUSABLE;

void check(const char* what, int32_t cc, int32_t rc) {
  if (cc == VX_CC_OK) return;
  fprintf(stderr, "store_peer: %s: completion code %d, reason %d\n", what, cc, rc);
  exit(rc == VX_RC_NO_MESSAGE ? 3 : 1);
}

int32_t openQueue(const char* name, int32_t options, VXOD* od = nullptr) {
  VXOD local = VXOD_DEFAULT;
  VXOD& d = od != nullptr ? *od : local;
  memset(d.ObjectName, 0, sizeof d.ObjectName);
  memcpy(d.ObjectName, name, strnlen(name, sizeof d.ObjectName));
  int32_t hobj, cc, rc;
  VXOPEN(hconn, &d, options, &hobj, &cc, &rc);
  check("open", cc, rc);
  return hobj;
}

void put(int32_t hobj, const std::string& text, int32_t persistence) {
  VXMD md = VXMD_DEFAULT;
  md.Persistence = persistence;
  VXPMO pmo = VXPMO_DEFAULT;
  int32_t cc, rc;
  VXPUT(hconn, hobj, &md, &pmo, static_cast<int32_t>(text.size()),
        const_cast<char*>(text.data()), &cc, &rc);
  check("put", cc, rc);
}

std::string get(int32_t hobj, int32_t wait) {
  VXMD md = VXMD_DEFAULT;
  VXGMO gmo = VXGMO_DEFAULT;
  gmo.Options |= VX_GMO_WAIT;
  gmo.WaitInterval = wait;
  char buffer[4096];
  int32_t length, cc, rc;
  VXGET(hconn, hobj, &md, &gmo, sizeof buffer, buffer, &length, &cc, &rc);
  check("get", cc, rc);
  return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "store_peer: LOCATION QMGR COMMAND QUEUE ...\n");
    return 1;
  }
  const std::string command = argv[3];
  const char* queue = argv[4];
  int32_t cc, rc;
  vxicSetQMgrLocation(argv[2], argv[1], &cc, &rc);
  check("location", cc, rc);
  VXCONN(argv[2], &hconn, &cc, &rc);
  check("connect", cc, rc);
  if (command == "get" && argc == 6) {
    std::string text = get(openQueue(queue, VX_OO_INPUT_SHARED), atoi(argv[5]));
    fwrite(text.data(), 1, text.size(), stdout);
  } else if (command == "put" && argc == 7) {
    put(openQueue(queue, VX_OO_OUTPUT), argv[5], atoi(argv[6]));
  } else if (command == "hold") {
    openQueue(queue, VX_OO_INPUT_SHARED);
    VXOD od = VXOD_DEFAULT;
    openQueue(VX_MODEL_QUEUE_NAME, VX_OO_INPUT_EXCLUSIVE, &od);
    printf("%.48s\n", od.ObjectName);
    fflush(stdout);
    for (;;) pause();
  } else if (command == "put-many" && argc == 7) {
    int32_t hobj = openQueue(queue, VX_OO_OUTPUT);
    const int first = atoi(argv[5]), count = atoi(argv[6]);
    for (int i = first; i < first + count; ++i) put(hobj, std::to_string(i), 0);
  } else if (command == "get-until-stop") {
    int32_t hobj = openQueue(queue, VX_OO_INPUT_SHARED);
    for (std::string text; (text = get(hobj, 60000)) != "STOP";) printf("%s\n", text.c_str());
  } else {
    fprintf(stderr, "store_peer: unknown command or arguments\n");
    return 1;
  }
  VXDISC(&hconn, &cc, &rc);
  return 0;
}
