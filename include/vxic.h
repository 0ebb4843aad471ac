/*
 * vxic.h - an embedded queue manager: connections, local queues, messages.
 *
 * Rules of the interface:
 * - Each name is one queue manager, made with its predefined queues at its first connection. Where
 *   it lives is its location, taken at that first connection from vxicSetQMgrLocation, else from
 *   the environment variable VXIC_QMGRS (NAME=LOCATION entries separated by ';'), else memory:
 *   - "memory": in the calling process, until it ends; nothing outlives the process.
 *   - "file:PATH": a database file on a local disk, made (mode 0600) at the first connection,
 *     shared by every process of the machine. A message is stored when its put returns: it
 *     survives the end or kill of every process. A persistent message (Persistence 1) is written
 *     through to the disk before the put returns and survives a crash of the machine; other
 *     messages, and administration changes, may lose their last second or so then. The open
 *     counts and the temporary queues of a process that ends, however it ends, go within a second
 *     of the next connection, open or inquire of any process.
 *   - "postgresql://..." or "postgres://...": a PostgreSQL connection URI (libpq's rules, its
 *     password file or environment for a password); the queue manager is a schema of that name in
 *     the database, shared by processes on any host. It keeps what the file store keeps, the
 *     server's disk standing for the local one: a non-persistent message may be lost with the
 *     server's machine. A connection counts while its server session lives; expiry goes by the
 *     server's clock. A server that goes away fails the calls that need it with
 *     VX_RC_STORE_FAILED; the next call connects again.
 *   A malformed entry or location, an unknown scheme, or a store that cannot be opened fails
 *   VXCONN with VX_RC_LOCATION, VX_RC_LOCATION_SCHEME, VX_RC_STORE_UNREACHABLE or
 *   VX_RC_STORE_LAYOUT.
 * - Every call returns void and ends with Compcode and Reason, which it always writes when they are
 *   usable addresses. Compcode is VX_CC_OK, VX_CC_WARNING or VX_CC_FAILED; the reason is one of the
 *   VX_RC_ codes. Every integer is an int32_t.
 * - Connections (Hconn) and object handles (Hobj) are positive int32_t values, not given out again
 *   before the others of the int32_t range have been. A closed or disconnected handle, or one of
 *   another connection, is refused with a reason, never used.
 * - Records (VXOD, VXMD, VXPMO, VXGMO, VXQA, VXQMA) start with their eye-catcher and version;
 *   start from the VX..._DEFAULT initialisers. Records, buffers and names passed in stay the
 *   caller's; nothing is kept after a call returns.
 * - Every address passed is checked before it is used, for the access the call makes (reading,
 *   writing, or both for records it also writes back) over the whole length it reads or writes (a
 *   name as far as its null byte); one that fails, null or not, is refused with the argument's
 *   reason. Without usable Compcode and Reason a call does nothing.
 * - Any thread may call any function, on any connection. A get that waits ends early when its
 *   handle is closed or its connection ends (from another thread), with VX_RC_OBJECT_CLOSED.
 * - Names are up to 48 characters, ended by a null byte or padded with blanks; names given back
 *   are padded with blanks to 48 and have no null byte of their own.
 */
#ifndef VXIC_H
#define VXIC_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define VXIC_EXPORT __attribute__((visibility("default")))
#else
#define VXIC_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Completion and reason codes ------------------------------------------------------------ */

#define VX_CC_OK 0
#define VX_CC_WARNING 1
#define VX_CC_FAILED 2

#define VX_RC_NONE 0
#define VX_RC_MSG_DESCRIPTOR 2026     /* descriptor unusable, or not a VXMD of version 1 */
#define VX_RC_NO_MESSAGE 2033         /* no message (that matches) within the wait interval */
#define VX_RC_TRUNCATED_ACCEPTED 2079 /* warning: the message was removed cut to the buffer */
#define VX_RC_TRUNCATED 2080          /* the message is longer than the buffer and stays queued */
#define VX_RC_GET_OPTIONS 2186        /* get options unusable, not a VXGMO, or unknown bits */

#define VX_RC_CONNECTION 2501         /* not a live connection handle (or its address unusable) */
#define VX_RC_OBJECT_HANDLE 2502      /* not an open object handle of this connection */
#define VX_RC_UNKNOWN_QUEUE 2503      /* no queue of that name */
#define VX_RC_NOT_OPEN_FOR_INPUT 2504
#define VX_RC_NOT_OPEN_FOR_OUTPUT 2505
#define VX_RC_NOT_OPEN_FOR_INQUIRE 2506
#define VX_RC_OBJECT_IN_USE 2507      /* exclusive input refused: the queue is open for input */
#define VX_RC_QUEUE_FULL 2508         /* the queue holds its maximum depth */
#define VX_RC_MSG_TOO_BIG_FOR_Q 2509  /* the message is longer than the queue's maximum */
#define VX_RC_WAIT_INTERVAL 2510      /* a wait interval below -1 */
#define VX_RC_PUT_OPTIONS 2511        /* put options unusable, not a VXPMO, or unknown bits */
#define VX_RC_OPEN_OPTIONS 2512       /* none, unknown, or both input options */
#define VX_RC_CLOSE_OPTIONS 2513      /* unknown close options, or a purge not allowed here */
#define VX_RC_OBJECT_DESCRIPTOR 2514  /* descriptor unusable, or not a VXOD of version 1 */
#define VX_RC_OBJECT_TYPE 2515        /* an object type other than VX_OT_QUEUE */
#define VX_RC_QMGR_NAME 2516          /* a queue-manager name unreadable, malformed, not this one */
#define VX_RC_QUEUE_NAME 2517         /* a queue name unreadable, empty, too long or malformed */
#define VX_RC_DYNAMIC_NAME 2518       /* a dynamic-name pattern that gives no usable name */
#define VX_RC_HANDLE_ADDRESS 2519     /* the address for a handle is unusable */
#define VX_RC_BUFFER_ADDRESS 2520     /* a buffer unusable over its length above 0 */
#define VX_RC_BUFFER_LENGTH 2521      /* a negative length */
#define VX_RC_DATA_LENGTH_ADDRESS 2522 /* the address for a length or count is unusable */
#define VX_RC_SELECTOR_COUNT 2523     /* a negative selector count, or more than VX_MAX_SELECTORS */
#define VX_RC_SELECTOR 2524           /* an unknown selector, or an unreadable selector array */
#define VX_RC_INT_ATTR_COUNT 2525     /* fewer integers (or an unusable array) than selectors */
#define VX_RC_CHAR_ATTR_LENGTH 2526   /* fewer characters (or an unusable area) than selectors */
#define VX_RC_OBJECT_CLOSED 2527      /* the handle was closed or its connection ended mid-call */
#define VX_RC_QUEUE_DELETED 2528      /* the queue behind the handle has been deleted */
#define VX_RC_GET_INHIBITED 2529
#define VX_RC_PUT_INHIBITED 2530
#define VX_RC_QUEUE_EXISTS 2531       /* a queue of that name exists already */
#define VX_RC_QUEUE_IN_USE 2532       /* the queue is open, so it cannot be deleted */
#define VX_RC_QUEUE_NOT_EMPTY 2533    /* the queue holds messages and no purge was asked */
#define VX_RC_QUEUE_TYPE 2534         /* the call does not apply to a queue of this type */
#define VX_RC_ATTRIBUTES 2535         /* attribute record unusable or malformed, or a bad value */
#define VX_RC_NAMES_TRUNCATED 2536    /* warning: more names match than the area holds */
#define VX_RC_EXPIRY 2537             /* an expiry other than -1 or a positive number */
#define VX_RC_PRIORITY 2538           /* a priority other than -1 to 9 */
#define VX_RC_PERSISTENCE 2539        /* a persistence other than 0, 1 or 2 */
#define VX_RC_STORAGE 2540            /* memory cannot be obtained */
#define VX_RC_UNEXPECTED 2541         /* an internal failure */
#define VX_RC_ADMIN_OPTIONS 2542      /* unknown option bits of an administration call */
#define VX_RC_LOCATION 2560          /* a malformed location, or VXIC_QMGRS entry */
#define VX_RC_LOCATION_SCHEME 2561   /* a location of a scheme this library does not know */
#define VX_RC_LOCATION_FIXED 2562    /* the name is connected to already, at another location */
#define VX_RC_STORE_UNREACHABLE 2563 /* the queue manager's store cannot be opened or reached */
#define VX_RC_STORE_LAYOUT 2564      /* not a queue manager's store, or of a newer layout */
#define VX_RC_STORE_FULL 2565        /* the store has no room left: nothing of the call was stored */
#define VX_RC_STORE_FAILED 2566      /* the store failed during the call: nothing of it was stored */

/* ---- Handles, names, limits ----------------------------------------------------------------- */

#define VX_HCONN_UNUSABLE (-1) /* VXDISC leaves this in the caller's connection handle */
#define VX_HO_UNUSABLE (-1)    /* VXCLOSE leaves this in the caller's object handle */
#define VX_NAME_LENGTH 48
#define VX_DESC_LENGTH 64
#define VX_MAX_SELECTORS 256
#define VX_MAX_MSG_LENGTH_LIMIT 104857600 /* the largest maximum message length of a queue */
#define VX_MAX_DEPTH_LIMIT 999999999
#define VX_DEFAULT_MAX_DEPTH 5000
#define VX_DEFAULT_MAX_MSG_LENGTH 4194304
#define VX_DEFAULT_QMGR_NAME "VXQM" /* the queue manager of a null, empty or blank name */
#define VX_COMMAND_QUEUE_NAME "SYSTEM.ADMIN.COMMAND.QUEUE"
#define VX_MODEL_QUEUE_NAME "SYSTEM.DEFAULT.MODEL.QUEUE" /* maximum message length VX_MAX_MSG_LENGTH_LIMIT */

/* ---- Options and constants ------------------------------------------------------------------ */

#define VX_OT_QUEUE 1

#define VX_OO_INPUT_SHARED 2
#define VX_OO_INPUT_EXCLUSIVE 4
#define VX_OO_OUTPUT 16
#define VX_OO_INQUIRE 32

#define VX_CO_NONE 0
#define VX_CO_DELETE_PURGE 2 /* only the handle that created a temporary queue: delete it */

#define VX_PMO_NONE 0
#define VX_PMO_NO_SYNCPOINT 4 /* there are no units of work: every put is outside one */

#define VX_GMO_NONE 0
#define VX_GMO_WAIT 1
#define VX_GMO_NO_SYNCPOINT 4 /* there are no units of work: every get is outside one */
#define VX_GMO_ACCEPT_TRUNCATED 64
#define VX_GMO_CONVERT 0x4000 /* report the encoding and character set asked for in the VXMD */

#define VX_WAIT_UNLIMITED (-1)
#define VX_EXPIRY_UNLIMITED (-1)
#define VX_PRIORITY_AS_QUEUE (-1)   /* the queue's default priority, 0 */
#define VX_PERSISTENCE_AS_QUEUE 2   /* the queue's default, not persistent */
#define VX_ENCODING_NATIVE 546
#define VX_MT_REQUEST 1
#define VX_MT_REPLY 2
#define VX_MT_DATAGRAM 8

/* Queue types and definition types. */
#define VX_QT_LOCAL 1
#define VX_QT_MODEL 2
#define VX_QDT_PREDEFINED 1
#define VX_QDT_TEMPORARY_DYNAMIC 2

/* VXINQ selectors: integers below 2000, strings from 2001 (with their lengths). */
#define VX_SEL_CURRENT_DEPTH 3
#define VX_SEL_DEFINITION_TYPE 7
#define VX_SEL_INHIBIT_GET 9
#define VX_SEL_INHIBIT_PUT 10
#define VX_SEL_MAX_MSG_LENGTH 13
#define VX_SEL_MAX_DEPTH 15
#define VX_SEL_OPEN_INPUT_COUNT 17
#define VX_SEL_OPEN_OUTPUT_COUNT 18
#define VX_SEL_QUEUE_TYPE 20
#define VX_SEL_QUEUE_DESC 2013 /* VX_DESC_LENGTH characters */
#define VX_SEL_QUEUE_NAME 2016 /* VX_NAME_LENGTH characters */

/* ---- Records -------------------------------------------------------------------------------- */

/* Object descriptor (168 bytes). */
typedef struct VXOD {
  char StrucId[4];          /* "OD  " */
  int32_t Version;          /* 1 */
  int32_t ObjectType;       /* VX_OT_QUEUE */
  char ObjectName[48];      /* in: the queue; out: the name of a queue made from a model */
  char ObjectQMgrName[48];  /* blank or zero: the connected queue manager */
  char DynamicQName[48];    /* pattern for a queue made from a model; a trailing '*' is completed */
  char AlternateUserId[12]; /* not used */
} VXOD;

/* Message descriptor (324 bytes). Put fills in MsgId when it is all zero, and the fields marked
 * "put:"; get returns the descriptor of the message got. */
typedef struct VXMD {
  char StrucId[4];           /* 0: "MD  " */
  int32_t Version;           /* 4: 1 */
  int32_t Reserved1;         /* 8: zero */
  int32_t MsgType;           /* 12: VX_MT_... or the application's own */
  int32_t Expiry;            /* 16: tenths of a second, or VX_EXPIRY_UNLIMITED; get: what is left */
  int32_t Feedback;          /* 20: the application's, carried unchanged */
  int32_t Encoding;          /* 24 */
  int32_t CodedCharSetId;    /* 28 */
  char Format[8];            /* 32: blank-padded */
  int32_t Priority;          /* 40: 0 to 9, or VX_PRIORITY_AS_QUEUE; no effect on order */
  int32_t Persistence;       /* 44: 0, 1 or 2; what outlives what: see the top of this file */
  char MsgId[24];            /* 48: get: non-zero selects */
  char CorrelId[24];         /* 72: get: non-zero selects */
  int32_t MsgLength;         /* 96: put, get: the length of the message data */
  char ReplyToQ[48];         /* 100 */
  char ReplyToQMgr[48];      /* 148: put: the queue manager's name when blank */
  char UserIdentifier[12];   /* 196: put: the user of the process */
  char ApplIdentityData[32]; /* 208: the application's, carried unchanged */
  char PutApplName[28];      /* 240: put: the name of the putting program */
  char PutDate[8];           /* 268: put: YYYYMMDD, UTC */
  char PutTime[8];           /* 276: put: HHMMSSTH, UTC */
  char ApplOriginData[4];    /* 284: the application's, carried unchanged */
  int32_t PutProcessId;      /* 288: put */
  int32_t PutThreadId;       /* 292: put */
  char Reserved2[28];        /* 296: zero */
} VXMD;

/* Put-message options (64 bytes). */
typedef struct VXPMO {
  char StrucId[4];       /* "PMO " */
  int32_t Version;       /* 1 */
  int32_t Options;       /* VX_PMO_... bits */
  int32_t Timeout;       /* not used: a put never waits */
  char ResolvedQName[48]; /* out: the queue put to */
} VXPMO;

/* Get-message options (72 bytes). */
typedef struct VXGMO {
  char StrucId[4];        /* "GMO " */
  int32_t Version;        /* 1 */
  int32_t Options;        /* VX_GMO_... bits */
  int32_t WaitInterval;   /* milliseconds, or VX_WAIT_UNLIMITED; read only with VX_GMO_WAIT */
  char ResolvedQName[48]; /* out: the queue got from */
  int32_t MsgLength;      /* out: the whole length of the message got or left queued */
  int32_t Reserved1;      /* zero */
} VXGMO;

/* Queue attributes (208 bytes), for the administration calls. */
typedef struct VXQA {
  char StrucId[4];         /* 0: "QA  " */
  int32_t Version;         /* 4: 1 */
  char QueueName[48];      /* 8 */
  int32_t QueueType;       /* 56: VX_QT_... */
  int32_t DefinitionType;  /* 60: VX_QDT_... (inquire only) */
  int32_t MaxDepth;        /* 64: 0 to VX_MAX_DEPTH_LIMIT */
  int32_t MaxMsgLength;    /* 68: 0 to VX_MAX_MSG_LENGTH_LIMIT */
  int32_t CurrentDepth;    /* 72: inquire only */
  int32_t OpenInputCount;  /* 76: inquire only */
  int32_t OpenOutputCount; /* 80: inquire only */
  int32_t InhibitGet;      /* 84: 0 or 1 */
  int32_t InhibitPut;      /* 88: 0 or 1 */
  int32_t EnqueueCount;    /* 92: inquire only: messages put since the queue was made */
  int32_t DequeueCount;    /* 96: inquire only: messages got (or expired) since then */
  char Description[64];    /* 100: blank-padded */
  char CreationDate[12];   /* 164: inquire only: YYYY-MM-DD, UTC, blank-padded */
  char CreationTime[8];    /* 176: inquire only: HH.MM.SS */
  char AlterationDate[12]; /* 184: inquire only */
  char AlterationTime[8];  /* 196: inquire only */
  int32_t Reserved1;       /* 204: zero */
} VXQA;

/* Bits of the Fields argument of vxicDefineQueue and vxicAlterQueue: the attributes to take. */
#define VX_QA_MAX_DEPTH 0x01
#define VX_QA_MAX_MSG_LENGTH 0x02
#define VX_QA_DESCRIPTION 0x04
#define VX_QA_INHIBIT_GET 0x08
#define VX_QA_INHIBIT_PUT 0x10
#define VX_QA_ALL 0x1F

/* Options of vxicDeleteQueue. */
#define VX_DQ_NONE 0
#define VX_DQ_PURGE 1 /* delete also a queue that holds messages */

/* Queue-manager attributes (136 bytes). */
typedef struct VXQMA {
  char StrucId[4];            /* 0: "QMA " */
  int32_t Version;            /* 4: 1 */
  char QMgrName[48];          /* 8 */
  int32_t QueueCount;         /* 56: local and model queues, temporary ones included */
  int32_t ConnectionCount;    /* 60: live connections */
  int32_t MaxMsgLength;       /* 64: VX_MAX_MSG_LENGTH_LIMIT */
  char CommandQueueName[48];  /* 68 */
  char CreationDate[12];      /* 116: YYYY-MM-DD, UTC, blank-padded */
  char CreationTime[8];       /* 128: HH.MM.SS */
} VXQMA;

/* ---- Default initialisers ------------------------------------------------------------------- */

#define VX_B8 {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}

#define VXOD_DEFAULT                                                                          \
  {{'O', 'D', ' ', ' '}, 1, VX_OT_QUEUE, {0}, {0}, {'A', 'V', 'X', '.', '*'}, {0}}

#define VXMD_DEFAULT                                                                          \
  {{'M', 'D', ' ', ' '}, 1, 0, VX_MT_DATAGRAM, VX_EXPIRY_UNLIMITED, 0, VX_ENCODING_NATIVE, 0, \
   VX_B8, VX_PRIORITY_AS_QUEUE, VX_PERSISTENCE_AS_QUEUE, {0}, {0}, 0, {0}, {0}, {0}, {0},    \
   {0}, {0}, {0}, {0}, 0, 0, {0}}

#define VXPMO_DEFAULT {{'P', 'M', 'O', ' '}, 1, VX_PMO_NO_SYNCPOINT, -1, {0}}

#define VXGMO_DEFAULT {{'G', 'M', 'O', ' '}, 1, VX_GMO_NO_SYNCPOINT, VX_WAIT_UNLIMITED, {0}, 0, 0}

#define VXQA_DEFAULT                                                                          \
  {{'Q', 'A', ' ', ' '}, 1, {0}, VX_QT_LOCAL, VX_QDT_PREDEFINED, VX_DEFAULT_MAX_DEPTH,        \
   VX_DEFAULT_MAX_MSG_LENGTH, 0, 0, 0, 0, 0, 0, 0, {0}, {0}, {0}, {0}, {0}, 0}

#define VXQMA_DEFAULT {{'Q', 'M', 'A', ' '}, 1, {0}, 0, 0, 0, {0}, {0}, {0}}

/* ---- Messaging calls ------------------------------------------------------------------------ */

/* Connects to the queue manager QMgrName (null, empty or blank: VX_DEFAULT_QMGR_NAME), making it
 * at its first connection. *Hconn receives a new connection handle. */
VXIC_EXPORT void VXCONN(const char *QMgrName, int32_t *Hconn, int32_t *Compcode, int32_t *Reason);

/* Ends a connection: closes every handle it left open (temporary queues it made are deleted with
 * their messages) and sets *Hconn to VX_HCONN_UNUSABLE. */
VXIC_EXPORT void VXDISC(int32_t *Hconn, int32_t *Compcode, int32_t *Reason);

/* Opens the queue ObjDesc->ObjectName with Options (VX_OO_... bits: at least one, not both input
 * options). Opening a model queue makes a temporary queue named from ObjDesc->DynamicQName and
 * writes its name into ObjDesc->ObjectName, so ObjDesc must allow both reading and writing.
 * *Hobj receives the handle. */
VXIC_EXPORT void VXOPEN(int32_t Hconn, VXOD *ObjDesc, int32_t Options, int32_t *Hobj,
                        int32_t *Compcode, int32_t *Reason);

/* Closes *Hobj and sets it to VX_HO_UNUSABLE. VX_CO_DELETE_PURGE, from the handle that made a
 * temporary queue, deletes that queue and its messages. */
VXIC_EXPORT void VXCLOSE(int32_t Hconn, int32_t *Hobj, int32_t Options, int32_t *Compcode,
                         int32_t *Reason);

/* Puts BufferLength bytes of Buffer on the queue of Hobj (open for output) with the descriptor
 * MsgDesc, which receives the message identifier (when all zero) and the put's own fields. */
VXIC_EXPORT void VXPUT(int32_t Hconn, int32_t Hobj, VXMD *MsgDesc, VXPMO *PutMsgOpts,
                       int32_t BufferLength, void *Buffer, int32_t *Compcode, int32_t *Reason);

/* Gets the first message of the queue of Hobj (open for input) whose identifiers equal the
 * descriptor's non-zero MsgId and CorrelId, waiting up to WaitInterval with VX_GMO_WAIT.
 * *DataLength receives the message's length. A message longer than BufferLength stays queued
 * (VX_RC_TRUNCATED) unless VX_GMO_ACCEPT_TRUNCATED removes it cut (VX_RC_TRUNCATED_ACCEPTED, a
 * warning); in both cases the buffer holds its first BufferLength bytes and MsgDesc is filled. */
VXIC_EXPORT void VXGET(int32_t Hconn, int32_t Hobj, VXMD *MsgDesc, VXGMO *GetMsgOpts,
                       int32_t BufferLength, void *Buffer, int32_t *DataLength, int32_t *Compcode,
                       int32_t *Reason);

/* Inquires attributes of the queue of Hobj (open for inquire): one VX_SEL_ selector each, integers
 * into IntAttrs in selector order, strings one after another into CharAttrs, blank-padded. */
VXIC_EXPORT void VXINQ(int32_t Hconn, int32_t Hobj, int32_t SelectorCount, int32_t *Selectors,
                       int32_t IntAttrCount, int32_t *IntAttrs, int32_t CharAttrLength,
                       char *CharAttrs, int32_t *Compcode, int32_t *Reason);

/* ---- Locations ------------------------------------------------------------------------------ */

/* Sets where the queue manager QMgrName (null, empty or blank: VX_DEFAULT_QMGR_NAME) lives, before
 * the process's first connection to it: "memory", "file:PATH" or a PostgreSQL URI. Once a
 * connection has attached the name to a location, another location fails with
 * VX_RC_LOCATION_FIXED. A location that cannot be read, or is longer than 4096 characters, fails
 * with VX_RC_LOCATION. */
VXIC_EXPORT void vxicSetQMgrLocation(const char *QMgrName, const char *Location, int32_t *Compcode,
                                     int32_t *Reason);

/* ---- Administration calls (on the connection's queue manager) ------------------------------- */

/* Defines the local queue Attrs->QueueName; the attributes named by Fields (VX_QA_ bits) are taken
 * from Attrs, the others get their defaults. Attrs->QueueType must be VX_QT_LOCAL. */
VXIC_EXPORT void vxicDefineQueue(int32_t Hconn, const VXQA *Attrs, int32_t Fields,
                                 int32_t *Compcode, int32_t *Reason);

/* Changes the attributes named by Fields of the local or model queue Attrs->QueueName. A lower
 * maximum depth keeps the messages already queued; a get inhibit ends waiting gets. */
VXIC_EXPORT void vxicAlterQueue(int32_t Hconn, const VXQA *Attrs, int32_t Fields,
                                int32_t *Compcode, int32_t *Reason);

/* Deletes the local queue QName: refused while it is open (VX_RC_QUEUE_IN_USE), and while it
 * holds messages unless Options has VX_DQ_PURGE (VX_RC_QUEUE_NOT_EMPTY). */
VXIC_EXPORT void vxicDeleteQueue(int32_t Hconn, const char *QName, int32_t Options,
                                 int32_t *Compcode, int32_t *Reason);

/* Removes every message of the local queue QName; *Cleared (unless null) receives how many. A
 * Cleared that cannot be written: VX_RC_DATA_LENGTH_ADDRESS. */
VXIC_EXPORT void vxicClearQueue(int32_t Hconn, const char *QName, int32_t *Cleared,
                                int32_t *Compcode, int32_t *Reason);

/* Fills *Attrs with the attributes of the queue QName, whatever its type. */
VXIC_EXPORT void vxicInquireQueue(int32_t Hconn, const char *QName, VXQA *Attrs,
                                  int32_t *Compcode, int32_t *Reason);

/* Lists the names of the queues matching Pattern (a name, a prefix ended by '*', or "*"), sorted.
 * Up to NameCount names go into Names, VX_NAME_LENGTH bytes each; *Total (not null) receives the
 * number that match (an unusable Total: VX_RC_DATA_LENGTH_ADDRESS). More than NameCount match:
 * VX_CC_WARNING, VX_RC_NAMES_TRUNCATED. */
VXIC_EXPORT void vxicListQueues(int32_t Hconn, const char *Pattern, int32_t NameCount,
                                char *Names, int32_t *Total, int32_t *Compcode, int32_t *Reason);

/* Fills *Attrs with the attributes of the connection's queue manager. */
VXIC_EXPORT void vxicInquireQMgr(int32_t Hconn, VXQMA *Attrs, int32_t *Compcode, int32_t *Reason);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---- Record layout checks (C99 has no static assertion: a negative array size fails) ----- */

#ifdef __cplusplus
#define VXIC_CHECK(name, cond) static_assert(cond, #name)
#else
#define VXIC_CHECK(name, cond) typedef char vxic_check_##name[(cond) ? 1 : -1]
#endif

VXIC_CHECK(VXOD_size, sizeof(VXOD) == 168);
VXIC_CHECK(VXOD_ObjectName, offsetof(VXOD, ObjectName) == 12);
VXIC_CHECK(VXOD_ObjectQMgrName, offsetof(VXOD, ObjectQMgrName) == 60);
VXIC_CHECK(VXOD_DynamicQName, offsetof(VXOD, DynamicQName) == 108);
VXIC_CHECK(VXOD_AlternateUserId, offsetof(VXOD, AlternateUserId) == 156);
VXIC_CHECK(VXMD_size, sizeof(VXMD) == 324);
VXIC_CHECK(VXMD_MsgType, offsetof(VXMD, MsgType) == 12);
VXIC_CHECK(VXMD_Expiry, offsetof(VXMD, Expiry) == 16);
VXIC_CHECK(VXMD_Encoding, offsetof(VXMD, Encoding) == 24);
VXIC_CHECK(VXMD_CodedCharSetId, offsetof(VXMD, CodedCharSetId) == 28);
VXIC_CHECK(VXMD_Format, offsetof(VXMD, Format) == 32);
VXIC_CHECK(VXMD_Priority, offsetof(VXMD, Priority) == 40);
VXIC_CHECK(VXMD_Persistence, offsetof(VXMD, Persistence) == 44);
VXIC_CHECK(VXMD_MsgId, offsetof(VXMD, MsgId) == 48);
VXIC_CHECK(VXMD_CorrelId, offsetof(VXMD, CorrelId) == 72);
VXIC_CHECK(VXMD_ReplyToQ, offsetof(VXMD, ReplyToQ) == 100);
VXIC_CHECK(VXMD_PutProcessId, offsetof(VXMD, PutProcessId) == 288);
VXIC_CHECK(VXPMO_size, sizeof(VXPMO) == 64);
VXIC_CHECK(VXPMO_Options, offsetof(VXPMO, Options) == 8);
VXIC_CHECK(VXPMO_Timeout, offsetof(VXPMO, Timeout) == 12);
VXIC_CHECK(VXGMO_size, sizeof(VXGMO) == 72);
VXIC_CHECK(VXGMO_Options, offsetof(VXGMO, Options) == 8);
VXIC_CHECK(VXGMO_WaitInterval, offsetof(VXGMO, WaitInterval) == 12);
VXIC_CHECK(VXQA_size, sizeof(VXQA) == 208);
VXIC_CHECK(VXQA_Description, offsetof(VXQA, Description) == 100);
VXIC_CHECK(VXQA_Reserved1, offsetof(VXQA, Reserved1) == 204);
VXIC_CHECK(VXQMA_size, sizeof(VXQMA) == 136);
VXIC_CHECK(VXQMA_CreationTime, offsetof(VXQMA, CreationTime) == 128);

#endif /* VXIC_H */
