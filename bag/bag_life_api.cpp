// Exported calls that make and destroy bags.
#include "bag/bag_checks.h"
#include "bag/bag_handles.h"
#include "bag/bag_life.h"
#include "frame/api_call.h"

using namespace zai;

namespace {

// Makes and destroys bags for outside callers. Each call hands runExported two lambdas: the first
// describes the parameters for the trace, the second makes the checks and does the work. Creating
// builds the whole bag before it enters the bag into the handle table, and deleting goes from the
// handle to the record and then frees it.
constexpr int32_t kCallerOptions = ZAI_OPT_ADMIN_BAG | ZAI_OPT_LIST_FORM | ZAI_OPT_REORDER |
                                   ZAI_OPT_CHECK_SELECTORS | ZAI_OPT_COMMAND_BAG |
                                   ZAI_OPT_GROUP_BAG;

bool both(int32_t options, int32_t a, int32_t b) { return (options & a) && (options & b); }

}  // namespace

void zaiVXCreateBag(int32_t Options, int32_t* Bag, int32_t* Compcode, int32_t* Reason) {
  TraceParam options, bagOut;
  runExported(api::kCreateBag, Compcode, Reason, [&](TraceList& t) {
    t.in(options = inValue("Options", Options));
    t.out(bagOut = outValue("Bag", Bag));
  }, [&](ApiCall& c) {
    c.writable(bagOut, Bag, sizeof(int32_t), ZAI_RC_BAG_HANDLE);
    c.beginTrace();
    // The test is against the mask, so an option newly opened to callers must be added to
    // kCallerOptions too.
    c.failIf((Options & ~kCallerOptions) != 0, ZAI_RC_OPTIONS);
    // At most one of the three kinds may be set. Testing the pairs also catches all three at once.
    c.failIf(both(Options, ZAI_OPT_ADMIN_BAG, ZAI_OPT_COMMAND_BAG) ||
                 both(Options, ZAI_OPT_ADMIN_BAG, ZAI_OPT_GROUP_BAG) ||
                 both(Options, ZAI_OPT_COMMAND_BAG, ZAI_OPT_GROUP_BAG),
             ZAI_RC_OPTIONS);
    zaiBAG* bag = nullptr;
    if (c.ok()) zaiCreateBag(Options, &bag, c.codes());
    if (!c.ok()) return;
    // A bag that cannot be entered into the handle table is released: the caller has no handle.
    if (int32_t reason = registerBag(bag, Bag); reason != 0) {
      discardBag(bag);
      c.codes().fail(reason);
    }
  });
}

void zaiVXDeleteBag(int32_t* Bag, int32_t* Compcode, int32_t* Reason) {
  TraceParam handle;
  runExported(api::kDeleteBag, Compcode, Reason, [&](TraceList& t) {
    t.in(handle = inOutValue("Bag", Bag));
  }, [&](ApiCall& c) {
    // The handle is both read and overwritten, so this test must come before loadFrom.
    c.failIf(xcsCheckPointer(Bag, sizeof(int32_t), kXcsCheckReadWrite) != 0, ZAI_RC_BAG_HANDLE);
    c.show(handle, c.ok());
    c.beginTrace();
    zaiBAG* bag = c.ok() ? checkBag(c, loadFrom(Bag)) : nullptr;
    // bag is null after a failed check; c.ok() comes first so that it is not followed.
    c.failIf(c.ok() && bag->systemBag != 0, ZAI_RC_SYSTEM_BAG_DELETE);
    if (!c.ok()) return;
    zaiDeleteBag(&bag, c.codes());
    // A stale handle could later name another bag that was given the same number.
    storeTo(Bag, int32_t{ZAI_DELETED_BAG});
  });
}
