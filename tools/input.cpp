/*
 * Reads a whole file, or standard input, into a string with POSIX calls and hands back the
 * system's error text on failure.
 */
#include "input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zaitool {

bool readInput(const std::string& file, std::string* bytes, std::string* error) {
  // Descriptor 0 belongs to the process, so the exits below close just a descriptor opened here.
  const bool standardInput = file == "-";
  const int fd = standardInput ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  // read() of a directory fails too, but only on some file systems: ask first.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    if (!standardInput) close(fd);
    *error = std::strerror(EISDIR);
    return false;
  }
  bytes->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes->append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      // Zero bytes means end of input; a read interrupted by a signal (EINTR) is tried again.
      break;
    } else if (errno != EINTR) {
      *error = std::strerror(errno);
      // The error text is taken before close, which may change errno.
      if (!standardInput) close(fd);
      return false;
    }
  }
  if (!standardInput) close(fd);
  return true;
}

std::string inputName(const std::string& file) { return file == "-" ? "stdin" : file; }

}  // namespace zaitool
