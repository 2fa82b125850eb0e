/*
 * Runs the unary protein functions by their codes through one table of workers that share a
 * signature. run_unary_protein_func checks the code's range, turns a molfile input into a protein
 * unless the function uses the structure itself, and calls the worker stored at code -
 * kFirstUnaryCode. Each worker reads its own options, refuses unknown keys or values with a
 * message naming the function, and writes its answer into result. A static_assert checks at
 * compile time that each table row sits at its own code, so adding a code means adding its row in
 * order.
 */
#include "core/api/unary_functions.h"

#include <array>
#include <sstream>
#include <stdexcept>

#include "core/api/format_functions.h"
#include "core/api/function_options.h"
#include "core/api/protein_input.h"
#include "core/api/structure_functions.h"
#include "core/api/vantrel_desktop.h"
#include "core/base/key_value_reader.h"
#include "core/base/md5.h"
#include "core/base/text_utils.h"
#include "core/database/modification_database_services.h"
#include "core/protein/canonical/canonical_form.h"
#include "core/protein/fingerprint/protein_fingerprint.h"
#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/inline/inline_modifications.h"
#include "core/protein/inline/inline_options.h"
#include "core/protein/render/sequence_render_info.h"
#include "core/protein/texts/protein_texts.h"
#include "core/structure/keys/structure_key_notation.h"

namespace quorvane {
namespace {

using Worker = void (*)(ProteinInput& input, const char* options, std::string& result);

// The one key that the writing functions with inline-modification handling (UniProt, GPMAW and
// HVK) accept.
const char* const kInlineModsKey = "inline-mods";

// Reads the "inline-mods" pairs of a writing function, applying each at once; `function` names
// it in the messages ("as_uniprot()").
void read_inline_mods_options(Protein& protein, const char* options, const char* function) {
    // Pairs are applied in text order as they are read, so several inline-mods values act on the
    // protein one after another before it is written.
    KeyValueReader reader(options);
    while (reader.next()) {
        const std::string key = reader.key();
        if (key != kInlineModsKey) {
            throw std::runtime_error(std::string("Invalid ") + function + " option '" + key + "'.");
        }
        const std::string value = reader.value();
        if (!apply_inline_mods_option(protein, value)) {
            throw std::runtime_error(std::string("Invalid ") + function + " '" + key + "' value '" +
                                     value + "'.");
        }
    }
}

// Only the first true flag counts, tested in this order; a molfile input reaches here unmapped,
// because this code uses the structure itself.
void format_name(ProteinInput& input, const char*, std::string& result) {
    if (input.is_fasta) {
        result = "FASTA";
    } else if (input.is_gpmaw) {
        result = "GPMAW";
    } else if (input.is_hvk) {
        result = "HVK";
    } else if (input.is_uniprot) {
        result = "UniProt";
    } else if (input.is_molfile) {
        result = "MDL molfile";
    } else {
        // Reached only when no format flag is set.
        throw std::runtime_error(
            "Internal bug (format()): Input parsed successfully, but an unexpected input format "
            "was detected.");
    }
}

void id(ProteinInput& input, const char*, std::string& result) {
    result = input.protein.id();
}

void name(ProteinInput& input, const char*, std::string& result) {
    result = input.protein.name;
}

void full_sequence_text(ProteinInput& input, const char*, std::string& result) {
    result = full_sequence(input.protein);
}

void modifications(ProteinInput& input, const char*, std::string& result) {
    std::ostringstream out;
    modification_sites(input.protein, out);
    result = out.str();
}

// Only "inline-mod-format" is accepted; when repeated, the last value decides.
void inline_mods(ProteinInput& input, const char* options, std::string& result) {
    bool sdfile = false;
    KeyValueReader reader(options);
    while (reader.next()) {
        const std::string key = reader.key();
        const std::string value = reader.value();
        if (key != "inline-mod-format") {
            throw std::runtime_error("Invalid inline_mods() option '" + key + "'.");
        }
        if (value != "default" && value != "sdfile") {
            throw std::runtime_error("Invalid inline_mods() output format value '" + value + "'.");
        }
        sdfile = value == "sdfile";
    }
    std::ostringstream out;
    if (sdfile) {
        write_inline_mods_sdfile(input.protein, out);
        result = out.str();
    } else {
        // Each definition follows a line feed: the first one is dropped.
        write_inline_mods(input.protein, out, '\n');
        const std::string text = out.str();
        // The empty check guards substr(1), which would throw on an empty text when the protein
        // has no definitions.
        result = text.empty() ? text : text.substr(1);
    }
}

void sequence(ProteinInput& input, const char*, std::string& result) {
    result = sequence_string(input.protein);
}

void formula(ProteinInput& input, const char*, std::string& result) {
    // The formula comes from structure_formula, so a molfile input is counted from its own atoms.
    result = structure_formula(input).text(false);
}

void as_hvk(ProteinInput& input, const char* options, std::string& result) {
    HvkWriterOptions writer;
    KeyValueReader reader(options);
    while (reader.next()) {
        const std::string key = reader.key();
        const std::string value = reader.value();
        bool accepted = false;
        // Only "3-letter" is accepted; once a pair has set it, it stays on for the rest of the
        // text.
        if (key == "residue-format") {
            accepted = value == "3-letter";
            writer.three_letter_codes = writer.three_letter_codes || accepted;
        } else if (key == kInlineModsKey) {
            // Inline modifications change the protein itself before hvk_string writes it.
            accepted = apply_inline_mods_option(input.protein, value);
        } else {
            throw std::runtime_error("Invalid as_hvk() option '" + key + "'.");
        }
        if (!accepted) {
            throw std::runtime_error("Invalid as_hvk() '" + key + "' value '" + value + "'.");
        }
    }
    // Written only after every option is applied, so all inline changes show in the text.
    result = hvk_string(writer, input.protein);
}

void as_fasta(ProteinInput& input, const char*, std::string& result) {
    result = fasta_text(input.protein);
}

void as_uniprot(ProteinInput& input, const char* options, std::string& result) {
    read_inline_mods_options(input.protein, options, "as_uniprot()");
    result = uniprot_text(input.protein);
}

void as_gpmaw(ProteinInput& input, const char* options, std::string& result) {
    read_inline_mods_options(input.protein, options, "as_gpmaw()");
    result = gpmaw_text(input.protein);
}

void as_helm(ProteinInput& input, const char*, std::string& result) {
    result = helm_text(input.protein);
}

void as_molfile(ProteinInput& input, const char* options, std::string& result) {
    result = protein_molfile(input.protein, options);
}

void sequence_render_info(ProteinInput& input, const char* options, std::string& result) {
    SequenceRenderInfoWriter writer;
    // The option text is a bare integer for residues per line, not a pair; a null or blank text
    // keeps the writer's default.
    const std::string text = trim(options == nullptr ? "" : options);
    if (!text.empty()) {
        // The key name is used only in option_int_value's message for a non-integer.
        writer.residues_per_line = option_int_value("residues-per-line", text);
        if (writer.residues_per_line < 1) {
            throw std::runtime_error("Residues_per_line must be >= 1.");
        }
    }
    result = protein_render_info(writer, input.protein);
}

void molecule_render_info(ProteinInput& input, const char* options, std::string& result) {
    result = structure_render_info(input, options);
}

void normalized_sequence(ProteinInput& input, const char*, std::string& result) {
    result = canonical_key(input.protein);
}

void normalized_sequence_checksum(ProteinInput& input, const char*, std::string& result) {
    // The checksum is the MD5 of the same key the normalized-sequence function returns.
    result = md5_hex(canonical_key(input.protein));
}

void normalized_protein(ProteinInput& input, const char*, std::string& result) {
    result = canonical_hvk_string(input.protein);
}

void normalized_protein_checksum(ProteinInput& input, const char*, std::string& result) {
    // The checksum is the MD5 of the same text the normalized-protein function returns.
    result = md5_hex(canonical_hvk_string(input.protein));
}

void fingerprint(ProteinInput& input, const char*, std::string& result) {
    ProteinFingerprint bits;
    protein_fingerprint(input.protein, bits);
    result = bits.text();
}

void inchi_text(ProteinInput& input, const char*, std::string& result) {
    result = structure_inchi(input, false);
}

void inchi_key_text(ProteinInput& input, const char*, std::string& result) {
    result = structure_inchi(input, true);
}

void protein_key(ProteinInput& input, const char*, std::string& result) {
    result = hvk_by_keys_string(input.protein);
}

void protein_key_checksum(ProteinInput& input, const char*, std::string& result) {
    // The checksum is the MD5 of the same text the protein-key function returns.
    result = md5_hex(hvk_by_keys_string(input.protein));
}

void listing(ProteinInput& input, const char*, std::string& result) {
    result = residue_listing(input.protein);
}

// One table row: the function code it is meant to stand at, and its worker.
struct UnaryWorker {
    int code;
    Worker work;
};

// Indexed by code - kFirstUnaryCode; each row names its code so that a row out of place fails
// to compile.
constexpr std::array<UnaryWorker, kLastUnaryCode - kFirstUnaryCode + 1> kWorkers = {{
    {VNTLDSK_FORMAT_READ, format_name},
    {VNTLDSK_ID, id},
    {VNTLDSK_NAME, name},
    {VNTLDSK_FULL_SEQUENCE, full_sequence_text},
    {VNTLDSK_MODIFICATION_SITES, modifications},
    {VNTLDSK_INLINE_MODS, inline_mods},
    {VNTLDSK_SEQUENCE, sequence},
    {VNTLDSK_SUM_FORMULA, formula},
    {VNTLDSK_AS_HVK, as_hvk},
    {VNTLDSK_AS_FASTA, as_fasta},
    {VNTLDSK_AS_UNIPROT, as_uniprot},
    {VNTLDSK_AS_GPMAW, as_gpmaw},
    {VNTLDSK_AS_HELM, as_helm},
    {VNTLDSK_AS_MOLFILE, as_molfile},
    {VNTLDSK_SEQUENCE_RENDER_INFO, sequence_render_info},
    {VNTLDSK_MOLECULE_RENDER_INFO, molecule_render_info},
    {VNTLDSK_NORMALIZED_SEQUENCE, normalized_sequence},
    {VNTLDSK_NORMALIZED_SEQUENCE_MD5, normalized_sequence_checksum},
    {VNTLDSK_CANONICAL_HVK, normalized_protein},
    {VNTLDSK_CANONICAL_HVK_MD5, normalized_protein_checksum},
    {VNTLDSK_FINGERPRINT, fingerprint},
    {VNTLDSK_INCHI, inchi_text},
    {VNTLDSK_INCHI_KEY, inchi_key_text},
    {VNTLDSK_PROTEIN_KEY, protein_key},
    {VNTLDSK_PROTEIN_KEY_MD5, protein_key_checksum},
    {VNTLDSK_RESIDUE_LISTING, listing},
}};

// Compile-time check that row i holds code kFirstUnaryCode + i, so the direct index used by
// run_unary_protein_func always reaches the worker for its code.
constexpr bool rows_follow_codes() {
    for (std::size_t i = 0; i < kWorkers.size(); ++i) {
        if (kWorkers[i].code != kFirstUnaryCode + static_cast<int>(i)) {
            return false;
        }
    }
    return true;
}
static_assert(rows_follow_codes(), "every row of kWorkers stands at its own code");

}  // namespace

// The functions that take a molfile input as its own molecule: the format name, the sum formula,
// the molecule render info, and the InChI and InChIKey. Every other code sees a molfile input
// mapped onto a protein first.
bool uses_structure_itself(int code) {
    return code == VNTLDSK_FORMAT_READ || code == VNTLDSK_SUM_FORMULA ||
           code == VNTLDSK_MOLECULE_RENDER_INFO || code == VNTLDSK_INCHI ||
           code == VNTLDSK_INCHI_KEY;
}

// Returns false and leaves the protein untouched for any other value; callers turn that into their
// own refusal message.
bool apply_inline_mods_option(Protein& protein, const std::string& value) {
    if (value == "include-all") {
        include_all_inline_mods(protein);
    } else if (value == "remove-unused") {
        remove_unused_inline_mods(protein);
    } else if (value == "resolve-to-known") {
        // Resolving needs the modification database services; the other two values change only the
        // protein.
        resolve_inline_mods_to_known(protein, database_modification_services());
    } else {
        return false;
    }
    return true;
}

void run_unary_protein_func(ProteinInput& input, int code, const char* options,
                            std::string& result) {
    // The code is checked first, so the table index below stays within kWorkers.
    check_function_code(code, kFirstUnaryCode, kLastUnaryCode, "Vantrel unary function code");
    // Mapped only for functions that read the protein, so the structure functions keep the
    // molfile's atoms as drawn.
    if (input.is_molfile && !uses_structure_itself(code)) {
        map_structure_onto_protein(input);
    }
    kWorkers[static_cast<std::size_t>(code - kFirstUnaryCode)].work(input, options, result);
}

}  // namespace quorvane
