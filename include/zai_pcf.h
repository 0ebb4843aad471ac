/*
 * zai_pcf.h - the byte layout of a PCF message, for programs that build or read messages
 * themselves (zaiVXBagToBuffer and zaiVXBufferToBag do both for a bag).
 *
 *   message   := header parameter*            (the header's parameter count at the top level)
 *   parameter := single | list | group
 *   group     := group-structure parameter*   (the group's parameter count follows it directly)
 *
 * Every field is a signed 32-bit integer in native byte order, except character and byte data
 * (copied as they are: no terminator, trailing blanks kept) and 64-bit values (signed, native
 * order). Structures follow one another without gaps; every structure length is a multiple of 4
 * (a 64-bit list's a multiple of 8). Every parameter structure starts with type, structure length
 * (the whole structure, pad included) and selector (0 or more). A structure may start at any
 * multiple of 4, so fields are loaded and stored with the functions below, never through typed
 * pointers.
 *
 * Plain C99; constants and static inline functions only, no state: safe from any thread.
 */
#ifndef ZAI_PCF_H
#define ZAI_PCF_H

#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Header types the library produces or names; any other value may appear in a message. */
enum zaiPcfHeaderType {
  PCF_COMMAND = 1, /* default of administration and command bags */
  PCF_RESPONSE = 2,
  PCF_EVENT = 7,
  PCF_USER = 8 /* default of every other bag */
};

/* Structure types: no other is written or read. */
enum zaiPcfStructureType {
  PCF_INTEGER = 3,
  PCF_STRING = 4,
  PCF_INTEGER_LIST = 5,
  PCF_STRING_LIST = 6,
  PCF_BYTE_STRING = 9,
  PCF_INTEGER_FILTER = 13,
  PCF_STRING_FILTER = 14,
  PCF_BYTE_STRING_FILTER = 15,
  PCF_GROUP = 20,
  PCF_INTEGER64 = 23,
  PCF_INTEGER64_LIST = 25
};

/* Header versions: 1 holds integers, strings and their lists; 2 adds byte strings; 3 adds
 * groups, filters, 64-bit integers and their lists. */
enum zaiPcfVersion {
  ZAI_PCF_VERSION_1 = 1,
  ZAI_PCF_VERSION_2 = 2,
  ZAI_PCF_VERSION_3 = 3,
  ZAI_PCF_VERSION_MIN = ZAI_PCF_VERSION_1,
  ZAI_PCF_VERSION_MAX = ZAI_PCF_VERSION_3
};

/* Field offsets from the start of a structure; *_FIXED is a structure's fixed part, the bytes
 * before any data (for the single structures, their whole length without data). */
enum zaiPcfLayout {
  /* Header: 36 bytes, always first. */
  ZAI_PCF_HEADER_TYPE = 0,
  ZAI_PCF_HEADER_LENGTH = 4, /* always ZAI_PCF_HEADER_SIZE */
  ZAI_PCF_HEADER_VERSION = 8,
  ZAI_PCF_HEADER_COMMAND = 12,
  ZAI_PCF_HEADER_MSG_SEQ_NUMBER = 16,
  ZAI_PCF_HEADER_CONTROL = 20, /* 1 marks the last message of a set */
  ZAI_PCF_HEADER_COMP_CODE = 24,
  ZAI_PCF_HEADER_REASON = 28,
  ZAI_PCF_HEADER_PARAMETER_COUNT = 32, /* top-level parameters; a group counts once */
  ZAI_PCF_HEADER_SIZE = 36,

  /* The three fields every parameter structure starts with. */
  ZAI_PCF_TYPE = 0,
  ZAI_PCF_LENGTH = 4,
  ZAI_PCF_SELECTOR = 8,
  ZAI_PCF_COMMON_SIZE = 12,

  ZAI_PCF_INTEGER_VALUE = 12,
  ZAI_PCF_INTEGER_FIXED = 16,

  ZAI_PCF_STRING_CCSID = 12,
  ZAI_PCF_STRING_LENGTH = 16,
  ZAI_PCF_STRING_DATA = 20,
  ZAI_PCF_STRING_FIXED = 20,

  ZAI_PCF_INTEGER_LIST_COUNT = 12,
  ZAI_PCF_INTEGER_LIST_VALUES = 16,
  ZAI_PCF_INTEGER_LIST_FIXED = 16,
  ZAI_PCF_INTEGER_LIST_ELEMENT = 4,

  ZAI_PCF_STRING_LIST_CCSID = 12,
  ZAI_PCF_STRING_LIST_COUNT = 16,
  ZAI_PCF_STRING_LIST_ELEMENT_LENGTH = 20,
  ZAI_PCF_STRING_LIST_DATA = 24,
  ZAI_PCF_STRING_LIST_FIXED = 24,

  ZAI_PCF_BYTE_STRING_LENGTH = 12,
  ZAI_PCF_BYTE_STRING_DATA = 16,
  ZAI_PCF_BYTE_STRING_FIXED = 16,

  ZAI_PCF_INTEGER_FILTER_OPERATOR = 12,
  ZAI_PCF_INTEGER_FILTER_VALUE = 16,
  ZAI_PCF_INTEGER_FILTER_FIXED = 20,

  ZAI_PCF_STRING_FILTER_OPERATOR = 12,
  ZAI_PCF_STRING_FILTER_CCSID = 16,
  ZAI_PCF_STRING_FILTER_LENGTH = 20,
  ZAI_PCF_STRING_FILTER_DATA = 24,
  ZAI_PCF_STRING_FILTER_FIXED = 24,

  ZAI_PCF_BYTE_STRING_FILTER_OPERATOR = 12,
  ZAI_PCF_BYTE_STRING_FILTER_LENGTH = 16,
  ZAI_PCF_BYTE_STRING_FILTER_DATA = 20,
  ZAI_PCF_BYTE_STRING_FILTER_FIXED = 20,

  /* A group's structure length is always 16; its parameters follow it, outside that length. */
  ZAI_PCF_GROUP_PARAMETER_COUNT = 12,
  ZAI_PCF_GROUP_FIXED = 16,

  ZAI_PCF_INTEGER64_RESERVED = 12,
  ZAI_PCF_INTEGER64_VALUE = 16,
  ZAI_PCF_INTEGER64_FIXED = 24,

  ZAI_PCF_INTEGER64_LIST_COUNT = 12,
  ZAI_PCF_INTEGER64_LIST_VALUES = 16,
  ZAI_PCF_INTEGER64_LIST_FIXED = 16,
  ZAI_PCF_INTEGER64_LIST_ELEMENT = 8
};

/* A message never passes this many bytes: its lengths are signed 32-bit fields. */
#define ZAI_PCF_MAX_MESSAGE_LENGTH INT32_MAX

/* Groups nest at most this many levels below the top level: the library refuses deeper ones
 * when reading (ZAI_RC_PCF_HEADER) and writes none. */
#define ZAI_PCF_MAX_GROUP_DEPTH 100

/* n raised to the next multiple of 4 (n itself when it is one), as a constant expression. */
#define ZAI_PCF_UP4(n) (((n) + 3) & ~(int64_t)3)

static inline int32_t zaiPcfLoad32(const unsigned char* p) {
  int32_t v;
  memcpy(&v, p, sizeof v);
  return v;
}
static inline int64_t zaiPcfLoad64(const unsigned char* p) {
  int64_t v;
  memcpy(&v, p, sizeof v);
  return v;
}
static inline void zaiPcfStore32(unsigned char* p, int32_t v) { memcpy(p, &v, sizeof v); }
static inline void zaiPcfStore64(unsigned char* p, int64_t v) { memcpy(p, &v, sizeof v); }

/* Structure lengths as the library writes them, in 64 bits so that none overflows. Pad bytes
 * after data, the zero fill of short string-list elements and the reserved field of the 64-bit
 * integer are zero in the messages the library writes; its reader never looks at them. */
static inline int64_t zaiPcfStringLength(int64_t n) {
  return ZAI_PCF_STRING_FIXED + ZAI_PCF_UP4(n);
}
static inline int64_t zaiPcfIntegerListLength(int64_t k) {
  return ZAI_PCF_INTEGER_LIST_FIXED + ZAI_PCF_INTEGER_LIST_ELEMENT * k;
}
/* m is the longest element's length; shorter elements are followed by zero bytes up to m. */
static inline int64_t zaiPcfStringListLength(int64_t k, int64_t m) {
  return ZAI_PCF_UP4(ZAI_PCF_STRING_LIST_FIXED + k * m);
}
static inline int64_t zaiPcfByteStringLength(int64_t n) {
  return ZAI_PCF_BYTE_STRING_FIXED + ZAI_PCF_UP4(n);
}
static inline int64_t zaiPcfStringFilterLength(int64_t n) {
  return ZAI_PCF_STRING_FILTER_FIXED + ZAI_PCF_UP4(n);
}
static inline int64_t zaiPcfByteStringFilterLength(int64_t n) {
  return ZAI_PCF_BYTE_STRING_FILTER_FIXED + ZAI_PCF_UP4(n);
}
static inline int64_t zaiPcfInteger64ListLength(int64_t k) {
  return ZAI_PCF_INTEGER64_LIST_FIXED + ZAI_PCF_INTEGER64_LIST_ELEMENT * k;
}

#ifdef __cplusplus
}
#endif

#endif /* ZAI_PCF_H */
