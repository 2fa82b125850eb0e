#pragma once
// Molfile texts and read helpers shared by the MDL reader and writer tests.

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/molecule/errors.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/mdl/mdl_writer.h"
#include "core/molecule/model/molecule.h"

namespace quorvane::mdl_test {

inline std::string counts_line(int atoms, int bonds, char chiral = '0',
                               const std::string& version = "V2000") {
    char text[64];
    std::snprintf(text, sizeof text, "%3d%3d  0  0  %c  0  0  0  0  0999 %s", atoms, bonds, chiral,
                  version.c_str());
    return text;
}

inline std::string atom_line(double x, double y, const std::string& symbol, char charge = '0',
                             char mass = '0') {
    char text[128];
    std::snprintf(text, sizeof text, "%10.4f%10.4f%10.4f %-3s %c  %c  0  0  0  0  0  0  0  0  0  0",
                  x, y, 0.0, symbol.c_str(), mass, charge);
    return text;
}

inline std::string bond_line(int atom1, int atom2, int order, int stereo = 0) {
    char text[64];
    std::snprintf(text, sizeof text, "%3d%3d%3d%3d  0  0  0", atom1, atom2, order, stereo);
    return text;
}

inline std::string lines(const std::vector<std::string>& texts) {
    std::string text;
    for (const std::string& line : texts) {
        text += line + "\n";
    }
    return text;
}

// The molfile with its "M  APO  2" line replaced by what `line` writes of that line's numbers
// (first atom, its point, second atom, its point).
template <class Line>
std::string with_attachment_point_line(const std::string& molfile, Line line) {
    std::string changed = molfile;
    const std::size_t begin = changed.find("M  APO  2");
    const std::size_t end = changed.find('\n', begin);
    std::istringstream fields(changed.substr(begin + 9, end - begin - 9));
    int numbers[4] = {};
    fields >> numbers[0] >> numbers[1] >> numbers[2] >> numbers[3];
    char text[40];
    line(text, sizeof text, numbers);
    changed.replace(begin, end - begin, text);
    return changed;
}

// The molfile with the numbers of its two attachment points swapped in its "M  APO  2" line,
// as a structure stored the wrong way round has them.
inline std::string with_attachment_points_swapped(const std::string& molfile) {
    return with_attachment_point_line(molfile, [](char* text, std::size_t size, const int* n) {
        std::snprintf(text, size, "M  APO  2 %3d %3d %3d %3d", n[0], n[3], n[2], n[1]);
    });
}

// The molfile with its two attachment points both on the atom of its first point, as one
// "M  APO" entry of value 3 writes them.
inline std::string with_both_attachment_points_on_the_first(const std::string& molfile) {
    return with_attachment_point_line(molfile, [](char* text, std::size_t size, const int* n) {
        std::snprintf(text, size, "M  APO  1 %3d   3", n[0]);
    });
}

// Lines 1 to 3 of every test file.
inline const std::string kHeader = "name\n  prog\ncomment\n";

// Ethanol's heavy atoms C1-C2-O3, atoms on lines 5-7, bonds on 8-9, the given
// property lines from line 10, then "M  END".
inline std::string ethanol_with(const std::vector<std::string>& properties) {
    std::vector<std::string> all = {counts_line(3, 2),      atom_line(0, 0, "C"),
                                    atom_line(1.5, 0, "C"), atom_line(3, 0, "O"),
                                    bond_line(1, 2, 1),     bond_line(2, 3, 1)};
    all.insert(all.end(), properties.begin(), properties.end());
    all.push_back("M  END");
    return kHeader + lines(all);
}

// V3000 carbon monoxide: BEGIN CTAB on line 5, atoms on 8-9, the bond on 12, END CTAB on 14.
inline const std::string kV3000CarbonMonoxide =
    kHeader + lines({
                  "  0  0  0     0  0            999 V3000",
                  "M  V30 BEGIN CTAB",
                  "M  V30 COUNTS 2 1 0 0 0",
                  "M  V30 BEGIN ATOM",
                  "M  V30 1 C 0 0 0 0",
                  "M  V30 2 O 1.1 0 0 0",
                  "M  V30 END ATOM",
                  "M  V30 BEGIN BOND",
                  "M  V30 1 3 1 2",
                  "M  V30 END BOND",
                  "M  V30 END CTAB",
                  "M  END",
              });

inline std::unique_ptr<Molecule> read_text(const std::string& text) {
    auto molecule = std::make_unique<Molecule>();
    std::istringstream in(text);
    MdlReader::instance().read(in, *molecule);
    return molecule;
}

// The reader's message for the text, or "" when it reads without error.
// Errors of any other class escape and fail the test.
inline std::string read_error(const std::string& text) {
    try {
        read_text(text);
    } catch (const MdlReaderError& error) {
        return error.what();
    }
    return "";
}

inline std::string write_text(const Molecule& molecule) {
    std::ostringstream out;
    MdlWriter::instance().write(molecule, out);
    return out.str();
}

// The writer's message for the molecule, or "" when it writes without error.
inline std::string write_error(const Molecule& molecule) {
    try {
        write_text(molecule);
    } catch (const MdlWriterError& error) {
        return error.what();
    }
    return "";
}

}  // namespace quorvane::mdl_test
