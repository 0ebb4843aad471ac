// Character-string items, internal calls.
#include "bag/strings.h"

#include "bag/byte_items.h"
#include "bag/item_ops.h"

namespace zai {
using String = StringItem;

// The character set comes from the caller and travels with the bytes; this call never looks it up
// in the bag.
void zaiAddString(zaiBAG* bag, int32_t selector, ByteView bytes, int32_t ccsid, Codes& codes) {
  addItem<String>(bag, selector, BytesIn{bytes, ccsid, 0}, codes);
}

// Takes the thread block the caller already tested and hands it on to the item code.
void addStringQuietly(zaiBAG* bag, int32_t selector, ByteView bytes, int32_t ccsid,
                      xihTHREADBLOCK* tb, Codes& codes) {
  addItemQuietly<String>(bag, selector, BytesIn{bytes, ccsid, 0}, tb, codes);
}

void zaiInquireString(const zaiBAG* bag, int32_t selector, int32_t itemIndex, int32_t bufferLength,
                      void* buffer, int32_t* length, int32_t* ccsid, Codes& codes) {
  // The item code fills the caller's length and ccsid through these pointers; a string passes null
  // for the last output.
  inquireItem<String>(bag, selector, itemIndex, BytesOut{bufferLength, buffer, length, ccsid, nullptr},
                      codes);
}

void zaiSetString(zaiBAG* bag, int32_t selector, int32_t itemIndex, ByteView bytes,
                  Codes& codes) {
  // This 0 is not the character set the item ends up with: that is the bag's current one.
  setItem<String>(bag, selector, itemIndex, BytesIn{bytes, 0, 0}, codes);
}

}  // namespace zai
