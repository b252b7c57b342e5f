#pragma once

// A directory tree made by a test under $TMPDIR (/tmp when unset) and removed with everything
// in it at the end.

#include <sys/stat.h>

#include <string>

namespace pontabo::test {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  // Each takes a path relative to the root and fails the test when the call fails.
  void dir(const std::string& relative) const;
  void file(const std::string& relative, size_t bytes = 0) const;
  void link(const std::string& target, const std::string& relative) const;
  // Sets the access and modification times, in whole seconds.
  void times(const std::string& relative, long atime, long mtime) const;

 private:
  std::string root_;
};

struct stat statOf(const std::string& path);

}  // namespace pontabo::test
