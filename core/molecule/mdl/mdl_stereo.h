#pragma once
// Bond stereo codes of the two molfile versions, mapped to the model's stereo values (0 none,
// 1 up, -1 down) in one table that the readers and the writers share.

namespace quorvane::mdl {

// The model's stereo of a file's code; MdlReaderError for a code the model cannot hold.
int stereo_from_v2000(int code);
int stereo_from_v3000(int code);

// The file's code of the model's stereo; MdlWriterError for any other stereo value.
int v2000_stereo_code(int stereo);
int v3000_stereo_code(int stereo);

}  // namespace quorvane::mdl
