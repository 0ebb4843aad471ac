// The PCF buffer control area: the record of one writing pass over one bag (the top-level bag or
// a nested group bag).
//
// It holds where the pass writes, how far it has counted, the structures still open for filling
// (the header's parameter count, the list being filled) and one written flag per item of the bag.
// The flags are kept only when the bag may gather items into lists or reorder them (only then
// can an item be written out of turn). A bag of up to 40 items needs no storage: the record lives
// in the ControlArea object itself; beyond, the record with its flags is obtained from the common
// services and released with the object. Used on one thread only.
#ifndef ZAI_PCF_CONTROL_AREA_H
#define ZAI_PCF_CONTROL_AREA_H

#include <cstddef>
#include <cstdint>

#include "bag/bag.h"
#include "frame/codes.h"
#include "frame/function_ids.h"
#include "platform/xcs/xcs.h"

namespace zai {

struct zaiPCFCONTROL {
  char eyeCatcher[4];             // "ZPBC"
  int32_t ownLength;              // bytes of this record, flags included
  int32_t command;                // command of the message; 0 when writing a nested bag
  int32_t headerType;             // type written into the header; 0 until a header is written
  unsigned char* buffer;          // start of the output area
  int64_t bufferLength;           // bytes available (0 or less: nothing is stored)
  int64_t dataLength;             // end of the last structure counted, stored or not
  int64_t base;                   // where buffer lies in the whole message (for the length limit)
  unsigned char* header;          // the header in the buffer; null if nested or not stored
  unsigned char* openIntList;     // the list structures being filled, when stored
  unsigned char* openStringList;
  unsigned char* open64List;
  int32_t commonElementLength;    // element length of the open string list
  int32_t flagCount;              // written flags that follow the record (0: not consulted)
  int64_t openListLength;         // structure length so far of the list being filled
  xihTHREADBLOCK* thread;         // the writing thread's block, taken once for the pass
  int32_t depth;                  // groups above the bag written: 0 for the message's own bag
  int32_t plainFrom;              // the slots before it hold integer system items only (quiet)
  unsigned char* deferredVersion; // the header's version, filled in once the walk saw every item
  int32_t versionSeen;            // the highest version the items walked so far need
};

inline constexpr int32_t kFixedControlFlags = 40;

inline unsigned char* writtenFlags(zaiPCFCONTROL* ctl) {
  return reinterpret_cast<unsigned char*>(ctl + 1);
}
inline bool isWritten(zaiPCFCONTROL* ctl, int32_t slot) {
  return ctl->flagCount > 0 && writtenFlags(ctl)[slot] != 0;
}
inline void markWritten(zaiPCFCONTROL* ctl, int32_t slot) {
  if (ctl->flagCount > 0) writtenFlags(ctl)[slot] = 1;
}

class ControlArea {
 public:
  ControlArea() = default;
  ~ControlArea();
  ControlArea(const ControlArea&) = delete;
  ControlArea& operator=(const ControlArea&) = delete;

  // Prepares the record for a pass over bag; storage beyond the fixed area is obtained under
  // the function fn. Fails with 2071 when that storage cannot be had.
  zaiPCFCONTROL* prepare(FnId fn, const zaiBAG* bag, int32_t command, unsigned char* buffer,
                         int64_t bufferLength, int64_t base, int32_t depth, Codes& codes);

 private:
  // Cleared by prepare, as far as the pass uses it.
  alignas(zaiPCFCONTROL) unsigned char fixed_[sizeof(zaiPCFCONTROL) + kFixedControlFlags];
  zaiPCFCONTROL* obtained_ = nullptr;
  FnId fn_{};
};

// Writes the record, flags included, to the trace under the label "PCF Buffer Control Area"
// when internal parameter lines are on.
void writeControlArea(FnId fn, const zaiPCFCONTROL* ctl);
inline void dumpControlArea(FnId fn, const zaiPCFCONTROL* ctl) {
  if (xtrSharedSegment != nullptr && xtrSharedSegment->load(std::memory_order_relaxed) != 0) {
    writeControlArea(fn, ctl);
  }
}

}  // namespace zai

#endif  // ZAI_PCF_CONTROL_AREA_H
