#pragma once

#include <string>
#include <vector>

#include "tree_node.h"

namespace pontabo {

// Scans every directory of a work list that holds the root (or nothing), appending what each
// one holds: the list ends in breadth-first order, each level in listing order, exactly as
// scanning list[0], list[1], ... one after the other gives. A few threads read the
// directories in whatever order they find them; the list is put together from the nodes'
// children lists once all are read.
void scanBreadthFirst(WorkList& list, const std::vector<std::string>& extensions,
                      ScanArena& arena);

}  // namespace pontabo
