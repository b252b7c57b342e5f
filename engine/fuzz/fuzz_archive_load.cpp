// Loads arbitrary bytes through every loading operation of the archive, in an order that the
// input itself chooses.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  pontabo::v4MemRead arc(data + 1, size - 1);
  uint8_t script = data[0];
  // The step limit is needed because a seek can move backwards, so reaching the end is not
  // certain.
  for (int step = 0; step < 64 && !arc.IsEnd(); ++step) {
    // The step shifts the choice each round: script 4 reads a u16 first, then a u64, then a
    // string.
    switch ((script + step) % 6) {
      case 0: {
        std::string text;
        pontabo::transferString(arc, text);
        break;
      }
      case 1: {
        std::vector<uint32_t> items;
        pontabo::transferU32List(arc, items);
        break;
      }
      case 2: {
        int64_t offset = 0;
        arc.Serialize(offset);
        // The offset is passed on unchecked and the second argument runs from 0 to 3, so the
        // archive itself has to cope with odd combinations.
        arc.Seek(offset, static_cast<int32_t>(script % 4));
        break;
      }
      case 3: {
        uint32_t value = 0;
        arc.Serialize(value);
        // Lets later input bytes pick a new sequence of operations instead of repeating the same
        // cycle of six.
        script = static_cast<uint8_t>(value);
        break;
      }
      case 4: {
        uint16_t value = 0;
        arc.Serialize(value);
        break;
      }
      default: {
        uint64_t value = 0;
        arc.Serialize(value);
        break;
      }
    }
  }
  return 0;
}
