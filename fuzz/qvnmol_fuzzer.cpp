// Binary molecules travel Base64-encoded inside protein texts. What the reader accepts, the
// writer must write, those bytes must read back to the same molecule (as far as the format
// carries one: no names, chiral flag, abbreviations, annotations or highlights), and writing
// that molecule must give the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "core/molecule/errors.h"
#include "core/molecule/model/molecule.h"
#include "core/molecule/qvnmol/qvnmol.h"
#include "testlib/molecule_difference.h"

namespace {

std::string written(const quorvane::Molecule& molecule) {
    std::ostringstream out;
    quorvane::write_qvnmol(molecule, out);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvane::Molecule molecule;
    try {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        quorvane::read_qvnmol(in, molecule);
    } catch (const quorvane::QvnMolReaderError&) {
        return 0;
    }
    const std::string bytes = written(molecule);
    quorvane::Molecule again;
    std::istringstream in(bytes);
    quorvane::read_qvnmol(in, again);
    quorvane::test::MoleculeComparison carried;
    carried.name_and_comment = false;
    carried.chiral_flag = false;
    carried.abbreviations = false;
    carried.annotations = false;
    carried.highlights = false;
    const std::string difference = quorvane::test::molecule_difference(molecule, again, carried);
    if (!difference.empty() || written(again) != bytes) {
        std::fprintf(stderr, "read back differs: %s\n", difference.c_str());
        __builtin_trap();
    }
    return 0;
}
