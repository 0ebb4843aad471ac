// The bag display.
#include "util/bag_display.h"

namespace zai {

void zaiDisplayBag(FnId, const zaiBAG*) {}

}  // namespace zai
