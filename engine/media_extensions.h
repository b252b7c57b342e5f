#pragma once

// The engine's catalogue filter: the extensions of the files that a shared folder lists.

#include <string>
#include <string_view>
#include <vector>

namespace pontabo {

// The 32 extensions in the order in which initEngine builds the list (unsorted).
std::vector<std::string> mediaExtensionsInBuildOrder();

// Sorts byte-wise (bytes compared as unsigned; a prefix comes first).
void sortByteWise(std::vector<std::string>& texts);

// Binary search with the byte-wise comparison of a sorted list, then an exact comparison.
bool isMediaExtension(const std::vector<std::string>& sorted, std::string_view ext);
// The same search; the list's entry that equals ext, or null.
const std::string* findMediaExtension(const std::vector<std::string>& sorted, std::string_view ext);

}  // namespace pontabo
