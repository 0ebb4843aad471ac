// The parts of the PCF reader: the header, one parameter of any type, a group, and the readers
// of each structure type. Shared by pcf/reader.cpp and pcf/reader_parms.cpp.
#ifndef ZAI_PCF_READER_PARTS_H
#define ZAI_PCF_READER_PARTS_H

#include <cstdint>

#include "bag/bag.h"
#include "frame/codes.h"
#include "frame/function_ids.h"
#include "platform/xcs/xcs.h"

namespace zai {

// The message being read: its first byte and its length (0 or more).
struct PcfInput {
  const unsigned char* bytes;
  int64_t length;
};

// Tests the 36 header bytes and sets the bag's seven mirrored system items from them.
void zaiReadPCFHeader(const unsigned char* header, zaiBAG* bag, Codes& codes);
// Reads the parameter structure at offset into bag, which lies depth groups below the message's
// top level. *extent receives the bytes from the structure's start to the next structure at its
// level (for a group, its whole content).
void zaiReadPCFParm(const PcfInput& msg, int64_t offset, int64_t* extent, zaiBAG* bag,
                    int32_t depth, Codes& codes);
// Reads the group structure at offset and its parameters into a new group bag, which is entered
// into the handle table and nested into bag. A group that fails leaves no bag behind.
void zaiReadPCFGroup(const PcfInput& msg, int64_t offset, int64_t* extent, zaiBAG* bag,
                     int32_t depth, Codes& codes);

// zaiReadPCFParm for a thread whose records are quiet (recordsQuiet(tb)), for the structures of
// single values and lists whose shape and selector pass: reads the structure writing the records
// of the full path directly. False, with nothing written or read, for any other parameter (a
// group, a filter, a fault to report), which the full path is then to read.
bool readParmQuietly(const PcfInput& msg, int64_t offset, int64_t* extent, zaiBAG* bag,
                     xihTHREADBLOCK* tb, Codes& codes);
// readParmQuietly on the parameters that follow one another from base + *at + *last on, at most
// count of them, while each is read quietly and the codes stay ok. Returns how many it read;
// *at and *last are then the place (from base) and extent of the last one read.
int32_t readParmsQuietly(const PcfInput& msg, int64_t base, int64_t* at, int64_t* last,
                         int32_t count, zaiBAG* bag, xihTHREADBLOCK* tb, Codes& codes);

// The readers of single structures and lists. The structure at p lies wholly inside the message
// and is at least its type's fixed part long; each tests its shape and selector, then adds.
void zaiReadPCFIntParm(const unsigned char* p, zaiBAG* bag, Codes& codes);
void zaiReadPCFStringParm(const unsigned char* p, zaiBAG* bag, Codes& codes);
void zaiReadPCFIntListParm(const unsigned char* p, zaiBAG* bag, Codes& codes);
void zaiReadPCFStringListParm(const unsigned char* p, zaiBAG* bag, Codes& codes);
void zaiReadPCFByteStringParm(const unsigned char* p, zaiBAG* bag, Codes& codes);
void zaiReadPCFIntFilterParm(const unsigned char* p, zaiBAG* bag, Codes& codes);
void zaiReadPCFStringFilterParm(const unsigned char* p, zaiBAG* bag, Codes& codes);
void zaiReadPCFByteStringFilterParm(const unsigned char* p, zaiBAG* bag, Codes& codes);
void zaiReadPCFInt64Parm(const unsigned char* p, zaiBAG* bag, Codes& codes);
void zaiReadPCFInt64ListParm(const unsigned char* p, zaiBAG* bag, Codes& codes);

// Writes length bytes at p to the trace as data under fn, when parameter lines are on; with a
// label, the label first.
void tracePcfData(FnId fn, const char* label, const unsigned char* p, int32_t length);

}  // namespace zai

#endif  // ZAI_PCF_READER_PARTS_H
