#pragma once
// The unary protein functions, codes 1000 to 1025: one protein argument in, one text out.
//   1000 format read          1009 FASTA text       1018 canonical HVK
//   1001 id                   1010 UniProt text     1019 its MD5
//   1002 name                 1011 GPMAW text       1020 fingerprint (529 bits)
//   1003 full sequence        1012 HELM text        1021 InChI
//   1004 modification sites   1013 molfile          1022 InChIKey
//   1005 inline definitions   1014 sequence render info   1023 protein key
//   1006 sequence             1015 molecule render info   1024 its MD5
//   1007 sum formula          1016 normalised sequence    1025 residue listing
//   1008 HVK text             1017 its MD5

#include <string>

#include "core/api/vantrel_desktop.h"

namespace quorvane {

class Protein;
struct ProteinInput;

inline constexpr int kFirstUnaryCode = VNTLDSK_FORMAT_READ;
inline constexpr int kLastUnaryCode = VNTLDSK_RESIDUE_LISTING;

// Checks the code, maps a molfile argument onto its protein where the function needs a
// protein, runs the function with its options (null: every default) and assigns its text to
// `result` at the end. Codes 1008, 1010 and 1011 change the protein's inline modifications as
// their options ask; 1018 and 1019 put the protein into canonical order.
void run_unary_protein_func(ProteinInput& input, int code, const char* options,
                            std::string& result);

// Whether the function of the code takes a molfile argument's structure as it stands.
bool uses_structure_itself(int code);

// The "inline-mods" option: applies "include-all", "remove-unused" or "resolve-to-known" to the
// protein; false for another value.
bool apply_inline_mods_option(Protein& protein, const std::string& value);

}  // namespace quorvane
