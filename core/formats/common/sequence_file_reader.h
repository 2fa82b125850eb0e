#pragma once
// What the readers of the sequence files share beyond the stream frame: the record of the
// first modification name that the registries could not map. Such a name does not stop a
// read at once: the reader goes on, collecting every such name in
// unmapped_modification_names(), and fails at the end with a ModificationTranslatorError
// placed at the line of the first, so that the caller can load the names from the
// database and read the text again.

#include <cstdint>
#include <istream>
#include <string>
#include <utility>

#include "core/base/stream_frame.h"
#include "core/protein/errors.h"
#include "core/protein/registry/modification_translator.h"

namespace quorvane {

template <class Error>
class SequenceFileReader : public StreamReader<Error> {
  public:
    using StreamReader<Error>::StreamReader;

    // The line of the first name that could not be mapped in the last read; -1 when none.
    std::int32_t first_unmapped_line() const { return first_unmapped_line_; }
    const std::string& first_unmapped_name() const { return first_unmapped_name_; }

  protected:
    // begin_read, and no unmapped name yet.
    void begin_sequence_read(std::istream& in) {
        first_unmapped_line_ = -1;
        this->begin_read(in);
    }

    // Adds the name to unmapped_modification_names(); the first of a read is remembered
    // with the current line and the message.
    void note_unmapped(const std::string& name, std::string message) {
        unmapped_modification_names().push_back(name);
        if (first_unmapped_line_ < 0) {
            first_unmapped_line_ = static_cast<std::int32_t>(this->line_count());
            first_unmapped_name_ = name;
            first_unmapped_message_ = std::move(message);
        }
    }

    bool has_unmapped() const { return first_unmapped_line_ >= 0; }

    // The deferred failure, at the line of the first unmapped name; nothing when all names
    // were mapped.
    void throw_if_unmapped() {
        if (has_unmapped()) {
            this->set_line_count(static_cast<std::uint32_t>(first_unmapped_line_));
            throw ModificationTranslatorError(first_unmapped_message_, first_unmapped_name_);
        }
    }

  private:
    std::int32_t first_unmapped_line_ = -1;
    std::string first_unmapped_name_;
    std::string first_unmapped_message_;
};

}  // namespace quorvane
