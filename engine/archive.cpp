#include "archive.h"

#include <algorithm>
#include <cstring>

namespace pontabo {

void iArc::Serialize(bool& value) { SerializeBytes(&value, 1); }
void iArc::Serialize(int32_t& value) { SerializeBytes(&value, 4); }
void iArc::Serialize(uint32_t& value) { SerializeBytes(&value, 4); }
void iArc::Serialize(int64_t& value) { SerializeBytes(&value, 8); }
void iArc::Serialize(uint64_t& value) { SerializeBytes(&value, 8); }
void iArc::Serialize(char& value) { SerializeBytes(&value, 1); }
void iArc::Serialize(uint8_t& value) { SerializeBytes(&value, 1); }
void iArc::Serialize(int16_t& value) { SerializeBytes(&value, 2); }
void iArc::Serialize(uint16_t& value) { SerializeBytes(&value, 2); }
void iArc::Serialize(float& value) { SerializeBytes(&value, 4); }
void iArc::Serialize(double& value) { SerializeBytes(&value, 8); }

v4MemWrite::v4MemWrite() { buffer_.reserve(32); }

uint8_t* v4MemWrite::extend(uint64_t n) {
  const size_t at = buffer_.size();
  buffer_.resize(at + n);
  return buffer_.data() + at;
}

void v4MemWrite::SerializeBytes(void* data, uint64_t n) {
  if (data == nullptr || n == 0) return;
  const size_t at = buffer_.size();
  buffer_.resize(at + n);  // vector growth is geometric
  std::memcpy(buffer_.data() + at, data, n);
}

void v4MemWrite::patch(uint64_t offset, const void* data, uint64_t n) {
  if (offset > buffer_.size() || n > buffer_.size() - offset) return;
  std::memcpy(buffer_.data() + offset, data, n);
}

v4MemRead::v4MemRead(const void* data, uint64_t n) {
  if (data != nullptr && n > 0) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    buffer_.assign(bytes, bytes + n);
  }
}

void v4MemRead::SerializeBytes(void* data, uint64_t n) {
  if (data == nullptr) return;
  const uint64_t remaining = buffer_.size() - position_;
  const uint64_t count = std::min(n, remaining);
  if (count < 1) return;
  std::memcpy(data, buffer_.data() + position_, count);
  position_ += count;
}

int32_t v4MemRead::Seek(int64_t offset, int32_t whence) {
  const auto size = static_cast<int64_t>(buffer_.size());
  int64_t base = 0;
  switch (whence) {
    case 0: base = 0; break;
    case 1: base = static_cast<int64_t>(position_); break;
    case 2: base = size; break;
    default: return 1;
  }
  // Overflow-safe: the target is taken only when it lies in 0..size.
  if ((offset >= 0 && offset <= size - base) || (offset < 0 && offset >= -base)) {
    position_ = static_cast<uint64_t>(base + offset);
  }
  return 1;
}

namespace {

// The bytes a loading archive still holds; 0 for an archive that is not a loading one.
uint64_t remainingBytes(iArc& arc) {
  auto* load = dynamic_cast<iLoadArc*>(&arc);
  if (load == nullptr || load->IsEnd()) return 0;
  return static_cast<uint64_t>(load->GetSize()) - load->GetPosition();
}

}  // namespace

// Both fields move their bytes in one SerializeBytes call rather than one per item; the
// bytes written and read are the same as item by item, where a load stops at the end.
iArc& storeString(iArc& arc, std::string_view text) {
  uint64_t length = std::min<uint64_t>(text.size(), kMaxStoredTextBytes);
  arc.Serialize(length);
  arc.SerializeBytes(const_cast<char*>(text.data()), length);
  return arc;
}

iArc& transferString(iArc& arc, std::string& text) {
  if (arc.IsStoring()) return storeString(arc, text);
  uint64_t length = 0;
  arc.Serialize(length);
  text.clear();
  const uint64_t count = std::min(length, remainingBytes(arc));
  text.resize(count);
  arc.SerializeBytes(text.data(), count);
  return arc;
}

iArc& transferU32List(iArc& arc, std::vector<uint32_t>& items) {
  if (arc.IsStoring()) {
    uint64_t count = std::min<uint64_t>(items.size(), kMaxStoredListItems);
    arc.Serialize(count);
    arc.SerializeBytes(items.data(), count * sizeof(uint32_t));
    return arc;
  }
  uint64_t count = 0;
  arc.Serialize(count);
  items.clear();
  // Every item that at least one remaining byte reaches is appended as 0 and then filled
  // with the bytes that are there.
  const uint64_t remaining = remainingBytes(arc);
  const uint64_t reachable = remaining / 4 + (remaining % 4 != 0 ? 1 : 0);
  const uint64_t n = std::min(count, reachable);
  items.assign(n, 0);
  arc.SerializeBytes(items.data(), n * sizeof(uint32_t));
  return arc;
}

}  // namespace pontabo
