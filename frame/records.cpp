// The thread block of the exported call that the calling thread is running.
#include "frame/records.h"

namespace zai {

thread_local constinit xihTHREADBLOCK* tCallThread = nullptr;

}  // namespace zai
