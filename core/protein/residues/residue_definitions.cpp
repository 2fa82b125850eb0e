/*
 * Holds the table of the 23 built-in residues and the two lookups by 1-based residue number. Each
 * row carries the one-letter code, three-letter code, lower-case name, in-chain average mass and
 * the L and D structure keys. Both lookups first pass the number through check_residue_number,
 * which uses check_range to raise ResidueTableError. Only then do they index row n - 1, so no
 * out-of-range read can happen.
 */
#include "core/protein/residues/residue_definitions.h"

#include <cstddef>

#include "core/protein/errors.h"

namespace quorvane {

// Rows follow residue_alphabet order, so row n - 1 holds residue number n, and the letter fields
// repeat the alphabet one by one. constinit makes the array constant-initialised. Gly and Xaa give
// the same key twice, which has_d_form reads as having no separate D form.
constinit const std::array<ResidueDefinition, kResidueCount> residue_definitions = {{
    {'A', "Ala", "alanine", 71.0788, "XTJDYLAFAZUDKX-LRZRXKBQSA-N", "XTJDYLAFAZUDKX-HKUZDYHLSA-N"},
    {'R', "Arg", "arginine", 156.1875, "YMISCKOPRLAEFA-WFDJVYFRSA-N",
     "YMISCKOPRLAEFA-ABQPSDOFSA-N"},
    {'N', "Asn", "asparagine", 114.1038, "BPQWJIPCMJSLCF-CBHFWTEQSA-N",
     "BPQWJIPCMJSLCF-QDFIXFPLSA-N"},
    {'D', "Asp", "aspartic acid", 115.0886, "KGICFCCYUUFWJW-CBHFWTEQSA-N",
     "KGICFCCYUUFWJW-QDFIXFPLSA-N"},
    {'C', "Cys", "cysteine", 103.1388, "UXTWWLLJGWBHMK-LRZRXKBQSA-N",
     "UXTWWLLJGWBHMK-HKUZDYHLSA-N"},
    {'E', "Glu", "glutamic acid", 129.1155, "IUVLBICABWTUKX-QKRQFDLHSA-N",
     "IUVLBICABWTUKX-ROFZOZHXSA-N"},
    {'Q', "Gln", "glutamine", 128.1307, "SPVOZCKCKJPAAN-QKRQFDLHSA-N",
     "SPVOZCKCKJPAAN-ROFZOZHXSA-N"},
    {'G', "Gly", "glycine", 57.0519, "NLJZXIZBOXPRHV-XTXAJRGSSA-N", "NLJZXIZBOXPRHV-XTXAJRGSSA-N"},
    {'H', "His", "histidine", 137.1411, "SHVAFTJYKWQLMO-LJEWMOEDSA-N",
     "SHVAFTJYKWQLMO-JDWKLASOSA-N"},
    {'I', "Ile", "isoleucine", 113.1594, "DQCPZNSBRSCTTL-PNLIBZRZSA-N",
     "DQCPZNSBRSCTTL-JHUGSWJASA-N"},
    {'L', "Leu", "leucine", 113.1594, "URPOREGLCNKDBK-LJEWMOEDSA-N", "URPOREGLCNKDBK-JDWKLASOSA-N"},
    {'K', "Lys", "lysine", 128.1741, "CMPGYBGDPGSJAC-LJEWMOEDSA-N", "CMPGYBGDPGSJAC-JDWKLASOSA-N"},
    {'M', "Met", "methionine", 131.1926, "RTQYFBZIBSJOMC-MJZAICJJSA-N",
     "RTQYFBZIBSJOMC-XIJZACECSA-N"},
    {'F', "Phe", "phenylalanine", 147.1766, "PLPWYJGKBMIZEL-PQVAGVIISA-N",
     "PLPWYJGKBMIZEL-WDTOPQQESA-N"},
    {'P', "Pro", "proline", 97.1167, "FLFWUNOESREGRD-MJZAICJJSA-N", "FLFWUNOESREGRD-XIJZACECSA-N"},
    {'S', "Ser", "serine", 87.0782, "NNCPSRXUALNZJX-LRZRXKBQSA-N", "NNCPSRXUALNZJX-HKUZDYHLSA-N"},
    {'T', "Thr", "threonine", 101.1051, "RWMAURDWSFNOEE-DAYOXEMGSA-N",
     "RWMAURDWSFNOEE-BGKSHHIPSA-N"},
    {'W', "Trp", "tryptophan", 186.2132, "SCCWVFSJKUGBGV-TXNKEBNNSA-N",
     "SCCWVFSJKUGBGV-OPICTDLASA-N"},
    {'Y', "Tyr", "tyrosine", 163.176, "MZPSKZUGAXBSRC-PQVAGVIISA-N", "MZPSKZUGAXBSRC-WDTOPQQESA-N"},
    {'V', "Val", "valine", 99.1326, "LCUJYBRCRYTEKD-MJZAICJJSA-N", "LCUJYBRCRYTEKD-XIJZACECSA-N"},
    {'U', "Sec", "selenocysteine", 150.0388, "NRETVZWVHXQTLM-LRZRXKBQSA-N",
     "NRETVZWVHXQTLM-HKUZDYHLSA-N"},
    {'O', "Pyl", "pyrrolysine", 237.3018, "YRCUWBVGDMARAD-KSIGCAOXSA-N",
     "YRCUWBVGDMARAD-HRRCKJMRSA-N"},
    {'X', "Xaa", "unknown", 43.025, "NMZGXMLQQJPHRZ-VIIZSWSLSA-N", "NMZGXMLQQJPHRZ-VIIZSWSLSA-N"},
}};

// The range runs from 1 to kResidueCount inclusive, so 0 and 24 are refused.
void check_residue_number(int n) {
    check_range<ResidueTableError>(n, 1, kResidueCount, "Residue number");
}

// Returns a reference into the static table, valid for the whole program; residue 1 is row 0,
// alanine.
const ResidueDefinition& residue_definition(int n) {
    check_residue_number(n);
    return residue_definitions[static_cast<std::size_t>(n - 1)];
}

// Reads residue_alphabet rather than the row's letter field; the two agree because the rows follow
// the alphabet.
std::string residue_letter(int n) {
    check_residue_number(n);
    return std::string(1, residue_alphabet[static_cast<std::size_t>(n - 1)]);
}

}  // namespace quorvane
