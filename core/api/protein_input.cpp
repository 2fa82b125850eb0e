/*
 * Turns a protein argument's text into a ProteinInput. detect_input_format sets candidate flags
 * from the first bytes; read_protein_input tries the readers of the set flags in the order HVK,
 * FASTA, GPMAW, UniProt, molfile, and leaves only the winner's flag set. parse_protein_input wraps
 * both and reads once more after loading unmapped modification names from the database. Readers
 * see the caller's bytes through a streambuf, and the pasted formats start past a byte-order mark
 * and leading whitespace. The shared list of unmapped names is emptied before each reader, so
 * names recorded by a failed candidate never force a load.
 */
#include "core/api/protein_input.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <istream>
#include <new>
#include <streambuf>
#include <string>
#include <vector>

#include "core/api/errors.h"
#include "core/base/text_utils.h"
#include "core/database/modification_database_services.h"
#include "core/database/modification_loading.h"
#include "core/formats/fasta/fasta_reader.h"
#include "core/formats/gpmaw/gpmaw_reader.h"
#include "core/formats/uniprot/uniprot_reader.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/registry/modification_translator.h"
#include "core/structure/fragments/fragment_finder.h"

namespace quorvane {
namespace {

// How a reader's error text says that the registry refused a name.
const char* const kRegistryErrorMarker = "::ModificationTranslatorError";

// Three bytes, skipped by pasted_text_start only at the very start of the text.
const char* const kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The GPMAW name line ends with '$' within the first 299 bytes.
constexpr std::size_t kGpmawNameLineLimit = 299;
// The molfile counts line is the fourth line; its version stands at byte 34.
constexpr std::size_t kMolfileScanLimit = 512;
// Zero-based line index, so the counts line is the fourth line.
constexpr int kCountsLine = 3;
constexpr std::size_t kVersionColumn = 34;

enum class Format { kHvk, kFasta, kGpmaw, kUniprot, kMolfile };

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool is_pasted_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Looks for the first line break and reports a candidate only if the byte before it is '$'. The
// scan ends at min(299, size - 1), so a break that is the last byte is never seen ("name$\n" gives
// false). With 297 'x' bytes, '$' sits at 297 and the break at 298, which counts; with 298 'x'
// bytes the break falls at 299, beyond the scan. Callers pass at least 3 bytes, so size - 1 cannot
// wrap.
bool gpmaw_candidate(std::string_view text) {
    const std::size_t end = std::min(kGpmawNameLineLimit, text.size() - 1);
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // A break at byte 0 has no byte before it, so it gives false.
            return i >= 1 && text[i - 1] == '$';
        }
    }
    return false;
}

// Requires five bytes from i: "V2000" or "V3000".
bool molfile_version_at(std::string_view text, std::size_t i) {
    return i + 5 <= text.size() && text[i] == 'V' && (text[i + 1] == '2' || text[i + 1] == '3') &&
           text.substr(i + 2, 3) == "000";
}

bool molfile_candidate(std::string_view text) {
    const std::size_t end = std::min(kMolfileScanLimit, text.size());
    int line = 0;
    std::size_t column = 0;
    for (std::size_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (line == kCountsLine) {
                return false;
            }
            if (c == '\r' && i + 1 < end && text[i + 1] == '\n') {
                ++i;
            }
            ++line;
            column = 0;
            continue;
        }
        // column counts bytes since the last break, so 34 leading bytes put the version at the
        // right place.
        if (line == kCountsLine && column == kVersionColumn) {
            return molfile_version_at(text, i);
        }
        ++column;
    }
    return false;
}

// Returns the flag itself so callers can set or clear it; kMolfile leaves the switch, so every
// path returns a reference.
bool& flag_of(ProteinInput& input, Format format) {
    switch (format) {
        case Format::kHvk:
            return input.is_hvk;
        case Format::kFasta:
            return input.is_fasta;
        case Format::kGpmaw:
            return input.is_gpmaw;
        case Format::kUniprot:
            return input.is_uniprot;
        case Format::kMolfile:
            break;
    }
    return input.is_molfile;
}

void keep_only(ProteinInput& input, Format format) {
    input.clear_flags();
    flag_of(input, format) = true;
}

// The text a format's reader is given: pasted formats from their first visible character.
std::string_view reader_text(std::string_view text, Format format) {
    // GPMAW and molfile readers get the raw text, matching the byte-0 positions their detection
    // measured.
    const bool pasted =
        format == Format::kHvk || format == Format::kFasta || format == Format::kUniprot;
    return pasted ? text.substr(pasted_text_start(text)) : text;
}

// The caller's text as a stream, read where it lies rather than copied twice over.
class TextView : public std::streambuf {
  public:
    // setg takes char*, hence the const_cast. The view reads the caller's bytes in place, so they
    // must outlive the stream.
    explicit TextView(std::string_view text) {
        char* start = const_cast<char*>(text.data());
        setg(start, start, start + text.size());
    }
};

// HVK gets a fresh reader on each call, while the other formats use shared instances. Only the
// molfile branch empties its target first.
void read_format(std::string_view text, Format format, ProteinInput& input) {
    TextView view(reader_text(text, format));
    std::istream in(&view);
    switch (format) {
        case Format::kHvk: {
            HvkReader reader;
            read_hvk(reader, in, input.protein);
            return;
        }
        case Format::kFasta:
            FastaReader::instance().read(in, input.protein);
            return;
        case Format::kGpmaw:
            GpmawReader::instance().read(in, input.protein);
            return;
        case Format::kUniprot:
            UniprotReader::instance().read(in, input.protein);
            return;
        case Format::kMolfile:
            input.molecule.clear();
            MdlReader::instance().read(in, input.molecule);
            return;
    }
}

// Readers wrap the registry's error, so the marker is looked for anywhere in the message text.
bool names_registry_error(const std::exception& error) {
    return std::strstr(error.what(), kRegistryErrorMarker) != nullptr;
}

}  // namespace

void ProteinInput::clear_flags() {
    is_hvk = is_fasta = is_gpmaw = is_uniprot = is_molfile = false;
}

// For "\xEF\xBB\xBF  x" this gives 5; for "  \xEF\xBB\xBFx" it gives 2, because the mark counts
// only at byte 0.
std::size_t pasted_text_start(std::string_view text) {
    std::size_t start = starts_with(text, kUtf8ByteOrderMark) ? 3 : 0;
    while (start < text.size() && is_pasted_space(text[start])) {
        ++start;
    }
    return start;
}

// Empty text and text under 3 bytes both throw. The short text is copied into the message one
// UTF-8 character at a time, so a two-byte character stays whole. Each flag is set on its own, so
// ">name$\nACD" is both FASTA and GPMAW, and a bare sequence gets none.
void detect_input_format(std::string_view text, ProteinInput& input) {
    if (text.empty()) {
        throw ProteinParseError("Empty input.");
    }
    if (text.size() < 3) {
        // A number or a truth value that a cell passed on: shown as given.
        std::string given;
        for (std::size_t at = 0; at < text.size(); at += utf8_char_length(text, at)) {
            given += text_char_for_message(text, at);
        }
        throw ProteinParseError("Input '" + given +
                                "' is too short for a protein in HVK, GPMAW, UniProt, FASTA, or "
                                "MDL molfile format.");
    }
    const std::string_view pasted = text.substr(pasted_text_start(text));
    input.is_uniprot = starts_with(pasted, "ID ");
    input.is_gpmaw = gpmaw_candidate(text);
    input.is_hvk =
        starts_with(pasted, "H-") || starts_with(pasted, "(") || starts_with(pasted, "[");
    input.is_fasta = starts_with(pasted, ">");
    input.is_molfile = molfile_candidate(text);
}

// The molfile is tried last, outside the loop; if it fails, is_molfile is cleared before its error
// passes on.
void read_protein_input(std::string_view text, ProteinInput& input) {
    static constexpr Format kSequenceFormats[] = {Format::kHvk, Format::kFasta, Format::kGpmaw,
                                                  Format::kUniprot};
    for (const Format format : kSequenceFormats) {
        if (!flag_of(input, format)) {
            continue;
        }
        // Names recorded from here on belong to this reader alone.
        unmapped_modification_names().clear();
        try {
            read_format(text, format, input);
            keep_only(input, format);
            return;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            // A registry error ends the search with the flags left at this format, so
            // parse_protein_input can load the names and read again with the same reader.
            if (format != Format::kFasta && names_registry_error(error)) {
                keep_only(input, format);
                throw;
            }
            // Dropping the flag counts the molfile too: if nothing is left, this reader's error
            // passes on; otherwise the next candidate is tried.
            flag_of(input, format) = false;
            const bool candidate_left = input.is_hvk || input.is_fasta || input.is_gpmaw ||
                                        input.is_uniprot || input.is_molfile;
            if (!candidate_left) {
                throw;
            }
        }
    }
    // Reached when every sequence candidate failed or none was set, e.g. "AGCDEF".
    if (!input.is_molfile) {
        throw ProteinParseError(
            "Input must be in HVK, GPMAW, UniProt, FASTA, or MDL molfile format.");
    }
    unmapped_modification_names().clear();
    try {
        read_format(text, Format::kMolfile, input);
    } catch (...) {
        input.is_molfile = false;
        throw;
    }
    keep_only(input, Format::kMolfile);
}

// as_molfile skips detection. Only a registry error with recorded names is swallowed; after the
// names are loaded, the second read runs once, and its errors pass on.
void parse_protein_input(std::string_view text, ProteinInput& input, bool as_molfile) {
    unmapped_modification_names().clear();
    input.protein.clear();
    input.molecule.clear();
    input.clear_flags();
    if (as_molfile) {
        input.is_molfile = true;
    } else {
        detect_input_format(text, input);
    }
    try {
        read_protein_input(text, input);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        // A registry error that recorded no names cannot be helped by a load.
        if (!names_registry_error(error) || unmapped_modification_names().empty()) {
            throw;
        }
    }
    if (unmapped_modification_names().empty()) {
        return;
    }
    // Copied: the second read empties the list before it starts.
    const std::vector<std::string> names = unmapped_modification_names();
    // load_modifications_by_names receives the copy, because the second read empties the shared
    // list before it starts.
    load_modifications_by_names(names);
    // The flags left by keep_only point the second read straight at the format found.
    read_protein_input(text, input);
}

// Besides the structure and the protein, the finder is given the modification database services.
void map_structure_onto_protein(ProteinInput& input) {
    FragmentFinder finder(input.molecule, input.protein, &database_modification_services());
    structure_to_protein(finder);
}

}  // namespace quorvane
