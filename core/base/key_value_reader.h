#pragma once
// Reads option texts of the form "key=value key2 = value2": keys and values are runs of
// non-blank characters, there is no quoting.

#include <string>

namespace quorvane {

class KeyValueReader {
  public:
    // The text must outlive the reader; a null text holds no pairs.
    explicit KeyValueReader(const char* text);

    // Moves to the next pair; false at the end of the text. Throws KeyValueReaderError when a
    // key is not followed by '=' and a value.
    bool next();

    std::string key() const { return std::string(key_begin_, key_end_); }
    std::string value() const { return std::string(value_begin_, value_end_); }

  private:
    const char* key_begin_;
    const char* key_end_;
    const char* value_begin_;
    const char* value_end_;
};

}  // namespace quorvane
