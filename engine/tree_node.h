#pragma once

// The tree that one folder scan builds: one node per directory and media file found below a
// shared path. A scan's nodes are owned by its work list (breadth-first order, the root
// first) and freed with it when the scan ends.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pontabo {

struct TreeNode {
  TreeNode* parent = nullptr;       // none for the root
  std::vector<TreeNode*> children;  // in the order in which they were found
  std::string path;                 // the shared path for the root, else parent path + "/" + name
  std::string name;                 // last path component
  std::string ext;                  // lower-case extension; empty for directories below the root
  uint32_t pathId = 0;
  int32_t isDir = 0;  // 1 directory, 0 file
  int64_t size = 0;   // a file's size; a directory's: the sum of the media files below it
  int64_t ctime = 0;  // whole seconds of the node's own stat result
  int64_t atime = 0;
  int64_t mtime = 0;
  bool hasMedia = false;  // scratch of pruneWithoutMedia
};

using WorkList = std::vector<std::unique_ptr<TreeNode>>;

// Replaces A-Z by a-z; no other byte changes.
std::string toLowerAscii(std::string text);

// Name and lower-case extension of a path, after trailing '/', '\' and ':' are removed. The
// extension is the text after the last '.' of the name when that dot is neither the first nor
// the last character ("clip." and ".mp4" have none). false for an empty path (outputs untouched).
bool splitPath(std::string_view path, std::string& name, std::string& ext);

// The root node of a shared path, or null when the path cannot be examined or is a file that
// is not a media file. `extensions` is the sorted list of media extensions.
std::unique_ptr<TreeNode> makeTreeNode(const std::string& path,
                                       const std::vector<std::string>& extensions);

// Appends the subdirectories and media files of a directory node to its children and to
// `list`, in listing order. Symbolic links, devices, sockets and entries of unknown type are
// skipped, as is every entry that cannot be examined; nothing when the directory cannot be read.
void scanDirectory(TreeNode* node, WorkList& list, const std::vector<std::string>& extensions);

// True when the node is a file with an extension or holds one somewhere below it.
bool hasMediaFile(const TreeNode& node);
// Takes the node out of its parent's children, and its children out of it.
void detach(TreeNode& node);
// Sets each directory's size below and at the node to the sum of its media files; returns it.
int64_t computeTotalSize(TreeNode& node);

// One bottom-up walk over a breadth-first work list that gives the result of detaching and
// freeing every node without a media file below it, and of computeTotalSize on the rest:
// afterwards `list` holds the remaining nodes in their order, their children lists hold only
// remaining nodes, and every directory's size is the sum of the media files below it.
void pruneWithoutMedia(WorkList& list);

}  // namespace pontabo
