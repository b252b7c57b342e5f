#pragma once

// The archive classes in which every engine message is written and read.
//
// A storing archive (v4MemWrite) appends the bytes of each transferred value to a buffer it
// owns; a loading archive (v4MemRead) copies bytes out of its own private copy of a buffer.
// One transfer operation per value type serves both directions, so a message's layout is
// written once.
//
// Wire rules: values are copied as they lie in memory, so every multi-byte field is
// little-endian. Loading never fails or throws: a load past the end copies nothing, a load
// across the end copies the bytes that remain into the low-order end of the value and leaves
// the rest as it was. Readers initialise each value before loading it.
//
// An archive is used by one thread at a time and has no lock.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pontabo {

class iArc {
 public:
  iArc() = default;
  iArc(const iArc&) = default;
  iArc& operator=(const iArc&) = default;
  virtual ~iArc() = default;

  virtual bool IsStoring() const = 0;
  virtual void SerializeBytes(void* data, uint64_t n) = 0;
  virtual uint64_t GetPosition() const = 0;
  virtual std::string GetClassName() const = 0;

  // Typed transfers: exactly one SerializeBytes of the value's bytes, no conversion.
  virtual void Serialize(bool& value);
  virtual void Serialize(int32_t& value);
  virtual void Serialize(uint32_t& value);
  virtual void Serialize(int64_t& value);
  virtual void Serialize(uint64_t& value);
  virtual void Serialize(char& value);
  virtual void Serialize(uint8_t& value);
  virtual void Serialize(int16_t& value);
  virtual void Serialize(uint16_t& value);
  virtual void Serialize(float& value);
  virtual void Serialize(double& value);
};

class iStoreArc : public iArc {
 public:
  bool IsStoring() const override { return true; }
};

class iLoadArc : public iArc {
 public:
  bool IsStoring() const override { return false; }
  virtual int64_t GetSize() const = 0;
  virtual bool IsEnd() const = 0;
  // whence 0: from the start, 1: from the position, 2: from the end. A target outside
  // 0..size leaves the position where it is. Always returns 1.
  virtual int32_t Seek(int64_t offset, int32_t whence) = 0;
};

// Appends to a growable buffer; the position is always the number of bytes written.
class v4MemWrite final : public iStoreArc {
 public:
  v4MemWrite();
  v4MemWrite(const v4MemWrite& other) = default;
  v4MemWrite(v4MemWrite&& other) noexcept = default;
  v4MemWrite& operator=(const v4MemWrite& other) = default;
  v4MemWrite& operator=(v4MemWrite&& other) noexcept = default;
  ~v4MemWrite() override = default;

  void SerializeBytes(void* data, uint64_t n) override;
  uint64_t GetPosition() const override { return buffer_.size(); }
  std::string GetClassName() const override { return "v4MemWrite"; }

  const uint8_t* data() const { return buffer_.data(); }
  const std::vector<uint8_t>& bytes() const { return buffer_; }
  std::vector<uint8_t> takeBytes() { return std::move(buffer_); }
  bool empty() const { return buffer_.empty(); }
  void clear() { buffer_.clear(); }
  // Room for `n` bytes in all, so that a message of known size is written without regrowth.
  void reserve(uint64_t n) { buffer_.reserve(n); }

  // Appends n zero bytes for the caller to fill in place (a block of known layout written
  // without a call per field); the pointer is valid until the next write.
  uint8_t* extend(uint64_t n);

  // Overwrites bytes already written (used to patch a length once the body is known).
  void patch(uint64_t offset, const void* data, uint64_t n);

 private:
  std::vector<uint8_t> buffer_;
};

// Loads from a private copy of the bytes it was constructed from.
class v4MemRead final : public iLoadArc {
 public:
  v4MemRead(const void* data, uint64_t n);

  void SerializeBytes(void* data, uint64_t n) override;
  uint64_t GetPosition() const override { return position_; }
  std::string GetClassName() const override { return "v4MemRead"; }
  int64_t GetSize() const override { return static_cast<int64_t>(buffer_.size()); }
  bool IsEnd() const override { return static_cast<int64_t>(GetPosition()) >= GetSize(); }
  int32_t Seek(int64_t offset, int32_t whence) override;

 private:
  std::vector<uint8_t> buffer_;
  uint64_t position_ = 0;
};

// Texts are stored with at most this many bytes; lists with at most this many items.
inline constexpr uint64_t kMaxStoredTextBytes = 16384;
inline constexpr uint64_t kMaxStoredListItems = 2048;

// Text field: u64 byte count, then the bytes (no terminator, no conversion).
iArc& transferString(iArc& arc, std::string& text);
// The storing half of transferString, for texts held in other string types.
iArc& storeString(iArc& arc, std::string_view text);
// List field: u64 item count, then 4-byte items.
iArc& transferU32List(iArc& arc, std::vector<uint32_t>& items);

}  // namespace pontabo
