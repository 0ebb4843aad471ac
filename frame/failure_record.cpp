// The writer of failure records.
#include "frame/failure_record.h"

namespace zai {

// Packs a message number, one insert and an optional memory area into a single probe, saving the
// unit and line first; a null address forces dump size 0.
void writeFailureRecord(FnId fn, FailureSite site, uint32_t message, uint64_t insert,
                        FailureDump dump) {
  xcsINSERTS inserts = makeInserts(insert);
  xcsSaveFileContextSccsId(site.unitId, site.line);
  xcsDUMPDESC desc{};
  xcsBuildDumpPtrFmt(&desc, 1, dump.label, dump.addr, dump.addr != nullptr ? dump.size : 0, 0, 0);
  xcsProbeFn(fn.component, fn.function, 0, message, &inserts, &desc, 0, 0);
}

}  // namespace zai
