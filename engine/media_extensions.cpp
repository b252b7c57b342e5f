/*
 * Supplies the media extensions and finds one by binary search. The list is built unsorted, so
 * sortByteWise must run before a lookup; matching is case-sensitive, so "MKV" does not find "mkv".
 */
#include "media_extensions.h"

#include <algorithm>

namespace pontabo {

std::vector<std::string> mediaExtensionsInBuildOrder() {
  return {"srt",  "ass",  "ssa",  "sup",  "rm",   "ts",  "iso",  "3gp",  "avi",  "asf",  "f4v",
          "flv",  "m2ts", "ssif", "m3u8", "m3u",  "m4v", "mkv",  "mk3d", "mp4",  "mpeg", "mpg",
          "mov",  "mts",  "ogv",  "rmvb", "vob",  "webm", "wmv", "wtv",  "divx", "dvr-ms"};
}

// std::string compares with char_traits<char>::compare, which is memcmp: unsigned bytes.
void sortByteWise(std::vector<std::string>& texts) { std::sort(texts.begin(), texts.end()); }

const std::string* findMediaExtension(const std::vector<std::string>& sorted, std::string_view ext) {
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), ext,
                                   [](const std::string& a, std::string_view b) { return a < b; });
  // The search gives the first entry not below ext, which need not equal it: "mp" lands on "mp4".
  // The returned pointer lasts only while the list stays unchanged.
  return it != sorted.end() && *it == ext ? &*it : nullptr;
}

bool isMediaExtension(const std::vector<std::string>& sorted, std::string_view ext) {
  return findMediaExtension(sorted, ext) != nullptr;
}

}  // namespace pontabo
