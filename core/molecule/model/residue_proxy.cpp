#include "core/molecule/model/residue_proxy.h"

#include <algorithm>
#include <vector>

#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/errors.h"
#include "core/molecule/model/molecule.h"

namespace quorvane {
namespace {

const std::string kShortMaxLength = "Proxy atom chain max. length must be >= 2";

bool is_residue_atom(const Atom* atom) {
    return is_residue_pseudo_atom(atom->element);
}

// The sulfur or selenium the builder hangs on a cysteine (or selenocysteine)
// pseudo-atom, when nothing else is bound to it.
Atom* lone_chalcogen(const Atom* cysteine) {
    for (const Bond* bond : cysteine->bonds) {
        Atom* neighbour = bond->other_atom(cysteine);
        if (neighbour->element == kSulfur || neighbour->element == kSelenium) {
            return neighbour->bonds.size() == 1 ? neighbour : nullptr;
        }
    }
    return nullptr;
}

bool are_bonded(const Atom* a, const Atom* b) {
    return std::any_of(a->bonds.begin(), a->bonds.end(),
                       [a, b](const Bond* bond) { return bond->other_atom(a) == b; });
}

// Chain atoms have exactly two bonds; chains are walked through those two.
class ChainWalker {
  public:
    ChainWalker(const Molecule& molecule, int proxy_element) {
        marked_.reserve(molecule.atoms.size());
        for (const Atom* atom : molecule.atoms) {
            marked_.push_back(atom->element == proxy_element && atom->bonds.size() == 2);
        }
    }

    bool is_marked(const Atom* atom) const { return marked_[index_of(atom)]; }

    // The last marked atom before an unmarked neighbour, walking away from the start
    // across its first bond; the start itself when the chain closes a ring.
    Atom* chain_end(Atom* start) const {
        const Atom* previous = nullptr;
        Atom* current = start;
        for (;;) {
            Atom* next = current->bonds[0]->other_atom(current);
            if (next == previous) {
                next = current->bonds[1]->other_atom(current);
            }
            if (!is_marked(next)) {
                return current;
            }
            if (next == start) {
                return start;
            }
            previous = current;
            current = next;
        }
    }

    // The chain from one end, its atoms unmarked as they are taken.
    std::vector<Atom*> take_chain(Atom* end) {
        std::vector<Atom*> chain;
        for (Atom* current = end; current != nullptr;) {
            chain.push_back(current);
            marked_[index_of(current)] = false;
            Atom* first = current->bonds[0]->other_atom(current);
            Atom* second = current->bonds[1]->other_atom(current);
            current = is_marked(first) ? first : is_marked(second) ? second : nullptr;
        }
        return chain;
    }

  private:
    static std::size_t index_of(const Atom* atom) { return static_cast<std::size_t>(atom->index); }

    std::vector<bool> marked_;
};

// Keeps the first ceil(M/2) and the last floor(M/2) atoms of a chain longer than
// M, bonds the two kept parts together and notes the middle for removal.
void shorten_chain(Molecule& molecule, const std::vector<Atom*>& chain, std::size_t max_length,
                   std::vector<Atom*>& doomed) {
    if (chain.size() <= max_length) {
        return;
    }
    std::size_t front = (max_length + 1) / 2;
    std::size_t back = max_length / 2;
    Atom* last_front = chain[front - 1];
    Atom* first_back = chain[chain.size() - back];
    // In a ring the two kept parts may already be bonded across the ring closure.
    if (!are_bonded(last_front, first_back)) {
        molecule.add_bond(last_front, first_back, 1, kStereoNone);
    }
    doomed.insert(doomed.end(), chain.begin() + static_cast<std::ptrdiff_t>(front),
                  chain.end() - static_cast<std::ptrdiff_t>(back));
}

}  // namespace

void apply_residue_proxy_atom(Molecule& molecule, int proxy_element) {
    std::vector<Atom*> doomed;
    for (Atom* atom : molecule.atoms) {
        if (!is_residue_atom(atom)) {
            continue;
        }
        if (atom->element == kCysteinePseudoAtom) {
            if (Atom* chalcogen = lone_chalcogen(atom)) {
                doomed.push_back(chalcogen);
            }
        }
        atom->element = proxy_element;
    }
    for (Atom* atom : doomed) {
        molecule.remove_atom(atom);
    }
}

void shorten_proxy_atom_chains(Molecule& molecule, int proxy_element, int max_length) {
    throw_unless<MoleculeError>(max_length >= 2, kShortMaxLength);
    ChainWalker walker(molecule, proxy_element);
    std::vector<Atom*> doomed;
    // Bonds added while shortening come after the two chain bonds of each atom, and
    // atoms are removed only at the end, so indices and bond order hold throughout.
    const std::size_t atom_count = molecule.atoms.size();
    for (std::size_t i = 0; i < atom_count; ++i) {
        Atom* start = molecule.atoms[i];
        if (walker.is_marked(start)) {
            std::vector<Atom*> chain = walker.take_chain(walker.chain_end(start));
            shorten_chain(molecule, chain, static_cast<std::size_t>(max_length), doomed);
        }
    }
    for (Atom* atom : doomed) {
        molecule.remove_atom(atom);
    }
}

}  // namespace quorvane
