// Binary molecules travel Base64-encoded inside protein texts. What the reader accepts, the
// writer must write, and those bytes must read back to the same bytes again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/molecule/errors.h"
#include "core/molecule/model/molecule.h"
#include "core/molecule/qvnmol/qvnmol.h"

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
    if (written(again) != bytes) {
        __builtin_trap();
    }
    return 0;
}
