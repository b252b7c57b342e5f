/*
 * Redirects descriptor 1 itself into an unlinked temporary file, which vanishes once its
 * descriptor is closed.
 */
#include "standard_output_capture.h"

#include <stdio.h>
#include <unistd.h>

#include <cstdlib>

namespace pontabo::test {

StandardOutputCapture::StandardOutputCapture() {
  char pattern[] = "/tmp/pontabo-stdout-XXXXXX";
  file_ = ::mkstemp(pattern);
  if (file_ < 0) std::abort();
  ::unlink(pattern);
  // Sends text buffered before the capture to the real output; otherwise it would be flushed into
  // the captured text.
  std::fflush(stdout);
  saved_ = ::dup(STDOUT_FILENO);
  ::dup2(file_, STDOUT_FILENO);
}

StandardOutputCapture::~StandardOutputCapture() { finish(); }

std::string StandardOutputCapture::finish() {
  // Makes a second call, such as the destructor's after an explicit finish(), return without
  // touching the closed descriptors.
  if (saved_ < 0) return "";
  std::fflush(stdout);
  ::dup2(saved_, STDOUT_FILENO);
  ::close(saved_);
  saved_ = -1;
  std::string text;
  char buffer[256];
  ssize_t n = 0;
  off_t offset = 0;
  // Reads from its own offset, because the captured writes left the file's position at the end.
  while ((n = ::pread(file_, buffer, sizeof buffer, offset)) > 0) {
    text.append(buffer, static_cast<size_t>(n));
    offset += n;
  }
  ::close(file_);
  file_ = -1;
  return text;
}

}  // namespace pontabo::test
