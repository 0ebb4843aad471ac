// Names and the fixed-width character fields of the records: reading a name that ends at a null
// byte or at trailing blanks, writing one back padded with blanks, the rules for a well-formed
// name, name patterns, and the date and time stamps the records carry.
#ifndef VXIC_NAMES_H
#define VXIC_NAMES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vxic {

// The text of a field of `width` bytes: up to the first null byte, trailing blanks removed.
// Reads no byte past the null byte or the width.
std::string_view fieldText(const char* field, size_t width);
// Whether that text is empty: the field holds only blanks up to its null byte or its width.
bool blankField(const char* field, size_t width);
// The same text as a string of its own.
std::string readField(const char* field, size_t width);
// Writes `text` into a field of `width` bytes, padded with blanks (cut at the width).
void writeField(char* field, size_t width, std::string_view text);

// The queue-manager name a caller gives: null, empty or blank gives the default.
std::string qmgrNameOf(const char* name);

// A queue or queue-manager name: 1 to 48 characters of A-Z, a-z, 0-9, '.', '/', '_', '%'.
bool wellFormedName(std::string_view name);
// A name pattern: a well-formed name, or a well-formed prefix (possibly empty) followed by '*'.
bool wellFormedPattern(std::string_view pattern);
bool matchesPattern(std::string_view name, std::string_view pattern);

// Eight upper-case hexadecimal digits of the low 32 bits of `value` (for names of queues).
void hex8(uint64_t value, char* out);

// Date and time stamps, UTC, of the current time.
struct Stamp {
  char putDate[8];  // YYYYMMDD
  char putTime[8];  // HHMMSSTH
  char date[12];    // YYYY-MM-DD and two blanks
  char time[8];     // HH.MM.SS
};
// The part that changes once a second is formatted once a second per thread.
Stamp stampNow();
// The put date (YYYYMMDD) and time (HHMMSSTH) of the current time.
void putStampNow(char* date, char* time);

}  // namespace vxic

#endif  // VXIC_NAMES_H
