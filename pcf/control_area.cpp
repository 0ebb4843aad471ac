// Preparing, releasing and tracing the control area of a writing pass.
#include "pcf/control_area.h"

#include <cstring>

#include "bag/bag_read.h"
#include "frame/records.h"
#include "platform/xcs/xcs.h"

namespace zai {

// Sets up, releases and traces the record of one writing pass. prepare uses the object's own fixed
// area or obtains a block for more than 40 flags, and the destructor frees only such a block,
// under the component kept from prepare. The returned pointer is therefore valid no longer than
// the ControlArea itself.
ControlArea::~ControlArea() {
  if (obtained_ != nullptr) xcsFreeMemFn(0, fn_.component, 0, obtained_);
}

zaiPCFCONTROL* ControlArea::prepare(FnId fn, const zaiBAG* bag, int32_t command,
                                    unsigned char* buffer, int64_t bufferLength, int64_t base,
                                    int32_t depth, Codes& codes) {
  const bool consulted = listsItems(bag) || reordersItems(bag);
  const int32_t flags = consulted ? itemCount(bag) : 0;
  zaiPCFCONTROL* ctl = reinterpret_cast<zaiPCFCONTROL*>(fixed_);
  const size_t size = sizeof(zaiPCFCONTROL) + static_cast<size_t>(flags);
  if (flags > kFixedControlFlags) {
    void* block = nullptr;
    if (xcsGetMemFn(0, fn.component, fn.function, size, 0, &block) != 0) {
      codes.fail(ZAI_RC_NO_STORAGE);
      return nullptr;
    }
    fn_ = fn;
    obtained_ = ctl = static_cast<zaiPCFCONTROL*>(block);
  }
  std::memset(static_cast<void*>(ctl), 0, size);
  std::memcpy(ctl->eyeCatcher, "ZPBC", 4);
  ctl->ownLength = static_cast<int32_t>(size);
  ctl->command = command;
  ctl->buffer = buffer;
  ctl->bufferLength = bufferLength;
  ctl->base = base;
  ctl->flagCount = flags;
  ctl->thread = callingThread();
  ctl->depth = depth;
  ctl->versionSeen = 1;  // the lowest version
  return ctl;
}

void writeControlArea(FnId fn, const zaiPCFCONTROL* ctl) {
  if (parmsThread() == nullptr) return;
  traceParms(fn, kParmKindEntry, "%s", "PCF Buffer Control Area");
  xtr_data_detail(fn.component, fn.function, 2, ctl, ctl->ownLength);
}

}  // namespace zai
