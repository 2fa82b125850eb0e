#pragma once
// The oracle of the sequence-file fuzz targets: any input gives a protein or the reader's error;
// a protein that was read is refused by the writer with its own error, or written into a text
// that reads back with the same chemistry and, after one round, writes the same bytes again.
// A target that lists the refusals its writer makes on purpose (is_deliberate_refusal, given
// the writer's message) counts every other refusal of a protein its reader took as a finding.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/protein_equality.h"
#include "testlib/sequence_file_modifications.h"

namespace quorvane::fuzz {

template <class Reader, class Writer, class ReaderError, class WriterError>
void check_sequence_file_round_trip(const std::uint8_t* data, std::size_t size,
                                    bool (*is_deliberate_refusal)(const std::string&) = nullptr) {
    static const bool registered = [] {
        test::register_sequence_file_modifications();
        return true;
    }();
    (void)registered;
    // The reader appends to the list and never empties it.
    unmapped_modification_names().clear();

    const std::string text(reinterpret_cast<const char*>(data), size);
    Protein protein;
    std::istringstream in(text);
    try {
        Reader::instance().read(in, protein);
    } catch (const ReaderError&) {
        return;
    }
    std::ostringstream out;
    try {
        Writer::instance().write(protein, out);
    } catch (const WriterError& error) {
        if (is_deliberate_refusal != nullptr && !is_deliberate_refusal(error.what())) {
            __builtin_trap();
        }
        return;
    }
    // The chemistry survives writing and reading back; names and comments may change once
    // (line breaks become blanks, long texts are cut or wrapped), then the text is settled.
    Protein back;
    std::istringstream again(out.str());
    Reader::instance().read(again, back);
    test::ProteinComparison chemistry;
    chemistry.name_and_id = false;
    chemistry.comments = false;
    chemistry.chain_names = false;
    chemistry.bridge_names = false;
    chemistry.unexpressed_sequences = false;  // letters between chains lead the next one
    std::ostringstream twice;
    Writer::instance().write(back, twice);
    Protein settled;
    std::istringstream third(twice.str());
    Reader::instance().read(third, settled);
    if (!test::protein_difference(protein, back, chemistry).empty() ||
        !test::protein_difference(back, settled).empty() || twice.str() != out.str()) {
        __builtin_trap();
    }
}

}  // namespace quorvane::fuzz
