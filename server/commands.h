// The commands of the command server, on the public calls only. A command arrives as a bag read
// from the command queue; its answers go out through a Replier, one reply bag at a time.
#ifndef ZAI_SERVER_COMMANDS_H
#define ZAI_SERVER_COMMANDS_H

#include <cstddef>
#include <cstdint>

namespace zaiserver {

// Sends the replies of one command. next() gives an empty bag for the next reply's items;
// send() puts it with the outcome, `last` on the final reply.
class Replier {
 public:
  virtual ~Replier() = default;
  virtual int32_t next() = 0;
  // The bag for a reply whose user items are to be those that `layout` names (not 0: a key for
  // one order of selectors and item types), made from the `size` bytes of `record`. When the bag
  // holds them already, from an earlier reply of the same layout, the bytes of the record those
  // were made from come back in *held, and the items are to be set in place rather than added
  // (those whose bytes are the same hold their value already); otherwise *held is null.
  virtual int32_t nextLike(uint64_t layout, const void* record, size_t size, const char** held) = 0;
  virtual void send(int32_t compcode, int32_t reason, bool last) = 0;
  // Sends one failed reply, naming the parameter at fault and the queue manager's reason (0:
  // none). Returns false, so that a check can end with `return replies.fail(...)`.
  bool fail(int32_t reason, int32_t errorSelector = 0, int32_t qmgrReason = 0);
};

// Runs the command of the request bag `request` on the connection's queue manager.
// `served` is the number of commands the server has taken before this one.
void runCommand(int32_t hconn, int32_t command, int32_t request, int64_t served, Replier& replies);

}  // namespace zaiserver

#endif  // ZAI_SERVER_COMMANDS_H
