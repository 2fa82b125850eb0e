/*
 * Builds and stores crosslink modifications that join two residues. Each has a structure with four
 * filled attachment points and two InChIKeys: one of the structure as given, and one with points 1
 * and 2 exchanged with points 3 and 4. A lookup by key therefore finds the crosslink whichever
 * residue comes first. register_xlink_modification validates a crosslink, sets its keys, then
 * indexes it by name and by both keys in a registry. There are two registries, each a
 * function-local static. side_chain_xlinks is filled once, as a whole, with a lactam for every
 * pairing of an amino-side and an acid-side residue. mapped_xlinks is emptied by
 * reset_xlink_modifications.
 */
#include "core/protein/crosslinks/binary_xlinks.h"

#include <stdexcept>
#include <utility>

#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/inchi/inchi.h"
#include "core/molecule/model/molecule.h"
#include "core/molecule/sites/reactive_sites.h"
#include "core/protein/errors.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_structures.h"
#include "core/protein/residues/residue_table.h"

namespace quorvane::temp_mod_xlator {
namespace {

constexpr int kOxygen = 8;

// Exactly four slots, each holding an atom; an empty slot fails just like a missing one.
bool has_four_attachment_points(const Molecule& structure) {
    if (structure.attachment_points.size() != 4) {
        return false;
    }
    for (const Atom* atom : structure.attachment_points) {
        if (atom == nullptr) {
            return false;
        }
    }
    return true;
}

// Index of the last atom, used as the inclusive end of a site search; -1 for a molecule with no
// atoms.
int last_atom(const Molecule& molecule) {
    return static_cast<int>(molecule.atoms.size()) - 1;
}

// A working copy of a residue's built-in L structure.
std::unique_ptr<Molecule> residue_copy(const std::string& code) {
    // Appending the residue's structure at offset 0,0 gives a molecule of our own that the lactam
    // builder can copy from and index into.
    auto molecule = std::make_unique<Molecule>("", default_periodic_table());
    Bounds bounds;
    molecule->append_molecule(residue_structure(symbol2residue_number(code), false), 0, 0, bounds);
    return molecule;
}

// The lactam of amino-side residue A and acid-side residue B: A's amino site bonded to B's
// acid carbon, which loses its hydroxyl; A drawn 10 to the left of B.
std::shared_ptr<Molecule> side_chain_lactam(const std::string& amino_code,
                                            const std::string& acid_code) {
    const auto amino = residue_copy(amino_code);
    // Both searches cover every atom of the copy. The amino search is given the atom of slot 0 and
    // the acid search the atom of slot 1.
    const Atom* amino_site =
        find_amino_site(*amino, 0, last_atom(*amino), amino->attachment_points.at(0));
    const auto acid = residue_copy(acid_code);
    const Atom* acid_site =
        find_acid_site(*acid, 0, last_atom(*acid), acid->attachment_points.at(1));
    if (amino_site == nullptr || acid_site == nullptr) {
        throw std::runtime_error("Internal bug: no reactive site for the side-chain lactam " +
                                 amino_code + "-" + acid_code + ".");
    }
    auto lactam = std::make_shared<Molecule>("", default_periodic_table());
    Bounds bounds;
    lactam->append_molecule(*amino, 0, 0, bounds);
    // Only the amino copy is shifted, because the acid copy is appended after this loop.
    for (Atom* atom : lactam->atoms) {
        atom->x -= 10;
    }
    // The acid copy's atoms follow the amino copy's, so atom i of the acid copy is atom offset + i
    // here; with a 10-atom amino copy, acid atom 3 is atom 13.
    const int offset = static_cast<int>(lactam->atoms.size());
    lactam->append_molecule(*acid, 0, 0, bounds);
    // Both atoms are looked up before the removal below, while the indexes still match the two
    // copies.
    Atom* nitrogen = lactam->atoms[static_cast<std::size_t>(amino_site->index)];
    Atom* carbon = lactam->atoms[static_cast<std::size_t>(offset + acid_site->index)];
    for (const Bond* bond : carbon->bonds) {
        Atom* neighbour = bond->other_atom(carbon);
        // Removes only the first single-bonded oxygen, and the loop stops right after, so carbon's
        // bonds are not walked once the molecule has changed. With no such oxygen, nothing is
        // removed and the bond is still added.
        if (bond->order == 1 && neighbour->element == kOxygen) {
            lactam->remove_atom(neighbour);
            break;
        }
    }
    lactam->add_bond(nitrogen, carbon, 1, 0);
    return lactam;
}

}  // namespace

// Every amino-side residue pairs with every acid-side one: 7 × 2 = 14 lactams, named like
// "Arg-Asp".
const std::vector<std::string> amino_side_residues = {"Arg", "Asn", "Gln", "His",
                                                      "Lys", "Trp", "Pyl"};
const std::vector<std::string> acid_side_residues = {"Asp", "Glu"};

// Keeps the two residue numbers; the keys stay unset until compute_xlink_keys runs or
// register_xlink_modification sets them.
BinaryXlinkModification::BinaryXlinkModification(std::string name, int first_residue_number,
                                                 int second_residue_number,
                                                 std::shared_ptr<const Molecule> structure)
    : Modification(nullptr, std::move(name), std::move(structure), ""),
      first_residue_number(first_residue_number),
      second_residue_number(second_residue_number) {}

void BinaryXlinkModification::compute_xlink_keys() {
    std::string key = inchi_key(*structure);
    Molecule swapped("", default_periodic_table());
    Bounds bounds;
    swapped.append_molecule(*structure, 0, 0, bounds);
    // The copy's atoms have the indexes of the original's.
    auto copy_of = [&](int point) {
        return swapped.atoms[static_cast<std::size_t>(
            structure->attachment_points.at(static_cast<std::size_t>(point - 1))->index)];
    };
    // The copy's point 1 gets the original's point 3 atom, 2 gets 4, 3 gets 1 and 4 gets 2, which
    // is the same crosslink read from the other residue.
    Atom* const exchanged[] = {copy_of(3), copy_of(4), copy_of(1), copy_of(2)};
    for (int point = 1; point <= 4; ++point) {
        swapped.set_attachment_point(point, exchanged[point - 1]);
    }
    std::string swapped_key = inchi_key(swapped);
    // Both keys are computed before either member is set, so if inchi_key throws, the
    // modification's keys stay unchanged.
    structure_key = std::move(key);
    structure_key_swapped = std::move(swapped_key);
}

XlinkTranslator& side_chain_xlinks() {
    // Created on first call and kept for the program's life; side_chain_xlinks and mapped_xlinks
    // are separate registries.
    static XlinkTranslator registry;
    return registry;
}

XlinkTranslator& mapped_xlinks() {
    static XlinkTranslator registry;
    return registry;
}

const BinaryXlinkModificationPtr& register_xlink_modification(
    XlinkTranslator& registry, const std::string& name, char first_residue, char second_residue,
    std::shared_ptr<const Molecule> structure, const std::string& key,
    const std::string& swapped_key) {
    // Checks run in this order: name, then the two residue letters (letter2residue_number throws
    // for a letter not in the table), then structure, then a duplicate name. Each throws before
    // the registry is touched.
    if (name.empty()) {
        throw ModificationTranslatorError("register_xlink_modification: name cannot be empty.",
                                          name);
    }
    const int first = letter2residue_number(first_residue);
    const int second = letter2residue_number(second_residue);
    if (!structure || !has_four_attachment_points(*structure)) {
        throw ModificationTranslatorError(
            "register_xlink_modification: The crosslink structure is invalid. It must have "
            "exactly four attachment points.",
            name);
    }
    if (registry.by_name_.contains(name)) {
        throw std::runtime_error(
            "Internal error: Crosslink modification map insert failed - duplicate name ('" + name +
            "') ?");
    }
    auto modification =
        std::make_shared<BinaryXlinkModification>(name, first, second, std::move(structure));
    // The keys first: a failure here must leave no half-registered crosslink behind.
    if (key.empty() || swapped_key.empty()) {
        modification->compute_xlink_keys();
    } else {
        modification->structure_key = key;
        modification->structure_key_swapped = swapped_key;
    }
    // The returned reference points into by_name_, at the pointer stored for this name.
    const auto& registered = registry.by_name_.emplace(name, modification).first->second;
    // Both keys are entered, so a lookup finds the crosslink under either residue order; for a
    // symmetric crosslink the two keys can be the same.
    registry.by_key_.emplace(modification->structure_key, modification);
    registry.by_key_.emplace(modification->structure_key_swapped, modification);
    return registered;
}

std::weak_ptr<BinaryXlinkModification> key2xlink_modification(const XlinkTranslator& registry,
                                                              const std::string& key) {
    auto found = registry.by_key().find(key);
    // An empty weak_ptr means the key is unknown; the caller must lock it before use.
    return found == registry.by_key().end() ? std::weak_ptr<BinaryXlinkModification>()
                                            : found->second;
}

void reset_xlink_modifications() {
    // Only the mapped registry is emptied; the side-chain lactams, once built, stay.
    mapped_xlinks().clear();
}

void register_side_chain_xlinks() {
    XlinkTranslator& registry = side_chain_xlinks();
    // Once the registry is filled, later calls return at once, so the lactams are built only once.
    if (!registry.by_name().empty()) {
        return;
    }
    // Built aside and taken over whole, so that a failure leaves the registry empty and the
    // next mapping tries again.
    XlinkTranslator built;
    for (const std::string& amino : amino_side_residues) {
        for (const std::string& acid : acid_side_residues) {
            // The first character of each residue's letter is what register_xlink_modification
            // takes.
            const char first = residue_letter(symbol2residue_number(amino))[0];
            const char second = residue_letter(symbol2residue_number(acid))[0];
            register_xlink_modification(built, amino + "-" + acid, first, second,
                                        side_chain_lactam(amino, acid), "", "");
        }
    }
    // The registry takes over the finished set in one move-assignment, so it never holds a partial
    // set.
    registry = std::move(built);
}

}  // namespace quorvane::temp_mod_xlator
