// The exception filter of every exported call's guard: records what escaped and tells the guard
// what to do next (kXehExecuteHandler: run its handler, which ends the process).
#include <atomic>
#include <exception>
#include <string>

#include "platform/xcs/xcs_internal.h"

namespace {

// The probe number of the failure records the filter writes.
constexpr int32_t kExceptionProbe = 900;

std::atomic<int32_t> filterResult{kXehExecuteHandler};

std::string describeException(const std::exception_ptr& exception) {
  if (!exception) return "no exception";
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "exception of unknown type";
  }
}

}  // namespace

// The record has one dump, labelled "exception": the exception's what() text.
int32_t xehExceptionHandler(const xehEXCEPTIONINFO* info, void*) {
  try {
    XcsFailureRecord r{};
    r.component = info != nullptr ? info->component : -1;
    r.function = info != nullptr ? info->function : -1;
    r.probe = kExceptionProbe;
    std::string what = describeException(info != nullptr ? info->exception : nullptr);
    r.dumpLabels.push_back("exception");
    r.dumps.emplace_back(what.begin(), what.end());
    xcs::recordFailure(std::move(r));
  } catch (...) {
    // Out of memory: the record is lost, the decision stands.
  }
  return filterResult.load();
}

void xcs::setFilterResult(int32_t result) { filterResult.store(result); }
