/*
 * Pins how the byte archives and the transfer helpers behave, mostly on input that is short,
 * oversized or null. The same Serialize call stores on a v4MemWrite and loads on a v4MemRead, so a
 * test can write values with one and read the bytes back through the other. Bad input is expected
 * to give a partial result and no error: loads stop at the end of the data, and a seek that cannot
 * be done leaves the position alone. The tables build a new archive for each row, so no position
 * carries over.
 */
#include "archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace pontabo {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the integer as it lies in memory, so the bytes come out little-endian on a little-endian
// host: u64le(3) is 03 and seven zero bytes.
Bytes u64le(uint64_t v) {
  Bytes b(8);
  std::memcpy(b.data(), &v, 8);
  return b;
}

// `a` is taken by value, so the append works on a copy and the caller's vector stays as it was.
Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The parentheses pick the count-and-value constructor; braces would mean a list of two elements.
Bytes filled(size_t n, uint8_t value) { return Bytes(n, value); }

TEST(ArchiveTest, ValuesAreLittleEndianAndUnconverted) {
  v4MemWrite out;
  uint32_t magic = 0x9AA7A114;
  int32_t negative = -2;
  int64_t offset = 0x0102030405060708;
  // Stored as 6A 4F: the archive does no swap to network order, so a caller that needs one must do
  // it first.
  uint16_t port = 0x4F6A;
  out.Serialize(magic);
  out.Serialize(negative);
  out.Serialize(offset);
  out.Serialize(port);
  const Bytes expected = {0x14, 0xA1, 0xA7, 0x9A, 0xFE, 0xFF, 0xFF, 0xFF, 0x08, 0x07, 0x06,
                          0x05, 0x04, 0x03, 0x02, 0x01, 0x6A, 0x4F};
  EXPECT_EQ(out.bytes(), expected);
  EXPECT_EQ(out.GetPosition(), expected.size());

  v4MemRead in(expected.data(), expected.size());
  uint32_t m = 0;
  int32_t n = 0;
  int64_t o = 0;
  uint16_t p = 0;
  in.Serialize(m);
  in.Serialize(n);
  in.Serialize(o);
  in.Serialize(p);
  EXPECT_EQ(m, magic);
  EXPECT_EQ(n, negative);
  EXPECT_EQ(o, offset);
  EXPECT_EQ(p, port);
  EXPECT_TRUE(in.IsEnd());
}

// Code that holds only an iArc tells the two archives apart by these.
TEST(ArchiveTest, DirectionAndClassNameThroughTheBaseClass) {
  v4MemWrite writer;
  const uint8_t byte = 1;
  v4MemRead reader(&byte, 1);
  const struct {
    iArc* arc;
    bool storing;
    const char* className;
  } cases[] = {{&writer, true, "v4MemWrite"}, {&reader, false, "v4MemRead"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.className);
    EXPECT_EQ(c.arc->IsStoring(), c.storing);
    EXPECT_EQ(std::string(c.arc->GetClassName()), c.className);
  }
}

// Two bytes are left for a four-byte load. AA and BB replace the low bytes 44 and 33, while 0x1122
// stays, which gives 0x1122BBAA. A caller must therefore set a value before loading it if the data
// may be short.
TEST(ArchiveTest, LoadAcrossTheEndFillsLowBytesAndKeepsTheRest) {
  const Bytes two = {0xAA, 0xBB};
  v4MemRead in(two.data(), two.size());
  uint32_t value = 0x11223344;
  in.Serialize(value);
  EXPECT_EQ(value, 0x1122BBAAu);
  EXPECT_TRUE(in.IsEnd());
  uint32_t untouched = 7;
  in.Serialize(untouched);  // past the end: nothing copied
  EXPECT_EQ(untouched, 7u);
}

TEST(ArchiveTest, NullSourceWritesNothing) {
  v4MemWrite out;
  out.SerializeBytes(nullptr, 8);
  EXPECT_EQ(out.GetPosition(), 0u);
  EXPECT_TRUE(out.bytes().empty());
}

// With a null source the stated size of 10 must be dropped, or the first load would read through
// the null pointer.
TEST(ArchiveTest, NullConstructionGivesAnEmptyArchive) {
  v4MemRead in(nullptr, 10);
  EXPECT_EQ(in.GetSize(), 0);
  EXPECT_TRUE(in.IsEnd());
  uint64_t value = 5;
  in.Serialize(value);
  EXPECT_EQ(value, 5u);
}

TEST(ArchiveTest, ReadArchiveOwnsACopy) {
  Bytes source = {1, 2, 3, 4};
  v4MemRead in(source.data(), source.size());
  // Overwrites the source in the storage it already has, so an archive that had kept just the
  // pointer would load 0 below.
  source.assign(4, 0);
  uint32_t value = 0;
  in.Serialize(value);
  EXPECT_EQ(value, 0x04030201u);
}

TEST(ArchiveTest, CopiedWriterKeepsBytesAndPosition) {
  v4MemWrite out;
  uint32_t first = 0x0A0B0C0D;
  out.Serialize(first);
  v4MemWrite copy(out);
  // The outer parentheses keep the preprocessor from splitting the braced list at its commas.
  EXPECT_EQ(copy.bytes(), (Bytes{0x0D, 0x0C, 0x0B, 0x0A}));
  EXPECT_EQ(copy.GetPosition(), 4u);

  // Each goes on from there with bytes of its own.
  uint32_t second = 0x01020304;
  uint16_t other = 0xBEEF;
  out.Serialize(second);
  copy.Serialize(other);
  EXPECT_EQ(out.bytes(), (Bytes{0x0D, 0x0C, 0x0B, 0x0A, 0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(out.GetPosition(), 8u);
  EXPECT_EQ(copy.bytes(), (Bytes{0x0D, 0x0C, 0x0B, 0x0A, 0xEF, 0xBE}));
  EXPECT_EQ(copy.GetPosition(), 6u);
}

struct SeekCase {
  const char* name;
  int64_t start;  // position before the seek
  int64_t offset;
  // 0 counts from the start, 1 from the current position and 2 from the end.
  int32_t whence;
  uint64_t expected;
};

TEST(ArchiveTest, SeekTable) {
  // A target is accepted from 0 up to and including the size, here 4. From position 3, two forward
  // would be 5, so the position stays 3. The huge offset must be refused without computing 1 +
  // INT64_MAX, which overflows a signed 64-bit integer.
  const SeekCase cases[] = {
      {"whence 0 beyond the size stays", 0, 5, 0, 0},
      {"whence 0 to the size", 0, 4, 0, 4},
      {"whence 0 negative stays", 2, -1, 0, 2},
      {"whence 2 offset 0 moves to the end", 0, 0, 2, 4},
      {"whence 2 back one", 0, -1, 2, 3},
      {"whence 2 forward stays", 1, 1, 2, 1},
      {"whence 1 back from 0 stays", 0, -1, 1, 0},
      {"whence 1 forward", 1, 2, 1, 3},
      {"whence 1 past the end stays", 3, 2, 1, 3},
      {"unknown whence stays", 1, 0, 7, 1},
      {"huge offset stays", 1, INT64_MAX, 1, 1},
      {"most negative offset stays", 1, INT64_MIN, 2, 1},
  };
  const Bytes four = {1, 2, 3, 4};
  for (const SeekCase& c : cases) {
    SCOPED_TRACE(c.name);
    v4MemRead in(four.data(), four.size());
    in.Seek(c.start, 0);
    // The result is 1 even for a refused seek, so only the position shows whether it moved.
    EXPECT_EQ(in.Seek(c.offset, c.whence), 1);
    EXPECT_EQ(in.GetPosition(), c.expected);
  }
}

struct TextLoadCase {
  const char* name;
  Bytes input;
  std::string expected;
  bool atEnd;
};

TEST(TransferStringTest, LoadTable) {
  const std::string big(20000, 'x');
  // The length is limited to the bytes that remain: 10 with four bytes left gives those four, and
  // UINT64_MAX before a single byte gives that byte. The cut to 16384 belongs to storing, so 20000
  // bytes load whole.
  const TextLoadCase cases[] = {
      {"empty text", u64le(0), "", true},
      {"plain text", concat(u64le(3), {'M', 'a', 'c'}), "Mac", true},
      {"20000 bytes are read whole", concat(u64le(20000), Bytes(big.begin(), big.end())), big,
       true},
      {"length 10 with 4 bytes left", concat(u64le(10), {'a', 'b', 'c', 'd'}), "abcd", true},
      {"fewer than 8 bytes for the length", Bytes{3, 0, 0}, "", true},
      {"nothing at all", Bytes{}, "", true},
      {"huge length", concat(u64le(UINT64_MAX), {'z'}), "z", true},
      {"bytes after the field stay", concat(u64le(1), {'q', 'r'}), "q", false},
  };
  for (const TextLoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    v4MemRead in(c.input.data(), c.input.size());
    // Starts non-empty to show that a load replaces the old text even when it finds nothing to
    // read.
    std::string text = "previous";
    transferString(in, text);
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(in.IsEnd(), c.atEnd);
  }
}

// The length written is the one after the cut, so a reader stays in step with whatever follows the
// field.
TEST(TransferStringTest, StoreTable) {
  const std::string big(20000, 'y');
  const struct {
    const char* name;
    std::string text;
    Bytes expected;
  } cases[] = {
      {"empty text is eight zero bytes", "", u64le(0)},
      {"plain text", "Mac", concat(u64le(3), {'M', 'a', 'c'})},
      {"embedded NUL is kept", std::string("a\0b", 3), concat(u64le(3), {'a', 0, 'b'})},
      {"20000 bytes are cut to 16384", big, concat(u64le(16384), filled(16384, 'y'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    v4MemWrite out;
    std::string text = c.text;
    transferString(out, text);
    EXPECT_EQ(out.bytes(), c.expected);
  }
}

// Numbering the items from 1 shows which ones survive the cut: the first 2048, in 8 + 2048 * 4 =
// 8200 bytes.
TEST(TransferU32ListTest, StoreCutsTo2048) {
  std::vector<uint32_t> ids(3000);
  for (uint32_t i = 0; i < ids.size(); ++i) ids[i] = i + 1;
  v4MemWrite out;
  transferU32List(out, ids);
  ASSERT_EQ(out.GetPosition(), 8u + 2048u * 4u);
  v4MemRead in(out.data(), out.GetPosition());
  std::vector<uint32_t> loaded = {99};
  transferU32List(in, loaded);
  ASSERT_EQ(loaded.size(), 2048u);
  EXPECT_EQ(loaded.front(), 1u);
  EXPECT_EQ(loaded.back(), 2048u);
  EXPECT_EQ(ids.size(), 3000u);  // the caller's list is not changed
}

// The end of the data stops the load, whatever the count says. An item cut short still counts,
// with its missing high bytes zero: 34 12 alone becomes 0x1234.
TEST(TransferU32ListTest, LoadTable) {
  const struct {
    const char* name;
    Bytes input;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"empty list", u64le(0), {}},
      {"two items", concat(u64le(2), {1, 0, 0, 0, 2, 0, 0, 0}), {1, 2}},
      {"count beyond the data", concat(u64le(5), {7, 0, 0, 0}), {7}},
      {"partial last item", concat(u64le(2), {7, 0, 0, 0, 0x34, 0x12}), {7, 0x1234}},
      {"fewer than 8 bytes for the count", Bytes{1, 0}, {}},
      {"huge count", concat(u64le(UINT64_MAX), {9, 0, 0, 0}), {9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    v4MemRead in(c.input.data(), c.input.size());
    std::vector<uint32_t> items = {42, 43};
    transferU32List(in, items);
    EXPECT_EQ(items, c.expected);
  }
}

}  // namespace
}  // namespace pontabo
