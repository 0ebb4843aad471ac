/*
 * zai_server.h - a command server for the embedded queue manager.
 *
 * zaiServerStart starts a small pool of workers that read SYSTEM.ADMIN.COMMAND.QUEUE, each on a
 * connection of its own to the queue manager of the caller's connection, run each command message
 * they find there against that queue manager and answer on the command's reply-to queue with reply
 * messages: message type reply, format "VXADMIN ", header type 2, correlation identifier the
 * command's message identifier, message sequence numbers from 1, control 1 on the last reply, the
 * outcome in the header's completion code and reason. Commands are served concurrently, each by
 * one worker, so its replies keep their order; a reply-to queue at its maximum depth holds up only
 * the worker of its own command.
 *
 * A reply waits up to 30 seconds for room on a full reply-to queue, or for memory; one that cannot
 * be put for another reason (too long for the queue, put inhibited) is replaced by a failed reply
 * with ZAIS_RC_REPLY_NOT_DELIVERED and the layer's reason under ZAIS_SEL_ERROR_REASON, the
 * command's last. A get that fails for a reason that can pass (no
 * memory, a get inhibit, a failure of the layer) is tried again after a pause that grows to about
 * a second; a message that still cannot be read is taken off and answered with a failed reply. A
 * worker ends only when the server is stopped or its handle or connection is gone, and then
 * closes its input handle, so that executes find no server reading at once.
 *
 * The server is written against zai.h and vxic.h only. Start and stop may be called from any
 * thread; one server handle must not be stopped from two threads at once.
 */
#ifndef ZAI_SERVER_H
#define ZAI_SERVER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Commands the server runs (the command number of the PCF header). */
#define ZAIS_CMD_INQUIRE_QMGR 2
#define ZAIS_CMD_CHANGE_QUEUE 8
#define ZAIS_CMD_CLEAR_QUEUE 9
#define ZAIS_CMD_CREATE_QUEUE 11
#define ZAIS_CMD_DELETE_QUEUE 12
#define ZAIS_CMD_INQUIRE_QUEUE 13
#define ZAIS_CMD_INQUIRE_QUEUE_NAMES 18

/* Integer attributes and parameters (selectors 1 to 2000). */
#define ZAIS_SEL_CURRENT_DEPTH 3
#define ZAIS_SEL_DEFINITION_TYPE 7
#define ZAIS_SEL_INHIBIT_GET 9 /* 0 or 1 */
#define ZAIS_SEL_INHIBIT_PUT 10
#define ZAIS_SEL_MAX_MSG_LENGTH 13
#define ZAIS_SEL_MAX_DEPTH 15
#define ZAIS_SEL_OPEN_INPUT_COUNT 17
#define ZAIS_SEL_OPEN_OUTPUT_COUNT 18
#define ZAIS_SEL_QUEUE_TYPE 20
#define ZAIS_SEL_QUEUE_COUNT 1901
#define ZAIS_SEL_CONNECTION_COUNT 1902
#define ZAIS_SEL_COMMAND_COUNT 1903 /* commands this server has taken, this one included */
#define ZAIS_SEL_ENQUEUE_COUNT 1904
#define ZAIS_SEL_DEQUEUE_COUNT 1905
#define ZAIS_SEL_PURGE 1906          /* delete: 1 deletes a queue that holds messages */
#define ZAIS_SEL_ERROR_SELECTOR 1910 /* in a failed reply: the parameter or attribute at fault */
#define ZAIS_SEL_ERROR_REASON 1911   /* in a failed reply: the queue manager's own reason */

/* String attributes and parameters (selectors 2001 to 4000). */
#define ZAIS_SEL_QUEUE_DESC 2013
#define ZAIS_SEL_QMGR_NAME 2015
#define ZAIS_SEL_QUEUE_NAME 2016 /* a name, or with inquiries a pattern ending in '*' */
#define ZAIS_SEL_QUEUE_NAMES 3011
#define ZAIS_SEL_CREATION_DATE 3101
#define ZAIS_SEL_CREATION_TIME 3102
#define ZAIS_SEL_ALTERATION_DATE 3103
#define ZAIS_SEL_ALTERATION_TIME 3104
#define ZAIS_SEL_COMMAND_QUEUE_NAME 3105

/* Values of ZAIS_SEL_QUEUE_TYPE. */
#define ZAIS_QT_LOCAL 1
#define ZAIS_QT_MODEL 2

/* Values of ZAIS_SEL_DEFINITION_TYPE. */
#define ZAIS_DT_PERMANENT 1 /* predefined, or made by a create command */
#define ZAIS_DT_TEMPORARY 2 /* made by opening a model queue */

/* Reasons of failed replies. */
#define ZAIS_RC_UNKNOWN_COMMAND 4001   /* no such command */
#define ZAIS_RC_MESSAGE_NOT_VALID 4002 /* the message is not a PCF command */
#define ZAIS_RC_PARAMETER_MISSING 4003 /* ZAIS_SEL_ERROR_SELECTOR names it */
#define ZAIS_RC_PARAMETER_TYPE 4004    /* a parameter of another item type */
#define ZAIS_RC_PARAMETER_UNKNOWN 4005 /* a parameter this command does not take */
#define ZAIS_RC_PARAMETER_VALUE 4006   /* a value out of range, or an unknown attribute */
#define ZAIS_RC_PARAMETER_REPEATED 4007
#define ZAIS_RC_UNKNOWN_QUEUE 4008 /* no queue of that name (or matching the pattern) */
#define ZAIS_RC_QUEUE_EXISTS 4009
#define ZAIS_RC_QUEUE_IN_USE 4010    /* the queue is open */
#define ZAIS_RC_QUEUE_NOT_EMPTY 4011 /* delete without ZAIS_SEL_PURGE of a queue with messages */
#define ZAIS_RC_QUEUE_TYPE 4012      /* the command does not apply to this kind of queue */
#define ZAIS_RC_QMGR_ERROR 4013      /* ZAIS_SEL_ERROR_REASON holds the queue manager's reason */
#define ZAIS_RC_REPLY_NOT_DELIVERED 4014 /* a reply could not be put on the reply-to queue: this
                                            one takes its place; ZAIS_SEL_ERROR_REASON holds the
                                            messaging layer's reason */

/* Reasons of zaiServerStart and zaiServerStop (besides those of the messaging layer). */
#define ZAIS_RC_SERVER_HANDLE 4101 /* null or already stopped server */
#define ZAIS_RC_SERVER_START 4102  /* the server thread could not be started */

/* The workers of a server: the commands it serves at once. */
#define ZAIS_SERVER_WORKERS 4

typedef struct zaiSERVER zaiSERVER;

/* Connects each worker to the queue manager of Hconn, opens the command queue for input on each
 * connection and starts the workers; *Server receives the server, to be passed to zaiServerStop.
 * On failure *Server is set to null. Hconn itself is used only during the call. */
void zaiServerStart(int32_t Hconn, zaiSERVER** Server, int32_t* Compcode, int32_t* Reason);

/* Called on a worker thread after each command that failed, with its command number and the
 * completion code and reason of its last reply; Context is the one given at the start. Workers
 * call it concurrently. */
typedef void (*zaiServerFailureReport)(void* Context, int32_t Command, int32_t Compcode,
                                       int32_t Reason);

/* zaiServerStart that also calls Report (unless null) after each command that failed. */
void zaiServerStartReporting(int32_t Hconn, zaiServerFailureReport Report, void* Context,
                             zaiSERVER** Server, int32_t* Compcode, int32_t* Reason);

/* Stops each worker after the command it is running, closes the command queue handles that are
 * still open, disconnects the workers and frees the server; *Server becomes null, and the codes
 * are those of the first close that failed. Commands still queued stay on the queue for the next
 * server. */
void zaiServerStop(zaiSERVER** Server, int32_t* Compcode, int32_t* Reason);

#ifdef __cplusplus
}
#endif

#endif /* ZAI_SERVER_H */
