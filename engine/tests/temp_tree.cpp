/*
 * Builds a throwaway directory tree on the real file system through plain system calls, reporting
 * failures to the running test. Parent directories must be made before what goes in them, since no
 * call creates missing ones.
 */
#include "temp_tree.h"

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace pontabo::test {

namespace {
// A nonzero result from remove ends the nftw walk early.
int removeEntry(const char* path, const struct stat*, int, FTW*) { return ::remove(path); }
}  // namespace

TempTree::TempTree() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "pontabo-tree-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  root_ = pattern;
}

TempTree::~TempTree() {
  // FTW_DEPTH visits contents before their directory, which remove needs to find empty; FTW_PHYS
  // removes symbolic links themselves instead of walking into their targets.
  if (!root_.empty()) ::nftw(root_.c_str(), removeEntry, 32, FTW_DEPTH | FTW_PHYS);
}

void TempTree::dir(const std::string& relative) const {
  EXPECT_EQ(::mkdir(path(relative).c_str(), 0755), 0) << relative;
}

void TempTree::file(const std::string& relative, size_t bytes) const {
  const int fd = ::open(path(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << relative;
  const std::string data(bytes, 'x');
  EXPECT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  ::close(fd);
}

void TempTree::link(const std::string& target, const std::string& relative) const {
  // The target is stored as given, so a relative one resolves from the link's own directory, and
  // it need not exist.
  EXPECT_EQ(::symlink(target.c_str(), path(relative).c_str()), 0) << relative;
}

void TempTree::times(const std::string& relative, long atime, long mtime) const {
  const timespec t[2] = {{atime, 0}, {mtime, 0}};
  // Changes a link's own times, whereas statOf follows links.
  EXPECT_EQ(::utimensat(AT_FDCWD, path(relative).c_str(), t, AT_SYMLINK_NOFOLLOW), 0);
}

struct stat statOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

}  // namespace pontabo::test
