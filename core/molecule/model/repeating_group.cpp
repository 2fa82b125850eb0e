/*
 * Builds repeating groups, keeps the repeat count positive once set, and finds the end of a cross
 * bond that lies inside the group. A group comes either from an abbreviation paired with a
 * "REPEATS" annotation or empty for a molecule to fill; membership tests are linear searches over
 * the atom and cross-bond lists.
 */
#include "core/molecule/model/repeating_group.h"

#include <algorithm>

#include "core/base/text_utils.h"
#include "core/molecule/errors.h"
#include "core/molecule/model/abbreviation.h"
#include "core/molecule/model/annotation.h"
#include "core/molecule/model/atom.h"
#include "core/molecule/model/bond.h"

namespace quorvane {
namespace {

const std::string kRepeatsFieldName = "REPEATS";
const std::string kWrongFieldName =
    "Repeating group must be instantiated from an annotation with field name 'REPEATS' (not '";
const std::string kBadRepeatCount = "Repeat count of a repeating group must be > 0.";
const std::string kNotACrossBond =
    "RepeatingGroup::contained_atom(): 'xbond' is not listed as a cross-bond of repeating "
    "group.";
const std::string kCrossBondOutside = "Internal bug: Cross bond ";
const std::string kCrossBondOutsideEnd =
    " does not bind to an atom contained in the repeating group that it is a cross bond for.";

}  // namespace

// The molecule, atoms and cross bonds are copied before the annotation is checked; a wrong field
// name, unparsable data or a count below 1 makes the constructor throw.
RepeatingGroup::RepeatingGroup(const Abbreviation& abbreviation, const Annotation& annotation)
    : molecule(abbreviation.molecule),
      atoms(abbreviation.atoms),
      cross_bonds(abbreviation.cross_bonds) {
    if (annotation.field_name != kRepeatsFieldName) {
        throw MoleculeError(kWrongFieldName + annotation.field_name + "').");
    }
    set_repeat_count(str2int(annotation.data));
}

RepeatingGroup::RepeatingGroup(Molecule& owner) : molecule(&owner) {}

void RepeatingGroup::set_repeat_count(std::int32_t count) {
    // The check comes before the store, so a refused count leaves the old value in place.
    throw_unless<MoleculeError>(count > 0, kBadRepeatCount);
    repeat_count_ = count;
}

bool RepeatingGroup::contains(const Atom* atom) const {
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// When both ends lie in the group atom1 is returned; a listed bond with neither end inside throws
// with the bond's name.
Atom* RepeatingGroup::contained_atom(const Bond* xbond) const {
    throw_unless<MoleculeError>(
        std::find(cross_bonds.begin(), cross_bonds.end(), xbond) != cross_bonds.end(),
        kNotACrossBond);
    if (contains(xbond->atom1)) {
        return xbond->atom1;
    }
    if (contains(xbond->atom2)) {
        return xbond->atom2;
    }
    throw MoleculeError(kCrossBondOutside + xbond->display_name() + kCrossBondOutsideEnd);
}

}  // namespace quorvane
