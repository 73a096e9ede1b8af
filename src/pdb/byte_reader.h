// Bounds-checked reading of a backup file. The file is read through a small
// window (or taken from an image already in memory), never whole, so its
// size does not decide how much memory a run needs. Every byte the database
// readers take goes through a ByteReader; a read past the end fails, stores
// nothing more, and leaves the reader failed.
#ifndef QMX_PDB_BYTE_READER_H_
#define QMX_PDB_BYTE_READER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// Big-endian byte groups to host values. They take the bytes exactly as they
// stand in the file, so the result is the same on every host.
// Inline, since every record takes several apart.
inline uint16_t swap16(const std::array<uint8_t, 2>& bytes) {
  return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

inline uint32_t swap32(const std::array<uint8_t, 4>& bytes) {
  uint32_t value = 0;
  for (uint8_t byte : bytes)
    value = (value << 8) | byte;
  return value;
}

inline uint64_t swap64(const std::array<uint8_t, 8>& bytes) {
  uint64_t value = 0;
  for (uint8_t byte : bytes)
    value = (value << 8) | byte;
  return value;
}

inline double doubleFromBits(uint64_t bits) {
  static_assert(sizeof(double) == sizeof(uint64_t), "doubles must be 64-bit");
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The bytes of one file: a regular file read through a window that moves
// with the reads, or an image in memory.
struct ByteSource {
  // An empty source; open() makes it a file.
  ByteSource() = default;
  // The image must outlive the source.
  explicit ByteSource(const std::vector<uint8_t>& image);
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // Opens a regular file (the name in UTF-8). False for anything else: a
  // missing or unreadable file, a folder, a device or a pipe, none of which
  // is ever read from (so a pipe cannot make the run wait).
  bool open(const std::string& path);

  uint64_t size() const { return size_; }

  // The `count` bytes at `offset`, or null when they are not all in the
  // file (or cannot be read). Valid until the next call.
  const uint8_t* fetch(uint64_t offset, size_t count);
  // At least one byte at `offset`, up to `end` and to the end of the window:
  // the number is stored in *available. Null at `end` or at the end of the
  // file.
  const uint8_t* fetchSome(uint64_t offset, uint64_t end, size_t* available);

  // How many bytes the readers have been handed so far: what reading a file
  // costs, for checking that it grows only with the file's size.
  uint64_t bytesHandedOut() const { return handedOut_; }

 private:
  // Moves the window so that it holds [offset, offset + count).
  bool load(uint64_t offset, size_t count);

  uint64_t size_ = 0;
  const uint8_t* image_ = nullptr;  // the whole file, when held in memory
  std::ifstream file_;
  std::vector<uint8_t> window_;
  uint64_t windowStart_ = 0;
  uint64_t handedOut_ = 0;
};

// Reads the bytes of a source up to a limit: the end of the file, or the end
// of one record. Nothing past the limit is ever read.
struct ByteReader {
  ByteSource* source;
  uint64_t position = 0;
  uint64_t limit;
  bool failed = false;

  explicit ByteReader(ByteSource& bytes) : source(&bytes), limit(bytes.size()) {}

  // Moves to an absolute offset; does nothing once the reader has failed.
  // An offset past the limit fails the reader.
  void seek(uint64_t offset);

  // Copies count bytes to out. When fewer remain before the limit, the bytes
  // that exist are not copied, the reader fails and returns false.
  bool readBytes(uint8_t* out, size_t count);
  // Passes over count bytes; fails like readBytes when fewer remain.
  bool skip(size_t count);
  template <size_t N>
  bool readArray(std::array<uint8_t, N>* out) {
    return readBytes(out->data(), N);
  }
  template <size_t N>
  bool readChars(std::array<char, N>* out) {
    std::array<uint8_t, N> raw{};
    if (!readArray(&raw))
      return false;
    for (size_t i = 0; i < N; ++i)
      (*out)[i] = static_cast<char>(raw[i]);
    return true;
  }

  // Big-endian numbers; each leaves *out unchanged when the read fails.
  bool readU8(uint8_t* out);
  bool readU16(uint16_t* out);
  bool readU32(uint32_t* out);
  bool readF64(double* out);
  bool readI8(int8_t* out);
  bool readI16(int16_t* out);

  // A NUL-terminated text into a zero-filled field of `width` bytes. At most
  // width-1 bytes are stored, so the field stays terminated; the surplus is
  // consumed up to the NUL so that the following texts stay in step. False
  // (and the reader failed) when the limit comes before the NUL.
  bool readText(char* field, size_t width);
  template <size_t N>
  bool readText(std::array<char, N>* field) {
    return readText(field->data(), N);
  }
};

// The length of a fixed field's text: its bytes up to the first NUL, at
// most all N.
template <size_t N>
size_t fieldLength(const std::array<char, N>& field) {
  const void* nul = std::memchr(field.data(), '\0', N);
  return nul == nullptr ? N : static_cast<size_t>(static_cast<const char*>(nul) - field.data());
}

// The text of a fixed field.
template <size_t N>
std::string fieldText(const std::array<char, N>& field) {
  return std::string(field.data(), fieldLength(field));
}

// The same, into a string that keeps its memory for the next text. Cleared
// and appended to: cheaper than assign(), which must allow for a source
// inside the string itself.
template <size_t N>
void assignFieldText(std::string& text, const std::array<char, N>& field) {
  text.clear();
  text.append(field.data(), fieldLength(field));
}

#endif  // QMX_PDB_BYTE_READER_H_
