/*
 * Derives plain outputs from a Protein: a run-together sequence, a dot-joined sequence string with
 * cyclic chains in parentheses, an average mass, modification site lines, and a tab-separated
 * residue listing. Residue data comes from residue_definition by residue number. Leading and
 * trailing sequences are plain letters, looked up through letter2residue_number. Only the residue
 * listing writes to the protein, through the markup codes that CrosslinkLabels assigns, which is
 * why it takes a non-const Protein.
 */
#include "core/protein/texts/protein_texts.h"

#include <sstream>

#include "core/base/text_utils.h"
#include "core/protein/model/protein.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_table.h"
#include "core/protein/texts/crosslink_labels.h"

namespace quorvane {
namespace {

// Added once per protein in sequence_mass, whatever the number of chains.
constexpr double kWaterMass = 18.01524;

// Six columns, so every row must write five tabs.
const char* const kListingHeader =
    "ChainLocant\tPosition\tTransform\tResidueCode\tModificationName\tCrosslink\n";

// An empty string gives 0; a letter outside the alphabet throws ResidueTableError from the
// look-up.
double unexpressed_mass(const std::string& letters) {
    double mass = 0;
    for (const char letter : letters) {
        mass += residue_definition(letter2residue_number(letter)).average_mass;
    }
    return mass;
}

// The columns are locant, N or C, empty Transform and ResidueCode, modification, then crosslink.
// For a cyclic chain "cyclo" follows any label without a separator, as in "A\tN\t\t\t\tcyclo".
void write_terminal_row(const Chain& chain, int terminal_index, std::ostream& out) {
    const ChainTerminal& terminal = *chain.terminal(terminal_index);
    out << chain.locant() << '\t' << (terminal_index == ChainTerminal::kN ? 'N' : 'C') << "\t\t\t";
    if (terminal.modification()) {
        out << terminal.modification()->name;
    }
    out << '\t';
    if (terminal.markup != 0) {
        out << crosslink_label(terminal.markup);
    }
    if (chain.cyclic()) {
        out << "cyclo";
    }
    out << '\n';
}

}  // namespace

// Unlike sequence_string, it adds no separators and includes the leading and trailing sequences.
std::string full_sequence(const Protein& protein) {
    std::string text;
    for (const auto& chain : protein.chains()) {
        text += chain->leading_sequence;
        for (const auto& residue : chain->residues()) {
            text += residue->letter();
        }
        text += chain->trailing_sequence;
    }
    return text;
}

std::string sequence_string(const Protein& protein) {
    std::string text;
    std::size_t length = 0;
    for (const auto& chain : protein.chains()) {
        // Plus 3 per chain for the '.', '(' and ')' it may add; this is only a capacity hint for
        // reserve.
        length += chain->residues().size() + 3;
    }
    text.reserve(length);
    for (const auto& chain : protein.chains()) {
        // A dot goes before every chain whose index is not 0.
        if (chain->index() > 0) {
            text += '.';
        }
        if (chain->cyclic()) {
            text += '(';
        }
        for (const auto& residue : chain->residues()) {
            text += residue->letter();
        }
        if (chain->cyclic()) {
            text += ')';
        }
    }
    return text;
}

double sequence_mass(const Protein& protein) {
    double mass = 0;
    for (const auto& chain : protein.chains()) {
        mass += unexpressed_mass(chain->leading_sequence);
        for (const auto& residue : chain->residues()) {
            // Counts by residue number only, so modifications and D forms add nothing: one glycine
            // gives 57.0519 + 18.01524.
            mass += residue_definition(residue->residue_number()).average_mass;
        }
        mass += unexpressed_mass(chain->trailing_sequence);
    }
    return mass + kWaterMass;
}

void modification_sites(const Protein& protein, std::ostream& out) {
    for (const auto& chain : protein.chains()) {
        const char locant = chain->locant();
        if (const auto& modification = chain->terminal(ChainTerminal::kN)->modification()) {
            out << locant << "N\t" << modification->name << '\n';
        }
        for (const auto& residue : chain->residues()) {
            if (!residue->modification() && !residue->dform()) {
                continue;
            }
            // Positions are written 1-based.
            out << locant << residue->index() + 1 << '\t';
            if (residue->dform()) {
                // "{d}" goes directly before any modification name, as in "A4\t{d}AcK".
                out << "{d}";
            }
            if (residue->modification()) {
                out << residue->modification()->name;
            }
            out << '\n';
        }
        if (const auto& modification = chain->terminal(ChainTerminal::kC)->modification()) {
            out << locant << "C\t" << modification->name << '\n';
        }
    }
}

std::string residue_listing(Protein& protein) {
    // Constructing the labels writes the codes into markup; write_terminal_row reads terminal
    // markup, so this must happen before any row is written.
    const CrosslinkLabels labels(protein);
    std::ostringstream out;
    out << kListingHeader;
    for (const auto& chain : protein.chains()) {
        write_terminal_row(*chain, ChainTerminal::kN, out);
        for (const auto& residue : chain->residues()) {
            out << chain->locant() << '\t' << residue->index() + 1 << '\t'
                << (residue->dform() ? "d" : "") << '\t'
                << residue_definition(residue->residue_number()).three_letter_code << '\t';
            if (residue->modification()) {
                out << residue->modification()->name;
            }
            out << '\t';
            // A side chain in a bridge and a cycle shows both, as the HVK text does.
            const int bridge = labels.bridge_number(*residue);
            const int cycle = CrosslinkLabels::cycle_code(*residue);
            // The bridge number comes from labels even when a cycle code overwrote the markup,
            // which gives labels such as "1,thio1".
            if (bridge != 0) {
                out << crosslink_label(bridge);
            }
            if (bridge != 0 && cycle != 0) {
                out << ',';
            }
            if (cycle != 0) {
                out << crosslink_label(cycle);
            }
            out << '\n';
        }
        write_terminal_row(*chain, ChainTerminal::kC, out);
    }
    return out.str();
}

}  // namespace quorvane
