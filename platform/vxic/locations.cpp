#include "platform/vxic/locations.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/vxic/caller_checks.h"
#include "platform/vxic/file_store.h"
#include "platform/vxic/memory_store.h"
#include "platform/vxic/names.h"
#include "platform/vxic/pg_store.h"
#include "platform/vxic/records.h"
#include "vxic.h"

namespace vxic {
namespace {

// The longest location a program can set: a path or a connection string.
constexpr size_t kMaxLocationLength = 4096;

struct Location {
  enum class Kind { kMemory, kFile, kPostgres };
  Kind kind = Kind::kMemory;
  std::string text;  // as given, to tell one location from another
  std::string path;  // of a file, or the connection URI of a server
};

Result parseLocation(std::string_view text, Location* out) {
  out->text = std::string(text);
  if (text == "memory") {
    out->kind = Location::Kind::kMemory;
    return {};
  }
  auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return Result::failed(VX_RC_LOCATION);
  std::string_view scheme = text.substr(0, colon), rest = text.substr(colon + 1);
  if (scheme == "file") {
    if (rest.empty()) return Result::failed(VX_RC_LOCATION);
    out->kind = Location::Kind::kFile;
    out->path = std::string(rest);
    return {};
  }
  if (scheme == "postgresql" || scheme == "postgres") {
    if (rest.substr(0, 2) != "//") return Result::failed(VX_RC_LOCATION);
    out->kind = Location::Kind::kPostgres;
    out->path = out->text;
    return {};
  }
  return Result::failed(VX_RC_LOCATION_SCHEME);
}

// The location VXIC_QMGRS gives `qmgrName`; *listed false when it names no such entry. Every
// entry is checked, so that a mistake shows at the first connection to any name.
Result environmentLocation(const std::string& qmgrName, Location* out, bool* listed) {
  *listed = false;
  const char* env = getenv("VXIC_QMGRS");
  if (env == nullptr) return {};
  std::string_view all(env);
  while (!all.empty()) {
    auto end = all.find(';');
    std::string_view entry = all.substr(0, end);
    all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
    if (entry.empty()) continue;
    auto eq = entry.find('=');
    if (eq == std::string_view::npos || !wellFormedName(entry.substr(0, eq)))
      return Result::failed(VX_RC_LOCATION);
    Location location;
    Result r = parseLocation(entry.substr(eq + 1), &location);
    if (!r.ok()) return r;
    if (entry.substr(0, eq) == qmgrName && !*listed) {
      *out = std::move(location);
      *listed = true;
    }
  }
  return {};
}

struct Attached {
  std::string location;
  std::shared_ptr<Store> store;
};

struct Locations {
  std::mutex mu;
  std::map<std::string, Location> set;  // by vxicSetQMgrLocation, not yet attached
  std::map<std::string, Attached> attached;
};

// Never destroyed: other threads may still call while the process ends.
Locations& locations() {
  static auto* l = new Locations;
  return *l;
}

Result makeStore(const std::string& qmgrName, const Location& location,
                 std::shared_ptr<Store>* store) {
  if (location.kind == Location::Kind::kFile) return openFileStore(qmgrName, location.path, store);
  if (location.kind == Location::Kind::kPostgres) return openPgStore(qmgrName, location.path, store);
  *store = makeMemoryStore(qmgrName);
  return {};
}

}  // namespace

Result attachStore(const std::string& qmgrName, std::shared_ptr<Store>* store) {
  Locations& l = locations();
  std::lock_guard lock(l.mu);
  auto found = l.attached.find(qmgrName);
  if (found != l.attached.end()) {
    *store = found->second.store;
    return {};
  }
  Location location{Location::Kind::kMemory, "memory", {}};
  auto set = l.set.find(qmgrName);
  if (set != l.set.end()) {
    location = set->second;
  } else {
    bool listed = false;
    Location fromEnvironment;
    Result r = environmentLocation(qmgrName, &fromEnvironment, &listed);
    if (!r.ok()) return r;
    if (listed) location = std::move(fromEnvironment);
  }
  // A store that could not be made is not attached: the next connection tries again.
  Result r = makeStore(qmgrName, location, store);
  if (r.ok()) l.attached[qmgrName] = {location.text, *store};
  return r;
}

}  // namespace vxic

using namespace vxic;

extern "C" void vxicSetQMgrLocation(const char* QMgrName, const char* Location, int32_t* Compcode,
                                    int32_t* Reason) {
  runCall(Compcode, Reason, [&] {
    const bool readable = QMgrName == nullptr || readableName(QMgrName);
    std::string name = readable ? qmgrNameOf(QMgrName) : std::string();
    size_t length = 0;
    Result r = Result()
                   .failIf(!readable || !wellFormedName(name), VX_RC_QMGR_NAME)
                   .failIf(!readableString(Location, kMaxLocationLength, &length), VX_RC_LOCATION);
    vxic::Location location;
    if (r.ok()) r = parseLocation(std::string_view(Location, length), &location);
    if (!r.ok()) return r;
    Locations& l = locations();
    std::lock_guard lock(l.mu);
    auto found = l.attached.find(name);
    if (found != l.attached.end())
      return Result().failIf(found->second.location != location.text, VX_RC_LOCATION_FIXED);
    l.set[name] = std::move(location);
    return Result();
  });
}
