// The lines that orvane-encode and its worker processes exchange over their
// pipes: fields separated by tabs, each escaped so that no field can hold a
// tab or a line end, one message a line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace orvane::encode {

// The fields as one line, its "\n" included.
std::string EncodeMessage(const std::vector<std::string>& fields);

// The fields of a line given without its "\n". A "%" not followed by two
// hex digits stays as it is.
std::vector<std::string> DecodeMessage(const std::string& line);

// Cuts a byte stream into lines. read fills a buffer and returns the count,
// 0 at the end and below 0 on failure.
class LineReader {
 public:
  using ReadFn = std::function<long(char* buffer, size_t size)>;
  explicit LineReader(ReadFn read) : read_(std::move(read)) {}

  // The next line without its "\n"; false at the end (an unended last line
  // is dropped: its writer died in the middle of it).
  bool Next(std::string* line);

 private:
  ReadFn read_;
  std::string pending_;
};

}  // namespace orvane::encode
