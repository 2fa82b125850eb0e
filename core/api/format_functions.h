#pragma once
// The unary protein functions that write a protein in a sequence file format.

#include <string>

namespace quorvane {

class Protein;

std::string fasta_text(const Protein& protein);
std::string uniprot_text(const Protein& protein);
std::string gpmaw_text(const Protein& protein);
std::string helm_text(const Protein& protein);

}  // namespace quorvane
