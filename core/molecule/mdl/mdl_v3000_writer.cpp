// V3000 output: plain atoms and bonds, the chiral flag and the highlight collection.

#include "core/molecule/mdl/mdl_keywords.h"
#include "core/molecule/mdl/mdl_stereo.h"
#include "core/molecule/mdl/mdl_write_fields.h"
#include "core/molecule/mdl/mdl_writer.h"
#include "core/molecule/model/molecule.h"

namespace quorvane {
namespace {

using mdl::kV30;

// Gives "1" or "0". write_v3000 uses it twice: once in the V2000-style header counts line and once
// in the V3000 COUNTS line.
std::string chiral_flag(const Molecule& molecule) {
    return molecule.chiral ? "1" : "0";
}

void write_atoms(const Molecule& molecule, std::ostream& out) {
    out << kV30 << mdl::kBeginAtom << '\n';
    for (const Atom* atom : molecule.atoms) {
        // Atoms are numbered from 1 in the file, so index 0 is written as atom 1.
        const std::string subject = "Coordinate of atom " + std::to_string(atom->index + 1);
        // After x and y come z and the atom-map number, both always written as 0, so every line is
        // flat and unmapped.
        std::string line = std::to_string(atom->index + 1) + " " + atom->symbol() + " " +
                           mdl::decimal_field(atom->x, subject) + " " +
                           mdl::decimal_field(atom->y, subject) + " 0 0";
        // MASS and CHG are added only when nonzero, so a plain atom has exactly six fields.
        if (atom->isotope != 0) {
            line += " " + std::string(mdl::kMassField) + std::to_string(atom->isotope);
        }
        if (atom->charge != 0) {
            // The range is checked only here because a zero charge is never written.
            check_range<MdlWriterError>(atom->charge, mdl::kLowestCharge, mdl::kHighestCharge,
                                        "Atom charge");
            line += " " + std::string(mdl::kChgField) + std::to_string(atom->charge);
        }
        out << kV30 << line << '\n';
    }
    out << kV30 << mdl::kEndAtom << '\n';
}

// The bond block is written even without bonds: readers require it.
void write_bonds(const Molecule& molecule, std::ostream& out) {
    out << kV30 << mdl::kBeginBond << '\n';
    for (const Bond* bond : molecule.bonds) {
        check_range<MdlWriterError>(bond->order, 1, 3, "Bond order");
        std::string line = std::to_string(bond->index + 1) + " " + std::to_string(bond->order) +
                           " " + std::to_string(bond->atom1->index + 1) + " " +
                           std::to_string(bond->atom2->index + 1);
        // A double bond of unknown geometry is written with the "either" code whatever its stereo
        // field holds. Otherwise the stereo maps to a V3000 code, and a code of 0 leaves CFG out.
        const int stereo = bond->unknown_geometry && bond->order == 2
                               ? mdl::kV3000Either
                               : mdl::v3000_stereo_code(bond->stereo);
        if (stereo != 0) {
            line += " " + std::string(mdl::kCfg) + std::to_string(stereo);
        }
        out << kV30 << line << '\n';
    }
    out << kV30 << mdl::kEndBond << '\n';
}

// Writes nothing when no atom is highlighted. Otherwise it writes one collection whose list gives
// the count first and then the 1-based atom numbers, so atoms at indices 0 and 4 give "(2 1 5)".
void write_highlights(const Molecule& molecule, std::ostream& out) {
    if (molecule.highlighted_atoms.empty()) {
        return;
    }
    out << kV30 << mdl::kBeginCollection << '\n';
    std::string text = std::string(mdl::kHilite) + " " + std::string(mdl::kAtomsField) + "(" +
                       std::to_string(molecule.highlighted_atoms.size());
    for (const Atom* atom : molecule.highlighted_atoms) {
        text += " " + std::to_string(atom->index + 1);
    }
    write_v30_line(out, text + ")");
    out << kV30 << mdl::kEndCollection << '\n';
}

}  // namespace

// Runs before the header or any other output, so a molecule holding any of these features is
// stopped before writing begins.
void MdlWriter::check_v3000_content(const Molecule& molecule) const {
    const char* const kNotYet = "The Quorvane V3000 molfile writer does not support ";
    if (!molecule.attachment_points.empty()) {
        throw_write_error(std::string(kNotYet) + "attachment points yet.");
    }
    if (!molecule.rgroup_atoms.empty()) {
        throw_write_error(std::string(kNotYet) + "rgroups yet.");
    }
    if (!molecule.abbreviations.empty()) {
        throw_write_error(std::string(kNotYet) + "abbreviations yet.");
    }
    if (!molecule.annotations.empty()) {
        throw_write_error(std::string(kNotYet) + "annotations yet.");
    }
    if (!molecule.repeating_groups.empty()) {
        throw_write_error(std::string(kNotYet) + "repeating groups yet.");
    }
}

void MdlWriter::write_v3000(const Molecule& molecule, std::ostream& out) const {
    check_v3000_content(molecule);
    write_header(molecule, out);
    // The chiral flag sits in the column where readers look for it in both versions.
    out << "  0  0  0  0  " << chiral_flag(molecule) << "  0  0  0  0  0999 " << mdl::kV3000
        << '\n';
    out << kV30 << mdl::kBeginCtab << '\n';
    // The fields are atom count, bond count, two zeros, and then the chiral flag.
    out << kV30 << mdl::kCounts << ' ' << std::to_string(molecule.atoms.size()) << ' '
        << std::to_string(molecule.bonds.size()) << " 0 0 " << chiral_flag(molecule) << '\n';
    write_atoms(molecule, out);
    check_rgroup_count(molecule);
    write_bonds(molecule, out);
    write_highlights(molecule, out);
    out << kV30 << mdl::kEndCtab << '\n';
    out << mdl::kEnd << '\n';
    // Flushing before the fail check means a failed write of buffered text is reported too.
    out.flush();
    throw_unless<MdlWriterError>(!out.fail(), "Error writing mol file");
}

}  // namespace quorvane
