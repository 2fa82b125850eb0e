#include "core/structure/builder/summed_formula.h"

#include <array>
#include <cstddef>
#include <exception>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/molecule/formula/formula_count_checks.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_structures.h"

namespace quorvane {
namespace {

// How often each part occurs, to be weighed once per kind.
struct PartCounts {
    std::array<int, kResidueCount> residues{};
    std::map<const Modification*, int> modifications;
    int n_terminals = 0;
    int c_terminals = 0;
    int bridged_chalcogens = 0;
};

// A formula's non-zero element counts and its charge, for sums that touch only those.
struct SparseFormula {
    std::vector<std::pair<std::size_t, int>> counts;  // element number - 1, count
    int charge = 0;

    explicit SparseFormula(const Formula& formula) : charge(formula.charge) {
        for (std::size_t i = 0; i < formula.counts.size(); ++i) {
            if (formula.counts[i] != 0) {
                counts.emplace_back(i, formula.counts[i]);
            }
        }
    }
};

// The standard residues as the builder places them, whole or as a pseudo-atom (whose
// chalcogen it draws beside it): joined through their two attachment points. Built from
// molfiles without isotopes, so their counts say everything.
const std::vector<SparseFormula>& placed_residue_formulas() {
    static const std::vector<SparseFormula> formulas = [] {
        std::vector<SparseFormula> built;
        for (int n = 1; n <= kResidueCount; ++n) {
            const Formula formula(residue_structure(n, false));
            if (!formula.isotope_counts.empty()) {
                throw std::logic_error("Internal bug: a residue structure carries isotopes.");
            }
            built.emplace_back(formula);
        }
        return built;
    }();
    return formulas;
}

// The builder joins a residue modification through its first and last attachment point, so
// only a structure with exactly two, on two atoms, is joined where its formula says. Both on one
// atom, no chain is built through it and its structure's formula counts no join where that atom
// cannot give up two hydrogens: the build refuses it, naming the record.
bool joins_as_counted(const ResidueModification& modification) {
    const Molecule* structure = modification.structure.get();
    if (structure == nullptr || structure->atoms.empty() || structure->bonds.empty()) {
        return false;
    }
    const auto& points = structure->attachment_points;
    return points.size() == 2 && points[0] != nullptr && points[1] != nullptr &&
           points[0] != points[1];
}

// A terminal group replaces its R atom by the chain's end atom and drops its attachment
// points: its formula counts the same when the R atom is a plain R atom on one single bond
// (it adds no charge then, and the end atom takes one bond in place of its attachment point)
// and there are no attachment points nor repeating groups.
bool joins_as_counted(const TerminalModification& modification) {
    const Molecule* structure = modification.structure.get();
    if (structure == nullptr || structure->atoms.empty() || structure->rgroup_atoms.size() != 1 ||
        !structure->repeating_groups.empty()) {
        return false;
    }
    for (const Atom* point : structure->attachment_points) {
        if (point != nullptr) {
            return false;
        }
    }
    const Atom* rgroup = structure->rgroup_atoms.front();
    return rgroup->is_r_atom() && rgroup->charge == 0 && rgroup->bonds.size() == 1 &&
           rgroup->bonds.front()->order == 1;
}

template <class Record>
bool count_modification(const Record& modification, PartCounts& counts) {
    if (!modification.is_default_translator() || !joins_as_counted(modification)) {
        return false;
    }
    ++counts.modifications[&modification];
    return true;
}

bool count_terminal(const ChainTerminal& terminal, int& plain_count, PartCounts& counts) {
    if (const TerminalModificationPtr& modification = terminal.modification()) {
        return count_modification(*modification, counts);
    }
    ++plain_count;
    return true;
}

bool count_chain(const Chain& chain, PartCounts& counts) {
    if (chain.residues().empty()) {
        return false;
    }
    for (const auto& residue : chain.residues()) {
        if (const ResidueModificationPtr& modification = residue->modification()) {
            if (!count_modification(*modification, counts)) {
                return false;
            }
        } else {
            ++counts.residues[static_cast<std::size_t>(residue->residue_number() - 1)];
        }
    }
    // A cyclic chain closes its ends with one bond and places no terminal group.
    return chain.cyclic() ||
           (count_terminal(*chain.terminal(ChainTerminal::kN), counts.n_terminals, counts) &&
            count_terminal(*chain.terminal(ChainTerminal::kC), counts.c_terminals, counts));
}

std::optional<PartCounts> count_parts(const Protein& protein) {
    if (protein.chains().empty() || !protein.lactam_cycles().empty()) {
        return std::nullopt;
    }
    PartCounts counts;
    for (const auto& chain : protein.chains()) {
        if (!count_chain(*chain, counts)) {
            return std::nullopt;
        }
    }
    // A plain cysteine's or selenocysteine's chalcogen gives up its hydrogen to the bridge;
    // a modification's bridge site is the builder's choice.
    for (const auto& bridge : protein.disulfide_bridges()) {
        if (bridge->from()->modification() || bridge->to()->modification()) {
            return std::nullopt;
        }
        counts.bridged_chalcogens += 2;
    }
    return counts;
}

// The plain ends: a hydrogen on the amino group, a hydroxyl on the carboxyl group.
const SparseFormula& end_hydrogen() {
    static const SparseFormula hydrogen(Formula("H"));
    return hydrogen;
}

const SparseFormula& end_hydroxyl() {
    static const SparseFormula hydroxyl(Formula("O H"));
    return hydroxyl;
}

// The element slots that any standard residue or plain end holds, ascending.
const std::vector<std::size_t>& standard_part_elements() {
    static const std::vector<std::size_t> elements = [] {
        std::set<std::size_t> held;
        for (const SparseFormula* part : {&end_hydrogen(), &end_hydroxyl()}) {
            for (const auto& [element, count] : part->counts) {
                held.insert(element);
            }
        }
        for (const SparseFormula& residue : placed_residue_formulas()) {
            for (const auto& [element, count] : residue.counts) {
                held.insert(element);
            }
        }
        return std::vector<std::size_t>(held.begin(), held.end());
    }();
    return elements;
}

// The standard residues and the plain ends summed element by element in 64 bits, each part's
// non-zero counts only, and fitted once: a plain chain touches no other element slot.
Formula standard_parts_sum(const PartCounts& counts) {
    const std::vector<SparseFormula>& residues = placed_residue_formulas();
    const std::vector<std::size_t>& elements = standard_part_elements();
    Formula formula;
    std::vector<long long> sums(formula.counts.size(), 0);
    long long charge = 0;
    const auto add = [&sums, &charge](const SparseFormula& part, long long times) {
        if (times == 0) {
            return;
        }
        for (const auto& [element, count] : part.counts) {
            sums[element] += times * count;
        }
        charge += times * part.charge;
    };
    for (std::size_t r = 0; r < residues.size(); ++r) {
        add(residues[r], counts.residues[r]);
    }
    add(end_hydrogen(), static_cast<long long>(counts.n_terminals) - counts.bridged_chalcogens);
    add(end_hydroxyl(), counts.c_terminals);
    for (const std::size_t i : elements) {
        if (sums[i] != 0) {
            formula.counts[i] =
                fit_count(sums[i], *formula.periodic_table, static_cast<int>(i) + 1);
        }
    }
    formula.charge = fit_charge(charge);
    return formula;
}

Formula weigh_parts(const PartCounts& counts) {
    Formula formula = standard_parts_sum(counts);
    for (const auto& [modification, count] : counts.modifications) {
        formula.add_times(Formula(*modification->structure), count);
    }
    return formula;
}

}  // namespace

Formula plain_chain_formula(const std::array<int, kResidueCount>& residue_counts) {
    PartCounts counts;
    counts.residues = residue_counts;
    counts.n_terminals = 1;
    counts.c_terminals = 1;
    return weigh_parts(counts);
}

std::optional<Formula> summed_formula(const Protein& protein) {
    const std::optional<PartCounts> counts = count_parts(protein);
    if (!counts) {
        return std::nullopt;
    }
    try {
        return weigh_parts(*counts);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace quorvane
