// Byte-string items, internal calls.
#include "bag/byte_strings.h"

#include "bag/byte_items.h"
#include "bag/item_ops.h"

namespace zai {
namespace {

using ByteString = BytesItem<ZAI_ITEM_BYTE_STRING, 0, fn::kAddByteString, fn::kSetByteString,
                             fn::kInquireByteString>;

}  // namespace

void zaiAddByteString(zaiBAG* bag, int32_t selector, ByteView bytes, Codes& codes) {
  // The two zeros fill the character set and operator of BytesIn. For this type setAttributes
  // compiles to nothing, so they never reach the item.
  addItem<ByteString>(bag, selector, BytesIn{bytes, 0, 0}, codes);
}

void addByteStringQuietly(zaiBAG* bag, int32_t selector, ByteView bytes, xihTHREADBLOCK* tb,
                          Codes& codes) {
  // The same traits as the plain add; the thread block that the caller found quiet is passed along
  // with the item.
  addItemQuietly<ByteString>(bag, selector, BytesIn{bytes, 0, 0}, tb, codes);
}

void zaiInquireByteString(const zaiBAG* bag, int32_t selector, int32_t itemIndex,
                          int32_t bufferLength, void* buffer, int32_t* length, Codes& codes) {
  // The null addresses are those of the character set and operator, which a byte string does not
  // have.
  inquireItem<ByteString>(bag, selector, itemIndex,
                          BytesOut{bufferLength, buffer, length, nullptr, nullptr}, codes);
}

void zaiSetByteString(zaiBAG* bag, int32_t selector, int32_t itemIndex, ByteView bytes,
                      Codes& codes) {
  setItem<ByteString>(bag, selector, itemIndex, BytesIn{bytes, 0, 0}, codes);
}

}  // namespace zai
