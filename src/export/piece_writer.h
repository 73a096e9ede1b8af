// Text collected and handed to a stream in pieces of about 64 KiB, for the
// writers that put a whole file together after the walk: one write per
// piece, and never more memory than a piece.
#ifndef QMX_EXPORT_PIECE_WRITER_H_
#define QMX_EXPORT_PIECE_WRITER_H_

#include <cstddef>
#include <ostream>
#include <string>

struct PieceWriter {
  static constexpr size_t kPiece = 64 * 1024;

  explicit PieceWriter(std::ostream& stream) : stream_(stream) { text.reserve(kPiece + 4096); }

  // Hands the text over once it holds a piece; flush() hands over the rest.
  void handOver() {
    if (text.size() >= kPiece)
      flush();
  }
  void flush() {
    stream_.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
  }

  std::string text;  // appended to by the writer

 private:
  std::ostream& stream_;
};

#endif  // QMX_EXPORT_PIECE_WRITER_H_
