/*
 * Connects to a queue manager, starts a command server on that connection and then sleeps until
 * SIGINT or SIGTERM arrives. Failed commands are reported from the server's thread through a
 * callback, while the main thread only waits. The signals must be blocked before the server
 * starts, and the server must be stopped before its connection is closed.
 */
#include "serve.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <iostream>

#include "render.h"
#include "vxic.h"
#include "zai.h"
#include "zai_server.h"

namespace zaitool {
namespace {

// On the server thread.
void reportFailure(void*, int32_t command, int32_t compcode, int32_t reason) {
  std::string line = "zai serve: command " + std::to_string(command) + " " +
                     outcomeText(compcode, reason) + "\n";
  // The line is built first and written in one call, so its pieces stay together when another
  // thread writes too.
  fputs(line.c_str(), stderr);
}

std::string qmgrName(int32_t hconn) {
  VXQMA qma = VXQMA_DEFAULT;
  int32_t cc, rc;
  vxicInquireQMgr(hconn, &qma, &cc, &rc);
  std::string name(qma.QMgrName, sizeof qma.QMgrName);
  // Cuts the blanks that fill the fixed-size field. If the field is all blanks, the search gives
  // npos, and npos + 1 is 0, so the name is empty.
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

}  // namespace

int runServe(const std::string& qmgr) {
  // Blocked before the server thread starts, which inherits the mask: the signals come only to
  // the sigwait below.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  int32_t hconn = VX_HCONN_UNUSABLE, cc, rc;
  VXCONN(qmgr.c_str(), &hconn, &cc, &rc);
  if (cc != VX_CC_OK) {
    std::cerr << "zai serve: connecting to queue manager '" << qmgr
              << "': " << outcomeText(cc, rc) << '\n';
    return 2;
  }
  zaiSERVER* server = nullptr;
  zaiServerStartReporting(hconn, reportFailure, nullptr, &server, &cc, &rc);
  if (cc != ZAI_CC_OK) {
    std::cerr << "zai serve: starting the command server: " << outcomeText(cc, rc) << '\n';
    VXDISC(&hconn, &cc, &rc);
    return 2;
  }
  std::cerr << "zai serve: serving queue manager " << qmgrName(hconn) << std::endl;
  int signal = 0;
  sigwait(&signals, &signal);
  zaiServerStop(&server, &cc, &rc);
  VXDISC(&hconn, &cc, &rc);
  return 0;
}

}  // namespace zaitool
