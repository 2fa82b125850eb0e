/*
 * Each function renders a protein in one sequence format as a string. FASTA, UniProt and GPMAW are
 * written through each writer's instance() into a string stream, and HELM is the text that
 * helm_string returns.
 */
#include "core/api/format_functions.h"

#include <sstream>

#include "core/formats/fasta/fasta_writer.h"
#include "core/formats/gpmaw/gpmaw_writer.h"
#include "core/formats/helm/helm_writer.h"
#include "core/formats/uniprot/uniprot_writer.h"

namespace quorvane {

std::string fasta_text(const Protein& protein) {
    std::ostringstream out;
    FastaWriter::instance().write(out, protein);
    return out.str();
}

std::string uniprot_text(const Protein& protein) {
    std::ostringstream out;
    UniprotWriter::instance().write(protein, out);
    return out.str();
}

std::string gpmaw_text(const Protein& protein) {
    std::ostringstream out;
    GpmawWriter::instance().write(protein, out);
    return out.str();
}

std::string helm_text(const Protein& protein) {
    return helm_string(protein);
}

}  // namespace quorvane
