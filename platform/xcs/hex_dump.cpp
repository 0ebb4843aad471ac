// Hex and character dump of a block of bytes, as trace lines and failure records show data.
#include <cstdio>

#include "platform/xcs/xcs_internal.h"

namespace xcs {

void appendHexDump(std::string& out, const unsigned char* data, size_t length) {
  constexpr size_t kRow = 16;
  char cell[32];
  for (size_t offset = 0; offset < length; offset += kRow) {
    std::snprintf(cell, sizeof cell, "  %08zx ", offset);
    out.append(cell);
    for (size_t i = 0; i < kRow; ++i) {
      if (i % 4 == 0) out.push_back(' ');
      if (offset + i < length) {
        std::snprintf(cell, sizeof cell, "%02x ", data[offset + i]);
        out.append(cell);
      } else {
        out.append("   ");
      }
    }
    out.append(" |");
    for (size_t i = 0; i < kRow && offset + i < length; ++i) {
      unsigned char c = data[offset + i];
      out.push_back(c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '.');
    }
    out.append("|\n");
  }
}

}  // namespace xcs
