/*
 * zai.h - administration interface built on data bags.
 *
 * Rules of the interface:
 * - A bag is named by a handle, an int32_t: an even number of 2 or more. ZAI_NO_BAG (-2) names no
 *   bag; zaiVXDeleteBag leaves ZAI_DELETED_BAG (-1) in the caller's handle.
 * - Every call returns void and ends with two outputs, Compcode and Reason, which it always writes
 *   (they must be usable addresses). Compcode is ZAI_CC_OK, ZAI_CC_WARNING or ZAI_CC_FAILED; the
 *   reason is one of the ZAI_RC_ codes. Every other output address is checked before it is used.
 * - The caller owns each bag it creates until zaiVXDeleteBag. A bag owns its items and every bag
 *   nested in it. Buffers, strings and queue objects passed in stay the caller's.
 * - Any thread may call any function. Calls on different bags never interfere; calls on one bag
 *   from two threads at the same time must be kept apart by the caller.
 */
#ifndef ZAI_H
#define ZAI_H

#include <stdint.h>

#if defined(__GNUC__)
#define ZAI_EXPORT __attribute__((visibility("default")))
#else
#define ZAI_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Completion codes. */
#define ZAI_CC_OK 0
#define ZAI_CC_WARNING 1
#define ZAI_CC_FAILED 2

/* Reason codes. */
#define ZAI_RC_NONE 0
#define ZAI_RC_BUFFER_ADDRESS 2004
#define ZAI_RC_BUFFER_LENGTH 2005
#define ZAI_RC_DATA_LENGTH_ADDRESS 2010
#define ZAI_RC_MSG_DESCRIPTOR 2026
#define ZAI_RC_NO_MESSAGE 2033
#define ZAI_RC_OPTIONS 2046
#define ZAI_RC_NO_STORAGE 2071
#define ZAI_RC_TRUNCATED_ACCEPTED 2079
#define ZAI_RC_TRUNCATED 2080
#define ZAI_RC_WAIT_INTERVAL 2090
#define ZAI_RC_RESOURCE 2102
#define ZAI_RC_GET_OPTIONS 2186
#define ZAI_RC_UNEXPECTED 2195
#define ZAI_RC_NOT_A_COMMAND 2300
#define ZAI_RC_SYSTEM_ITEM_READ_ONLY 2302
#define ZAI_RC_PCF_HEADER 2303
#define ZAI_RC_SELECTOR_RANGE 2304
#define ZAI_RC_SELECTOR_NOT_UNIQUE 2305
#define ZAI_RC_INDEX_NOT_PRESENT 2306
#define ZAI_RC_STRING_ADDRESS 2307
#define ZAI_RC_ENCODING 2308
#define ZAI_RC_SELECTOR_NOT_PRESENT 2309
#define ZAI_RC_OUT_SELECTOR_ADDRESS 2310
#define ZAI_RC_STRING_TRUNCATED 2311
#define ZAI_RC_WRONG_ITEM_TYPE 2312
#define ZAI_RC_INCONSISTENT_TYPE 2313
#define ZAI_RC_INDEX 2314
#define ZAI_RC_SYSTEM_BAG_READ_ONLY 2315
#define ZAI_RC_ITEM_COUNT 2316
#define ZAI_RC_FORMAT 2317
#define ZAI_RC_SELECTOR_NOT_SUPPORTED 2318
#define ZAI_RC_ITEM_VALUE 2319
#define ZAI_RC_BAG_HANDLE 2320
#define ZAI_RC_PARAMETER_MISSING 2321
#define ZAI_RC_NO_COMMAND_SERVER 2322
#define ZAI_RC_STRING_LENGTH_ADDRESS 2323
#define ZAI_RC_INQUIRY_COMMAND 2324
#define ZAI_RC_NESTED_NOT_GROUP 2325
#define ZAI_RC_BAG_KIND 2326
#define ZAI_RC_ITEM_TYPE_ADDRESS 2327
#define ZAI_RC_SYSTEM_BAG_DELETE 2328
#define ZAI_RC_SYSTEM_ITEM_DELETE 2329
#define ZAI_RC_CCSID 2330
#define ZAI_RC_FILTER_OPERATOR 2418
#define ZAI_RC_NESTED_SELECTOR 2419
#define ZAI_RC_COMMAND_FAILED 3008

/* Bag handles with a fixed meaning. */
#define ZAI_NO_BAG (-2)
#define ZAI_DELETED_BAG (-1)

/* Bag-creation options (bits of zaiVXCreateBag's Options). */
#define ZAI_OPT_NONE 0
#define ZAI_OPT_ADMIN_BAG 1
#define ZAI_OPT_LIST_FORM 2
#define ZAI_OPT_REORDER 4
#define ZAI_OPT_CHECK_SELECTORS 8
#define ZAI_OPT_COMMAND_BAG 16
#define ZAI_OPT_SYSTEM_BAG 32
#define ZAI_OPT_GROUP_BAG 64

/* Item types. */
#define ZAI_ITEM_INTEGER 1
#define ZAI_ITEM_STRING 2
#define ZAI_ITEM_BAG 3
#define ZAI_ITEM_BYTE_STRING 4
#define ZAI_ITEM_INTEGER_FILTER 5
#define ZAI_ITEM_STRING_FILTER 6
#define ZAI_ITEM_INTEGER64 7
#define ZAI_ITEM_BYTE_STRING_FILTER 8

/* System selectors: the items every bag holds. */
#define ZAI_SEL_CCSID (-1)
#define ZAI_SEL_TYPE (-2)
#define ZAI_SEL_COMMAND (-3)
#define ZAI_SEL_MSG_SEQ_NUMBER (-4)
#define ZAI_SEL_CONTROL (-5)
#define ZAI_SEL_COMP_CODE (-6)
#define ZAI_SEL_REASON (-7)
#define ZAI_SEL_BAG_OPTIONS (-8)
#define ZAI_SEL_VERSION (-9)

/* Special selectors, naming a class of items. */
#define ZAI_SEL_ALL (-30001)
#define ZAI_SEL_ALL_USER (-30002)
#define ZAI_SEL_ALL_SYSTEM (-30003)

/* User selectors with a fixed meaning. */
#define ZAI_SEL_INQUIRY 1074
#define ZAI_SEL_WAIT_INTERVAL 1075
#define ZAI_SEL_REPLY_BAG 4001

/* Item indexes with a fixed meaning. */
#define ZAI_INDEX_ONLY (-1)
#define ZAI_INDEX_ALL (-2)

/* Filter operators. */
#define ZAI_FILTER_LESS 1
#define ZAI_FILTER_EQUAL 2
#define ZAI_FILTER_NOT_GREATER 3
#define ZAI_FILTER_GREATER 4
#define ZAI_FILTER_NOT_EQUAL 5
#define ZAI_FILTER_NOT_LESS 6
#define ZAI_FILTER_LIKE 10
#define ZAI_FILTER_NOT_LIKE 13
#define ZAI_FILTER_CONTAINS 18
#define ZAI_FILTER_EXCLUDES 21
#define ZAI_FILTER_CONTAINS_GEN 26
#define ZAI_FILTER_EXCLUDES_GEN 29

/* Bag life. */
ZAI_EXPORT void zaiVXCreateBag(int32_t Options, int32_t *Bag, int32_t *Compcode, int32_t *Reason);
ZAI_EXPORT void zaiVXDeleteBag(int32_t *Bag, int32_t *Compcode, int32_t *Reason);

/* Inspection. */
ZAI_EXPORT void zaiVXCountItems(int32_t Bag, int32_t Selector, int32_t *ItemCount,
                                int32_t *Compcode, int32_t *Reason);
ZAI_EXPORT void zaiVXInquireItemInfo(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                                     int32_t *OutSelector, int32_t *ItemType, int32_t *Compcode,
                                     int32_t *Reason);

/* Integers and inquiries. */
ZAI_EXPORT void zaiVXAddInteger(int32_t Bag, int32_t Selector, int32_t ItemValue,
                                int32_t *Compcode, int32_t *Reason);
ZAI_EXPORT void zaiVXAddInteger64(int32_t Bag, int32_t Selector, int64_t ItemValue,
                                  int32_t *Compcode, int32_t *Reason);
ZAI_EXPORT void zaiVXInquireInteger(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                                    int32_t *ItemValue, int32_t *Compcode, int32_t *Reason);
ZAI_EXPORT void zaiVXInquireInteger64(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                                      int64_t *ItemValue, int32_t *Compcode, int32_t *Reason);
ZAI_EXPORT void zaiVXSetInteger(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                                int32_t ItemValue, int32_t *Compcode, int32_t *Reason);
ZAI_EXPORT void zaiVXSetInteger64(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                                  int64_t ItemValue, int32_t *Compcode, int32_t *Reason);
ZAI_EXPORT void zaiVXAddInquiry(int32_t Bag, int32_t Selector, int32_t *Compcode,
                                int32_t *Reason);

/* Character strings. BufferLength -1 on add and set: Buffer is null-terminated. */
ZAI_EXPORT void zaiVXAddString(int32_t Bag, int32_t Selector, int32_t BufferLength,
                               const char *Buffer, int32_t *Compcode, int32_t *Reason);
ZAI_EXPORT void zaiVXInquireString(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                                   int32_t BufferLength, char *Buffer, int32_t *StringLength,
                                   int32_t *CodedCharSetId, int32_t *Compcode, int32_t *Reason);
ZAI_EXPORT void zaiVXSetString(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                               int32_t BufferLength, const char *Buffer, int32_t *Compcode,
                               int32_t *Reason);

/* Byte strings. */
ZAI_EXPORT void zaiVXAddByteString(int32_t Bag, int32_t Selector, int32_t BufferLength,
                                   const unsigned char *Buffer, int32_t *Compcode,
                                   int32_t *Reason);
ZAI_EXPORT void zaiVXInquireByteString(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                                       int32_t BufferLength, unsigned char *Buffer,
                                       int32_t *StringLength, int32_t *Compcode,
                                       int32_t *Reason);
ZAI_EXPORT void zaiVXSetByteString(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                                   int32_t BufferLength, const unsigned char *Buffer,
                                   int32_t *Compcode, int32_t *Reason);

/* Filters: a value with one of the ZAI_FILTER_ operators. */
ZAI_EXPORT void zaiVXAddIntegerFilter(int32_t Bag, int32_t Selector, int32_t ItemValue,
                                      int32_t Operator, int32_t *Compcode, int32_t *Reason);
ZAI_EXPORT void zaiVXInquireIntegerFilter(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                                          int32_t *ItemValue, int32_t *Operator,
                                          int32_t *Compcode, int32_t *Reason);
ZAI_EXPORT void zaiVXSetIntegerFilter(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                                      int32_t ItemValue, int32_t Operator, int32_t *Compcode,
                                      int32_t *Reason);
ZAI_EXPORT void zaiVXAddStringFilter(int32_t Bag, int32_t Selector, int32_t BufferLength,
                                     const char *Buffer, int32_t Operator, int32_t *Compcode,
                                     int32_t *Reason);
ZAI_EXPORT void zaiVXInquireStringFilter(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                                         int32_t BufferLength, char *Buffer,
                                         int32_t *StringLength, int32_t *CodedCharSetId,
                                         int32_t *Operator, int32_t *Compcode, int32_t *Reason);
ZAI_EXPORT void zaiVXSetStringFilter(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                                     int32_t BufferLength, const char *Buffer, int32_t Operator,
                                     int32_t *Compcode, int32_t *Reason);
ZAI_EXPORT void zaiVXAddByteStringFilter(int32_t Bag, int32_t Selector, int32_t BufferLength,
                                         const unsigned char *Buffer, int32_t Operator,
                                         int32_t *Compcode, int32_t *Reason);
ZAI_EXPORT void zaiVXInquireByteStringFilter(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                                             int32_t BufferLength, unsigned char *Buffer,
                                             int32_t *StringLength, int32_t *Operator,
                                             int32_t *Compcode, int32_t *Reason);
ZAI_EXPORT void zaiVXSetByteStringFilter(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                                         int32_t BufferLength, const unsigned char *Buffer,
                                         int32_t Operator, int32_t *Compcode, int32_t *Reason);

/* Nested bags: only group bags are nested; the parent owns them. */
ZAI_EXPORT void zaiVXAddBag(int32_t Bag, int32_t Selector, int32_t ItemValue, int32_t *Compcode,
                            int32_t *Reason);
ZAI_EXPORT void zaiVXInquireBag(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                                int32_t *ItemValue, int32_t *Compcode, int32_t *Reason);

/* Removal. */
ZAI_EXPORT void zaiVXDeleteItem(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                                int32_t *Compcode, int32_t *Reason);
ZAI_EXPORT void zaiVXTruncateBag(int32_t Bag, int32_t ItemCount, int32_t *Compcode,
                                 int32_t *Reason);
ZAI_EXPORT void zaiVXClearBag(int32_t Bag, int32_t *Compcode, int32_t *Reason);

/* Conversion between bags and PCF messages in the caller's memory. */
ZAI_EXPORT void zaiVXBagToBuffer(int32_t OptionsBag, int32_t DataBag, int32_t BufferLength,
                                 void *Buffer, int32_t *DataLength, int32_t *Compcode,
                                 int32_t *Reason);
ZAI_EXPORT void zaiVXBufferToBag(int32_t OptionsBag, int32_t BufferLength, const void *Buffer,
                                 int32_t DataBag, int32_t *Compcode, int32_t *Reason);

/* Messages on queues the caller has opened, and administration commands. */
ZAI_EXPORT void zaiVXPutBag(int32_t Hconn, int32_t Hobj, void *Msgdesc, void *Putmsgopts,
                            int32_t Bag, int32_t *Compcode, int32_t *Reason);
ZAI_EXPORT void zaiVXGetBag(int32_t Hconn, int32_t Hobj, void *Msgdesc, void *Getmsgopts,
                            int32_t Bag, int32_t *Compcode, int32_t *Reason);
ZAI_EXPORT void zaiVXExecute(int32_t Hconn, int32_t Command, int32_t OptionsBag,
                             int32_t RequestBag, int32_t ReplyBag, int32_t Requestq,
                             int32_t Replyq, int32_t *Compcode, int32_t *Reason);

/* Fixed-length blank-padded fields and null-terminated strings. */
ZAI_EXPORT void zaiVXPad(const char *String, int32_t BufferLength, char *Buffer,
                         int32_t *Compcode, int32_t *Reason);
ZAI_EXPORT void zaiVXTrim(int32_t BufferLength, const char *Buffer, char *String,
                          int32_t *Compcode, int32_t *Reason);

#ifdef __cplusplus
}
#endif

#endif /* ZAI_H */
