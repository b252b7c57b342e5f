#pragma once

// The catalogue block of one shared file or folder:
//
//   block  := nodeCount:u32 node*             (root first, then breadth-first)
//   node   := pathId:u32 path:text name:text ext:text atime:i64 ctime:i64 mtime:i64
//             size:i64 isDir:i32 parentPathId:i32 (-1 for the root) children:list
//
// text and list as in archive.h (children: at most 2048 ids; every child still has its own
// record). A missing path, a file that is no media file and a folder without media give
// nodeCount 0.

#include <cstdint>
#include <string>
#include <vector>

#include "archive.h"

namespace pontabo {

// Scans `path` and returns its block. Gives every listed path its path id and records its
// size in the size cache. When `fileIds` is given it receives the path ids of the listed
// files (not directories), in block order.
v4MemWrite buildFolderBlock(const std::string& path, const std::vector<std::string>& extensions,
                            std::vector<uint32_t>* fileIds);

}  // namespace pontabo
