/*
 * Helpers for testing the binary molecule format. They convert hex text to and from bytes, write a
 * Molecule to a byte string and read one back from it, and dump a molecule (summary) or a written
 * blob's block layout (block_list) as text. build_rich_molecule uses add_group to set up groups
 * that refer to atoms and bonds by position, so the order of the add calls fixes which atoms and
 * bonds each group holds.
 */
#pragma once
// Helpers shared by the tests of the binary molecule format: hex texts for
// readable byte comparisons and a text summary of what the format carries.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "core/molecule/qvnmol/qvnmol.h"

namespace quorvane::qvnmol_test {

// "51 56 4E 4D" -> the four bytes.
inline std::string from_hex(const std::string& text) {
    // Reads whitespace-separated hex tokens and stops at the first token that is not hex.
    std::istringstream in(text);
    std::string bytes;
    unsigned value = 0;
    while (in >> std::hex >> value) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

inline std::string to_hex(const std::string& bytes) {
    std::string text;
    // Room for a space, two hex digits and the terminating null.
    char buffer[5];
    text.reserve(3 * bytes.size());
    for (unsigned char byte : bytes) {
        // Only the first byte has no leading space, so two bytes give "0A FF" with no trailing
        // space.
        std::snprintf(buffer, sizeof buffer, text.empty() ? "%02X" : " %02X", byte);
        text += buffer;
    }
    return text;
}

inline std::string written(const Molecule& molecule) {
    std::ostringstream out;
    write_qvnmol(molecule, out);
    return out.str();
}

inline void read_bytes(const std::string& bytes, Molecule& molecule) {
    std::istringstream in(bytes);
    read_qvnmol(in, molecule);
}

template <class List>
std::string indexes(const List& items) {
    std::string text = "[";
    // A null pointer prints as "-". Commas start after the opening bracket has content, so {index
    // 2, null, index 5} gives "[2,-,5]".
    for (const auto* item : items) {
        text += (text.size() > 1 ? "," : "") + (item ? std::to_string(item->index) : "-");
    }
    return text + "]";
}

// Everything the format carries, coordinates to its 4 decimals.
inline std::string summary(const Molecule& molecule) {
    std::string text;
    char buffer[160];
    // Lines longer than the 160-byte buffer are cut short by snprintf.
    for (const Atom* atom : molecule.atoms) {
        std::snprintf(buffer, sizeof buffer, "atom %d: el %d (%.4f, %.4f) q %d iso %d r %d\n",
                      atom->index, atom->element, atom->x, atom->y, atom->charge, atom->isotope,
                      atom->rgroup);
        text += buffer;
    }
    for (const Bond* bond : molecule.bonds) {
        std::snprintf(buffer, sizeof buffer, "bond %d: %d-%d order %d stereo %d\n", bond->index,
                      bond->atom1->index, bond->atom2->index, bond->order, bond->stereo);
        text += buffer;
    }
    text += "attachment points " + indexes(molecule.attachment_points) + "\n";
    text += "R-group atoms " + indexes(molecule.rgroup_atoms) + "\n";
    for (const RepeatingGroup* group : molecule.repeating_groups) {
        text += "group x" + std::to_string(group->repeat_count()) + " atoms " +
                indexes(group->atoms) + " cross bonds " + indexes(group->cross_bonds) + "\n";
    }
    return text;
}

// The blocks of a written blob as tag and length, as in "C254 C2".
inline std::string block_list(const std::string& bytes) {
    // at() throws std::out_of_range when the layout points past the blob.
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes.at(i)); };
    // The low four bits of byte 4 give the byte width of the atom and bond counts that follow.
    const std::size_t width = at(4) & 0xF;
    std::uint64_t atoms = 0;
    std::uint64_t bonds = 0;
    // Counts are read least significant byte first: with width 2, bytes 3 and 1 at offsets 5 and 6
    // give 259 atoms.
    for (std::size_t i = width; i-- > 0;) {
        atoms = atoms << 8 | at(5 + i);
        bonds = bonds << 8 | at(5 + width + i);
    }
    // Skips the header and records, assuming 8 bytes per atom and 2 * width + 1 per bond; width 1
    // with 9 atoms and 9 bonds starts the blocks at 5 + 2 + 72 + 27 = 106.
    std::size_t pos = 5 + 2 * width + 8 * atoms + (2 * width + 1) * bonds;
    std::string text;
    // Each block is a tag byte, a length byte and that many bytes of payload. The walk stops at a
    // tag byte of 0x1A.
    while (at(pos) != 0x1A) {
        text +=
            (text.empty() ? "" : " ") + std::string(1, bytes.at(pos)) + std::to_string(at(pos + 1));
        pos += 2 + at(pos + 1);
    }
    return text;
}

inline RepeatingGroup* add_group(Molecule& molecule, int repeat_count,
                                 const std::vector<int>& atoms,
                                 const std::vector<int>& cross_bonds) {
    // The group is registered before it is filled, so add_repeating_group sees it empty.
    auto* group = molecule.add_repeating_group(std::make_unique<RepeatingGroup>(molecule));
    group->set_repeat_count(repeat_count);
    for (int index : atoms) {
        // Indexes go through at(), so an unknown atom or bond throws instead of adding a null
        // pointer.
        group->atoms.push_back(molecule.atoms.at(index));
    }
    for (int index : cross_bonds) {
        group->cross_bonds.push_back(molecule.bonds.at(index));
    }
    return group;
}

// A small molecule using every feature the format carries, with `padding`
// unbonded extra atoms to force wider indexes and a `bond_padding` of extra
// bonds between the last two atoms.
inline void build_rich_molecule(Molecule& m, int padding = 0, int bond_padding = 0) {
    Atom* c0 = m.add_element_atom(6, 0.0, 0.0);
    Atom* c1 = m.add_element_atom(6, 1.2345, -0.5);
    Atom* n2 = m.add_element_atom(7, 2.0, 1.0);
    Atom* o3 = m.add_element_atom(8, -3.0, -13421.7728);
    Atom* c4 = m.add_element_atom(6, 13421.7727, 2.0);
    Atom* r5 = m.add_element_atom(0, 0.5, 0.5);
    Atom* r6 = m.add_element_atom(0, -0.5, 0.5);
    Atom* c7 = m.add_element_atom(6, 5.0, 5.0);
    Atom* s8 = m.add_element_atom(16, 6.0, 6.0001);
    n2->charge = 1;
    o3->charge = -1;
    o3->isotope = 18;
    c4->isotope = 13;
    c7->charge = -128;
    s8->charge = 127;
    m.add_rgroup_atom(1, r5, false);
    m.add_rgroup_atom(16, r6, false);
    // The trailing numbers are bond indexes, which add_group uses below.
    m.add_bond(c0, c1, 1, 1);    // 0
    m.add_bond(c1, n2, 2, 0);    // 1
    m.add_bond(n2, o3, 1, -1);   // 2
    m.add_bond(o3, c4, 3, 0);    // 3
    m.add_bond(c4, r5, 1, 0);    // 4
    m.add_bond(c0, r6, 1, 0);    // 5
    m.add_bond(c1, c7, 1, 0);    // 6
    m.add_bond(c7, s8, 15, -8);  // 7
    m.add_bond(s8, c0, 0, 7);    // 8
    m.set_attachment_point(1, c0);
    m.set_attachment_point(2, c0);  // one atom in two slots
    m.set_attachment_point(4, s8);  // slot 3 stays empty
    // Group x3 holds c7 with cross bonds c1-c7 and c7-s8. Group x2 holds n2 and o3 with cross
    // bonds c1-n2 and o3-c4.
    add_group(m, 3, {7}, {6, 7});
    add_group(m, 2, {2, 3}, {1, 3});
    // Carried by molfiles, not by this format.
    m.add_abbreviation("Ph", "")->atoms.push_back(c7);
    m.set_name("rich");
    m.set_comment("comment");
    for (int i = 0; i < padding; ++i) {
        m.add_element_atom(1, i * 0.25, -1.0);
    }
    for (int i = 0; i < bond_padding; ++i) {
        // Without padding atoms the last two atoms are c7 and s8, so these become extra bonds
        // parallel to bond 7.
        m.add_bond(m.atoms.at(m.atoms.size() - 2), m.atoms.at(m.atoms.size() - 1), 1, 0);
    }
}

}  // namespace quorvane::qvnmol_test
