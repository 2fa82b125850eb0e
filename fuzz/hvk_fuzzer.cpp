// HVK text is typed by people and pasted from anywhere: any input must give a protein or an
// HvkReaderError. A protein that was read must write, read back equal and write the same text
// again, in one- and three-letter codes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/protein/errors.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/known_modifications.h"
#include "testlib/protein_equality.h"

namespace {

bool register_once() {
    quorvane::test::register_known_modifications();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = register_once();
    (void)registered;
    // The reader appends to the list and never empties it.
    quorvane::unmapped_modification_names().clear();

    const std::string text(reinterpret_cast<const char*>(data), size);
    quorvane::HvkReader reader;
    quorvane::Protein protein;
    std::istringstream in(text);
    try {
        quorvane::read_hvk(reader, in, protein);
    } catch (const quorvane::HvkReaderError&) {
        return 0;
    }
    for (const bool three_letter : {false, true}) {
        const quorvane::HvkWriterOptions options{three_letter};
        const std::string written = quorvane::hvk_string(options, protein);
        quorvane::Protein back;
        std::istringstream again(written);
        quorvane::read_hvk(reader, again, back);
        if (!quorvane::test::protein_difference(protein, back).empty() ||
            quorvane::hvk_string(options, back) != written) {
            __builtin_trap();
        }
    }
    return 0;
}
