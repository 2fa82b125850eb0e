#pragma once
// Reads where the core library's reader failed out of its error text, and turns it into the
// character of the editor's text to select.

#include <string_view>

#include "clients/editor/caret_analysis.h"

namespace quorvane::editor {

// The number inside "[near character N]" of an error text, or -1 when the text has no such
// marker or no integer there.
int GetErrorCharPosition(std::string_view error_text);

// The character that the reader's position N points at: the reader counts the characters it
// has taken, so the failing one is at the zero-based offset N - 2. The offset is clamped to
// the text, and the range covers the whole UTF-8 character there (empty at the end of the
// text).
TextRange ErrorCharRange(std::string_view utf8_text, int position);

}  // namespace quorvane::editor
