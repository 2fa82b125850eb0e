// GPMAW files come from colleagues: any input must give a protein or a GpmawReaderError. A
// protein that was read either is refused by the writer with its own error or writes a file
// that reads back into an equal protein and writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/formats/gpmaw/gpmaw_reader.h"
#include "core/formats/gpmaw/gpmaw_writer.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/protein_equality.h"
#include "testlib/sequence_file_modifications.h"

namespace {

bool register_once() {
    quorvane::test::register_sequence_file_modifications();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = register_once();
    (void)registered;
    // The reader appends to the list and never empties it.
    quorvane::unmapped_modification_names().clear();

    const std::string text(reinterpret_cast<const char*>(data), size);
    quorvane::Protein protein;
    std::istringstream in(text);
    try {
        quorvane::GpmawReader::instance().read(in, protein);
    } catch (const quorvane::GpmawReaderError&) {
        return 0;
    }
    std::ostringstream out;
    try {
        quorvane::GpmawWriter::instance().write(protein, out);
    } catch (const quorvane::GpmawWriterError&) {
        return 0;
    }
    // The chemistry survives writing and reading back; names and comments may change once
    // (line breaks become blanks, long texts are cut or wrapped), then the text is settled.
    quorvane::Protein back;
    std::istringstream again(out.str());
    quorvane::GpmawReader::instance().read(again, back);
    quorvane::test::ProteinComparison chemistry;
    chemistry.name_and_id = false;
    chemistry.comments = false;
    chemistry.chain_names = false;
    chemistry.bridge_names = false;
    chemistry.unexpressed_sequences = false;  // letters between chains lead the next one
    std::ostringstream twice;
    quorvane::GpmawWriter::instance().write(back, twice);
    quorvane::Protein settled;
    std::istringstream third(twice.str());
    quorvane::GpmawReader::instance().read(third, settled);
    if (!quorvane::test::protein_difference(protein, back, chemistry).empty() ||
        !quorvane::test::protein_difference(back, settled).empty() || twice.str() != out.str()) {
        __builtin_trap();
    }
    return 0;
}
