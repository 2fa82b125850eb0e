#pragma once
// Text goes to the core library as UTF-8, unchanged: text that is not UTF-8 is refused rather
// than altered, because a changed character is another protein.

#include <string_view>

namespace quorvane::client {

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF) without a NUL, which would cut the text short on its way through the C interface.
bool is_clean_utf8(std::string_view text);

// Throws ClientError "Unable to convert string to UTF-8: ..." naming the argument when the
// text is not clean UTF-8.
void require_utf8(std::string_view text, std::string_view argument);

}  // namespace quorvane::client
