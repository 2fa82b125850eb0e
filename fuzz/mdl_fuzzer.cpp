// Molfiles come from users, structure editors and the modification database. What the reader
// accepts, the writer must write, that text must read back to the same molecule, and writing
// that molecule must give the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>

#include "core/molecule/errors.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/mdl/mdl_writer.h"
#include "core/molecule/model/molecule.h"
#include "testlib/molecule_difference.h"

namespace {

std::string written(const quorvane::Molecule& molecule) {
    std::ostringstream out;
    quorvane::MdlWriter::instance().write(molecule, out);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quorvane::MdlWriter::instance().set_clock([] { return std::tm{}; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvane::Molecule molecule;
    try {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        quorvane::MdlReader::instance().read(in, molecule);
    } catch (const quorvane::MdlReaderError&) {
        return 0;
    }
    // Any exception from here on escapes and is reported as a finding.
    const std::string text = written(molecule);
    quorvane::Molecule again;
    std::istringstream in(text);
    quorvane::MdlReader::instance().read(in, again);
    const std::string difference = quorvane::test::molecule_difference(molecule, again);
    if (!difference.empty() || written(again) != text) {
        std::fprintf(stderr, "read back differs: %s\n", difference.c_str());
        __builtin_trap();
    }
    return 0;
}
