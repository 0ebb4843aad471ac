// Connections and object handles: the process-wide table that turns the caller's int32_t handles
// into live objects, and the life of both (connect, disconnect, open, close).
//
// Thread safety: the table is guarded by a reader-writer lock, held only while a handle is looked
// up, entered or removed. Removing a handle from the table is what claims it: of two threads
// closing one handle, one closes it and the other finds it gone. A connection keeps no list of its
// handles: an object handle is entered only while its connection is in the table, and a
// disconnect removes the connection and every handle of it under one hold of the table's lock.
#ifndef VXIC_HANDLES_H
#define VXIC_HANDLES_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/vxic/result.h"
#include "platform/vxic/store.h"

namespace vxic {

struct ObjectHandle {
  int32_t hobj = 0;
  int32_t hconn = 0;
  const std::string* qmgrName = nullptr;  // of the connection's store, which outlives it
  int32_t options = 0;
  std::unique_ptr<StoreHandle> queue;
  bool madeQueue = false;  // this open made the temporary queue
};

struct Connection {
  int32_t hconn = 0;  // written before the connection is in the table
  std::shared_ptr<Store> store;  // never destroyed while the process runs
  std::unique_ptr<StoreConnection> link;
};

// A live connection, or null.
std::shared_ptr<Connection> findConnection(int32_t hconn);
// A live object handle of that connection, or null.
std::shared_ptr<ObjectHandle> findObject(int32_t hconn, int32_t hobj);
// The object handle of a call on an open queue, found with one look at the table: VX_RC_CONNECTION
// when hconn is not a live connection, VX_RC_OBJECT_HANDLE when hobj is not one of its handles.
Result resolveObject(int32_t hconn, int32_t hobj, std::shared_ptr<ObjectHandle>* h);

Result connect(const std::string& qmgrName, int32_t* hconn);
Result disconnect(int32_t hconn);
// When the open makes a temporary queue, its name is written, blank-padded, into the
// VX_NAME_LENGTH bytes of madeName.
Result openObject(Connection& conn, std::string_view queueName, int32_t options,
                  std::string_view dynamicPattern, int32_t* hobj, char* madeName);
// Closes the handle *hobj of connection hconn; with purge, also deletes the temporary queue it
// made. The connection is found and the handle taken under one look at the table: a connection
// that is not live fails first, then `checks` (the call's other checks), then a test script of
// VXCLOSE. *closed tells whether the handle was closed.
Result closeObject(int32_t hconn, const int32_t* hobj, bool purge, Result checks, bool* closed);

}  // namespace vxic

#endif  // VXIC_HANDLES_H
