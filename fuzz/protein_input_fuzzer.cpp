// Protein arguments come from spreadsheet cells, clipboards and files: any text must give a
// parsed argument in exactly one format or an error of the parse or of a reader, both when the
// format is detected and when the text is taken as a plain molfile. Names that no registry
// knows are looked up in a real (empty) modification database, as the exports do.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/api/errors.h"
#include "core/api/plain_sequence.h"
#include "core/api/protein_input.h"
#include "core/database/modification_database.h"
#include "core/formats/errors.h"
#include "core/molecule/errors.h"
#include "core/protein/errors.h"
#include "core/protein/texts/protein_texts.h"
#include "testlib/known_modifications.h"
#include "testlib/modification_database_files.h"

namespace {

using namespace quorvane;

bool set_up() {
    static test::TempFolder folder;
    const std::string file = folder.file("fuzz.database");
    test::make_modification_database(file);
    ModificationDatabase& database = modification_database();
    database.file_name = file;
    database.monitored = false;
    test::register_known_modifications();
    return true;
}

int format_count(const ProteinInput& input) {
    return input.is_hvk + input.is_fasta + input.is_gpmaw + input.is_uniprot + input.is_molfile;
}

// Traps unless the plain FASTA sequence of the text (none when `read` is false) is the one
// read from it, and is there exactly when the text was read as FASTA.
void check_plain_fasta(const std::string& text, const ProteinInput* read) {
    std::string sequence;
    const bool plain = plain_fasta_sequence(text, sequence);
    const bool fasta = read != nullptr && read->is_fasta;
    if (plain != fasta || (plain && sequence != sequence_string(read->protein))) {
        __builtin_trap();
    }
}

// False for an error of the parse or of a reader; traps unless what was read is one format.
bool parse(const std::string& text, bool as_molfile, ProteinInput& input) {
    try {
        parse_protein_input(text, input, as_molfile);
    } catch (const ProteinParseError&) {
        return false;
    } catch (const HvkReaderError&) {
        return false;
    } catch (const FastaReaderError&) {
        return false;
    } catch (const GpmawReaderError&) {
        return false;
    } catch (const UniprotReaderError&) {
        return false;
    } catch (const MdlReaderError&) {
        return false;
    }
    if (format_count(input) != 1 || (as_molfile && !input.is_molfile) ||
        (!input.is_molfile && !input.molecule.atoms.empty())) {
        __builtin_trap();
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = set_up();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    ProteinInput detected;
    check_plain_fasta(text, parse(text, false, detected) ? &detected : nullptr);
    ProteinInput molfile;
    parse(text, true, molfile);
    return 0;
}
