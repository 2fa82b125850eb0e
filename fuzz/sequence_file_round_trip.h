#pragma once
// The oracle of the sequence-file fuzz targets: any input gives a protein or the reader's error;
// a protein that was read is written into a text that reads back with the same chemistry and,
// after one round, writes the same bytes again. The writer may refuse it only with one of the
// refusals that the target names as deliberate (what the format cannot state); any other
// refusal of what the reader accepted is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/protein_equality.h"
#include "testlib/sequence_file_modifications.h"

namespace quorvane::fuzz {

// Whether a writer's message is one of the target's deliberate refusals.
using DeliberateRefusal = bool (*)(const std::string& message);

inline bool any_refusal(const std::string&) {
    return true;
}

template <class Reader, class Writer, class ReaderError, class WriterError>
void check_sequence_file_round_trip(const std::uint8_t* data, std::size_t size,
                                    DeliberateRefusal deliberate = any_refusal) {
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
        if (deliberate(error.what())) {
            return;
        }
        std::fprintf(stderr, "the writer refuses what the reader accepts: %s\n", error.what());
        __builtin_trap();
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
