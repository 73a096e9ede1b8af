// A short text put together in a fixed buffer and appended to a string in
// one piece: the digits and separators of one date, time or amount, which
// would otherwise each be appended (and the string's room checked) alone.
#ifndef QMX_RENDER_SHORT_TEXT_H_
#define QMX_RENDER_SHORT_TEXT_H_

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// True for 0 to 99, the numbers that two digits show.
inline bool isTwoDigits(int value) {
  return value >= 0 && value <= 99;
}

class ShortText {
 public:
  static constexpr size_t kCapacity = 64;

  // True when `size` more bytes fit beside what is there.
  bool fits(size_t size) const { return size <= kCapacity - size_; }

  // Each put is only called for what fits() allowed (a number: at most 20
  // digits).
  void put(char c) { bytes_[size_++] = c; }
  void put(std::string_view text) {
    std::memcpy(bytes_.data() + size_, text.data(), text.size());
    size_ += text.size();
  }
  void putTwoDigits(int value) {
    bytes_[size_++] = static_cast<char>('0' + value / 10);
    bytes_[size_++] = static_cast<char>('0' + value % 10);
  }
  void putNumber(uint64_t value) {
    char* const at = bytes_.data() + size_;
    size_ += static_cast<size_t>(std::to_chars(at, bytes_.data() + kCapacity, value).ptr - at);
  }

  void appendTo(std::string& out) const { out.append(bytes_.data(), size_); }

 private:
  std::array<char, kCapacity> bytes_;
  size_t size_ = 0;
};

#endif  // QMX_RENDER_SHORT_TEXT_H_
