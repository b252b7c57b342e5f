#pragma once

// The tree that one folder scan builds: one node per directory and media file found below a
// shared path. A scan's nodes, with their texts and lists, live in the scan's ScanArena and
// are freed all at once with it when the scan ends; the work list orders them (breadth-first,
// the root first).

#include <cstdint>
#include <deque>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "mapped_chunks.h"

namespace pontabo {

struct TreeNode {
  // The children list comes from a resource that every thread of the scan may use, since
  // the thread that lists a directory need not be the one that made its node.
  explicit TreeNode(std::pmr::memory_resource* shared) : children(shared) {}

  TreeNode* parent = nullptr;            // none for the root
  std::pmr::vector<TreeNode*> children;  // in the order in which they were found
  // The texts lie in the scan's arena (ext of a listed file: in the media extension list).
  std::string_view path;  // the shared path for the root, else parent path + "/" + name
  std::string_view name;  // last path component
  std::string_view ext;   // lower-case extension; empty for directories below the root
  size_t pathHash = 0;  // hashText(path), taken on the thread that made the node
  uint32_t pathId = 0;
  int32_t isDir = 0;  // 1 directory, 0 file
  int64_t size = 0;   // a file's size; a directory's: the sum of the media files below it
  int64_t ctime = 0;  // whole seconds of the node's own stat result
  int64_t atime = 0;
  int64_t mtime = 0;
  bool hasMedia = false;  // scratch of pruneWithoutMedia
};

// Owns every node of one scan and its texts. Each thread that adds nodes uses a region of
// its own.
class ScanArena {
 public:
  // A new region for one thread; creating regions is not thread-safe, using different ones
  // at once is.
  std::pmr::memory_resource* region();
  TreeNode* newNode(std::pmr::memory_resource* region);
  // A copy of the concatenated parts in `region`, followed by a NUL that the view leaves out.
  static std::string_view text(std::pmr::memory_resource* region, std::string_view a,
                               std::string_view b = {}, std::string_view c = {});

 private:
  // Declared before the pool, which returns its memory to them when it goes.
  SharedMappedChunks poolChunks_;
  std::deque<MappedChunks> regions_;
  std::pmr::synchronized_pool_resource shared_{&poolChunks_};
};

using WorkList = std::vector<TreeNode*>;

// Replaces A-Z by a-z; no other byte changes.
std::string toLowerAscii(std::string text);

// Name and lower-case extension of a path, after trailing '/', '\' and ':' are removed. The
// extension is the text after the last '.' of the name when that dot is neither the first nor
// the last character ("clip." and ".mp4" have none). false for an empty path (outputs untouched).
bool splitPath(std::string_view path, std::string& name, std::string& ext);

// The root node of a shared path, or null when the path cannot be examined or is a file that
// is not a media file. `extensions` is the sorted list of media extensions.
TreeNode* makeTreeNode(const std::string& path, const std::vector<std::string>& extensions,
                       ScanArena& arena);

// Appends the subdirectories and media files of a directory node to its children and to
// `list`, in listing order. Symbolic links, devices, sockets and entries of unknown type are
// skipped, as is every entry that cannot be examined; nothing when the directory cannot be read.
// New nodes come from `region` of the scan's arena.
void scanDirectory(TreeNode* node, WorkList& list, const std::vector<std::string>& extensions,
                   ScanArena& arena, std::pmr::memory_resource* region);

// True when the node is a file with an extension or holds one somewhere below it.
bool hasMediaFile(const TreeNode& node);
// Takes the node out of its parent's children, and its children out of it.
void detach(TreeNode& node);
// Sets each directory's size below and at the node to the sum of its media files; returns it.
int64_t computeTotalSize(TreeNode& node);

// One bottom-up walk over a breadth-first work list that gives the result of detaching and
// dropping every node without a media file below it, and of computeTotalSize on the rest:
// afterwards `list` holds the remaining nodes in their order, their children lists hold only
// remaining nodes, and every directory's size is the sum of the media files below it.
void pruneWithoutMedia(WorkList& list);

}  // namespace pontabo
