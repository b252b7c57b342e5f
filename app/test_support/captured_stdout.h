#pragma once

// Captures what the process writes to standard output while the object lives; text() reads
// it so far. Used to check the model's printed lines.

#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>
#include <cstdio>

namespace pontabo::test {

class CapturedStdout {
 public:
  CapturedStdout() {
    file_.open();
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(file_.handle(), STDOUT_FILENO);
  }
  ~CapturedStdout() { restore(); }
  CapturedStdout(const CapturedStdout&) = delete;
  CapturedStdout& operator=(const CapturedStdout&) = delete;

  QByteArray text() {
    std::fflush(stdout);
    QFile reader(file_.fileName());
    if (!reader.open(QIODevice::ReadOnly)) return {};
    return reader.readAll();
  }
  // Stops capturing; text() still gives what was written.
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    saved_ = -1;
  }

 private:
  QTemporaryFile file_;
  int saved_ = -1;
};

}  // namespace pontabo::test
