#pragma once

// A text together with its hash, so that the hashing can happen away from where the text is
// looked up (for path ids: on the scanning threads rather than under pathIdsMutex).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace pontabo {

inline size_t hashText(std::string_view text) { return std::hash<std::string_view>{}(text); }

struct HashedText {
  std::string_view text;
  size_t hash = 0;  // hashText(text)

  friend bool operator==(const HashedText& a, const std::string& b) { return a.text == b; }
};

}  // namespace pontabo
