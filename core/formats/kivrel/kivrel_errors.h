#pragma once
// Error classes of the Kivrel notation: the reader's, which knows where in the expression it
// stood, and the difference's.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/base/errors.h"

namespace quorvane {

// A refused Kivrel expression. The position is kept through every re-wrapping for callers
// that want to point into the text; no message shows it.
class KivrelReaderError : public std::runtime_error {
  public:
    KivrelReaderError(const std::string& message, std::int64_t position)
        : std::runtime_error(message), position_(position) {}

    // Characters of the expression read up to the fault (within a token: the position just
    // after the token's first character plus the offset of the offending character); -1 when
    // no position is known.
    std::int64_t position() const { return position_; }

  private:
    std::int64_t position_;
};

// A difference that cannot be computed at all (no chains, too many chains, chains without
// any common residue).
QUORVANE_ERROR_CLASS(KivrelWriterError);

[[noreturn]] inline void throw_kivrel_writer_error(const std::string& message) {
    throw KivrelWriterError(message);
}

}  // namespace quorvane
