#pragma once
// Bond stereo codes of the two molfile versions, mapped to the model's stereo values (0 none,
// 1 up, -1 down) in one table that the readers and the writers share. "Either" on a single bond
// (a configuration not given) reads as no wedge; on a double bond ("cis or trans") it marks
// the bond's geometry unknown.

namespace quorvane::mdl {

struct BondStereo {
    int stereo = 0;
    bool unknown_geometry = false;
};

// The model's stereo of a file's code on a bond of that order; MdlReaderError for a code the
// model cannot hold.
BondStereo stereo_from_v2000(int code, int order);
BondStereo stereo_from_v3000(int code, int order);

// The files' codes of an unknown double bond geometry.
inline constexpr int kV2000DoubleEither = 3;
inline constexpr int kV3000Either = 2;

// The file's code of the model's stereo; MdlWriterError for any other stereo value.
int v2000_stereo_code(int stereo);
int v3000_stereo_code(int stereo);

}  // namespace quorvane::mdl
