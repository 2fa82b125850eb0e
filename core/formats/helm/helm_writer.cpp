/*
 * Writes a protein as a single line of HELM text. check_writable examines every chain before
 * anything is output, so a refused protein leaves the stream untouched. Each chain then becomes a
 * "PEPTIDE<n>{...}" polymer, with '|' between polymers. While the polymers are written, a
 * connection for each cyclic chain is collected into a buffer; after the '$', bridge connections
 * are added to the same buffer, and the buffer is printed followed by "$$$". helm_string returns
 * the same output as a string.
 */
#include "core/formats/helm/helm_writer.h"

#include <cstddef>
#include <sstream>

#include "core/protein/errors.h"
#include "core/protein/model/protein.h"
#include "core/protein/residues/residue_definitions.h"

namespace quorvane {
namespace {

const std::string kPolymer = "PEPTIDE";

// Ids are numbered from 1 by chain index, so chain index 0 is "PEPTIDE1".
std::string polymer_id(const Chain& chain) {
    return kPolymer + std::to_string(chain.index() + 1);
}

void check_writable(const Protein& protein) {
    for (const auto& chain : protein.chains()) {
        if (chain->residues().empty()) {
            throw ProteinError(std::string("Cannot write HELM: chain ") + chain->locant() +
                               " has no residues, and a HELM polymer needs at least one.");
        }
        for (const auto& residue : chain->residues()) {
            // check_residue_number refuses a residue number outside the residue table.
            check_residue_number(residue->residue_number());
        }
    }
}

}  // namespace

void write_helm(const Protein& protein, std::ostream& out) {
    check_writable(protein);
    // A protein without chains writes nothing, not even "$$$$".
    if (protein.chains().empty()) {
        return;
    }
    std::string connections;
    // The '|' goes only between connections, never before the first one.
    auto add_connection = [&connections](const std::string& connection) {
        if (!connections.empty()) {
            connections += '|';
        }
        connections += connection;
    };
    for (const auto& chain : protein.chains()) {
        if (chain->index() > 0) {
            out << '|';
        }
        out << polymer_id(*chain) << '{';
        for (const auto& residue : chain->residues()) {
            if (residue->index() > 0) {
                out << '.';
            }
            out << residue->letter();
        }
        out << '}';
        if (chain->cyclic()) {
            const std::string id = polymer_id(*chain);
            // A cyclic chain of 10 residues yields "PEPTIDE1,PEPTIDE1,10:R2-1:R1", its last
            // residue joined to its first.
            add_connection(id + "," + id + "," + std::to_string(chain->residues().size()) +
                           ":R2-1:R1");
        }
    }
    out << '$';
    for (const auto& bridge : protein.disulfide_bridges()) {
        // Residue positions are 1-based indexes within each chain; bridges follow all cyclic-chain
        // connections.
        add_connection(polymer_id(*bridge->from()->chain()) + "," +
                       polymer_id(*bridge->to()->chain()) + "," +
                       std::to_string(bridge->from()->index() + 1) + ":R3-" +
                       std::to_string(bridge->to()->index() + 1) + ":R3");
    }
    out << connections << "$$$";
}

std::string helm_string(const Protein& protein) {
    std::ostringstream out;
    write_helm(protein, out);
    return out.str();
}

}  // namespace quorvane
