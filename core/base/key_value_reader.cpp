/*
 * Steps through a C string one key=value pair at a time, keeping only pointers into the text. Each
 * next() starts where the last value ended. The four pointers change only after a whole pair was
 * found, so a thrown error leaves the previous pair readable.
 */
#include "core/base/key_value_reader.h"

#include "core/base/errors.h"
#include "core/base/text_utils.h"

namespace quorvane {
namespace {

const char* skip_space(const char* p) {
    while (*p != '\0' && is_c_space(*p)) {
        ++p;
    }
    return p;
}

const char* skip_word(const char* p, char stop) {
    while (*p != '\0' && *p != stop && !is_c_space(*p)) {
        ++p;
    }
    return p;
}

}  // namespace

KeyValueReader::KeyValueReader(const char* text)
    : key_begin_(text), key_end_(text), value_begin_(text), value_end_(text) {}

bool KeyValueReader::next() {
    // For a null text, the constructor set all four pointers to null, so there are no pairs.
    if (value_end_ == nullptr) {
        return false;
    }
    const char* key_begin = skip_space(value_end_);
    if (*key_begin == '\0') {
        return false;
    }
    if (*key_begin == '=') {
        throw KeyValueReaderError("Expected a key but found '='.");
    }
    const char* key_end = skip_word(key_begin, '=');
    const std::string key(key_begin, key_end);
    const char* p = skip_space(key_end);
    if (*p == '\0') {
        throw KeyValueReaderError("Expected an equal sign and a value after key '" + key + "'.");
    }
    if (*p != '=') {
        throw KeyValueReaderError("Expected an equal sign but found '" + char_for_message(*p) +
                                  "' after key '" + key + "'.");
    }
    const char* value_begin = skip_space(p + 1);
    if (*value_begin == '\0') {
        throw KeyValueReaderError("Expected a value after key '" + key + "'.");
    }
    key_begin_ = key_begin;
    key_end_ = key_end;
    value_begin_ = value_begin;
    // A value runs to the next blank or the end, and '=' does not stop it, so "x=a=b" gives the
    // value "a=b".
    value_end_ = skip_word(value_begin, '\0');
    return true;
}

}  // namespace quorvane
