/*
 * zai_execute: one administration command end to end. Connects to the embedded queue manager,
 * starts the command server on the connection, creates a queue, asks for its depth and maximum
 * depth with zaiVXExecute, and reads the reply bags.
 */
#include <stdio.h>

#include "vxic.h"
#include "zai.h"
#include "zai_server.h"

static int failed(const char* what, int32_t cc, int32_t rc) {
  if (cc == ZAI_CC_OK) return 0;
  printf("%s: completion code %d, reason %d\n", what, cc, rc);
  return 1;
}

/* Runs one command; its replies stay in the response bag until its next use. */
static int execute(int32_t hconn, int32_t command, int32_t request, int32_t response) {
  int32_t cc, rc;
  zaiVXExecute(hconn, command, ZAI_NO_BAG, request, response, 0, 0, &cc, &rc);
  return !failed("execute", cc, rc);
}

int main(void) {
  int32_t hconn, cc, rc, create = ZAI_NO_BAG, inquire = ZAI_NO_BAG, response = ZAI_NO_BAG;
  int32_t replies = 0, i;
  zaiSERVER* server = NULL;

  VXCONN(NULL, &hconn, &cc, &rc); /* the default queue manager, made in this process */
  if (failed("connect", cc, rc)) return 2;
  zaiServerStart(hconn, &server, &cc, &rc);
  if (failed("start the command server", cc, rc)) return 2;

  zaiVXCreateBag(ZAI_OPT_ADMIN_BAG, &create, &cc, &rc);
  zaiVXCreateBag(ZAI_OPT_ADMIN_BAG, &inquire, &cc, &rc);
  zaiVXCreateBag(ZAI_OPT_ADMIN_BAG, &response, &cc, &rc);

  zaiVXAddString(create, ZAIS_SEL_QUEUE_NAME, -1, "APP.ORDERS", &cc, &rc);
  zaiVXAddInteger(create, ZAIS_SEL_QUEUE_TYPE, ZAIS_QT_LOCAL, &cc, &rc);
  zaiVXAddInteger(create, ZAIS_SEL_MAX_DEPTH, 250, &cc, &rc);
  if (execute(hconn, ZAIS_CMD_CREATE_QUEUE, create, response)) printf("created APP.ORDERS\n");

  zaiVXAddString(inquire, ZAIS_SEL_QUEUE_NAME, -1, "*", &cc, &rc);
  zaiVXAddInquiry(inquire, ZAIS_SEL_CURRENT_DEPTH, &cc, &rc);
  zaiVXAddInquiry(inquire, ZAIS_SEL_MAX_DEPTH, &cc, &rc);
  if (execute(hconn, ZAIS_CMD_INQUIRE_QUEUE, inquire, response)) {
    /* One reply bag per queue, nested under ZAI_SEL_REPLY_BAG; the response bag owns them. */
    zaiVXCountItems(response, ZAI_SEL_REPLY_BAG, &replies, &cc, &rc);
    for (i = 0; i < replies; i++) {
      int32_t reply, length = 0, ccsid, depth = 0, maxDepth = 0;
      char name[VX_NAME_LENGTH + 1];
      zaiVXInquireBag(response, ZAI_SEL_REPLY_BAG, i, &reply, &cc, &rc);
      zaiVXInquireString(reply, ZAIS_SEL_QUEUE_NAME, ZAI_INDEX_ONLY, VX_NAME_LENGTH, name, &length,
                         &ccsid, &cc, &rc);
      name[length < VX_NAME_LENGTH ? length : VX_NAME_LENGTH] = '\0';
      zaiVXInquireInteger(reply, ZAIS_SEL_CURRENT_DEPTH, ZAI_INDEX_ONLY, &depth, &cc, &rc);
      zaiVXInquireInteger(reply, ZAIS_SEL_MAX_DEPTH, ZAI_INDEX_ONLY, &maxDepth, &cc, &rc);
      printf("  %-28s %4d of %d messages\n", name, depth, maxDepth);
    }
  }

  zaiVXDeleteBag(&create, &cc, &rc);
  zaiVXDeleteBag(&inquire, &cc, &rc);
  zaiVXDeleteBag(&response, &cc, &rc);
  zaiServerStop(&server, &cc, &rc);
  VXDISC(&hconn, &cc, &rc);
  return 0;
}
