/*
 * Converts bond stereo codes between the two molfile versions and the model through the single
 * kStereoCodes table. The readers' functions first catch each version's "either" code for the
 * bond's order and send every other code to the table, throwing MdlReaderError when it is absent.
 * The writers' functions only look the model's value up, so they never emit an "either" code and
 * throw MdlWriterError for anything outside the table.
 */
#include "core/molecule/mdl/mdl_stereo.h"

#include <string>

#include "core/molecule/errors.h"
#include "core/molecule/model/bond.h"

namespace quorvane::mdl {
namespace {

// One row per model stereo value: its value and its code in each file version; look_up can search
// by any of the three columns.
struct StereoCodes {
    int stereo;
    int v2000;
    int v3000;
};

// No code repeats within a column, so a search by any column finds at most one row.
constexpr StereoCodes kStereoCodes[] = {
    {kStereoNone, 0, 0},
    {kStereoUp, 1, 1},
    {kStereoDown, 6, 3},
};

// The `to` field of the row whose `from` field holds the value; Error with the message of
// the value when no row does.
template <class Error, class MakeMessage>
int look_up(int value, int StereoCodes::*from, int StereoCodes::*to, MakeMessage make_message) {
    // A linear scan over the three rows; the pointers to members pick which column is matched and
    // which is returned.
    for (const StereoCodes& codes : kStereoCodes) {
        if (codes.*from == value) {
            return codes.*to;
        }
    }
    // The message is built only here, so a successful lookup never formats a string.
    throw Error(make_message(value));
}

std::string unsupported_stereo(const char* version) {
    return std::string(
               "Internal bug: This MDL writer implementation does not support the stereo "
               "bond value received (trying to produce ") +
           version + " stereo bond code).";
}

}  // namespace

// Code 4 counts as "either" only on a single bond and reads as no wedge; code 3 counts only on a
// double bond. Any other pair, such as 4 on a double bond or 3 on a single bond, is looked up in
// the v2000 column, where neither is listed, so it throws.
BondStereo stereo_from_v2000(int code, int order) {
    constexpr int kSingleEither = 4;
    if (code == kSingleEither && order == 1) {
        return {};
    }
    if (code == kV2000DoubleEither && order == 2) {
        return {kStereoNone, true};
    }
    return {look_up<MdlReaderError>(code, &StereoCodes::v2000, &StereoCodes::stereo, [](int) {
        return "Bond stereo flag out of range. Only 0 (NONE), 1 (UP), 4 (EITHER) or 6 (DOWN) on "
               "a single bond, and 0 or 3 (CIS OR TRANS) on a double bond, are supported.";
    })};
}

// V3000 code 2 means "either" on both single and double bonds; on a triple bond it reaches the
// table, finds no row and throws.
BondStereo stereo_from_v3000(int code, int order) {
    if (code == kV3000Either && (order == 1 || order == 2)) {
        return {kStereoNone, order == 2};
    }
    return {look_up<MdlReaderError>(code, &StereoCodes::v3000, &StereoCodes::stereo, [](int value) {
        return "Unsupported V3000 stereo code (" + std::to_string(value) + ").";
    })};
}

// unknown_geometry is not an input, so the writer gets only 0, 1 or 6 from the table.
int v2000_stereo_code(int stereo) {
    return look_up<MdlWriterError>(stereo, &StereoCodes::stereo, &StereoCodes::v2000,
                                   [](int) { return unsupported_stereo("V2000"); });
}

int v3000_stereo_code(int stereo) {
    return look_up<MdlWriterError>(stereo, &StereoCodes::stereo, &StereoCodes::v3000,
                                   [](int) { return unsupported_stereo("V3000"); });
}

}  // namespace quorvane::mdl
