#pragma once

// Sends what this process writes to standard output (stdio and plain writes to fd 1) into a
// temporary file until finish(), which puts standard output back and returns the text.

#include <string>

namespace pontabo::test {

class StandardOutputCapture {
 public:
  StandardOutputCapture();
  ~StandardOutputCapture();
  StandardOutputCapture(const StandardOutputCapture&) = delete;
  StandardOutputCapture& operator=(const StandardOutputCapture&) = delete;

  std::string finish();

 private:
  int saved_ = -1;
  int file_ = -1;
};

}  // namespace pontabo::test
