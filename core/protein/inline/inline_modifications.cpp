/*
 * Reads and writes inline modification definitions: property values of the form
 * "inline-mod=<kind>,[<name>],<formula>,<Base64 structure>" that travel with a protein's text. The
 * same definitions can also be written as SD file records. parse_inline_mod splits and checks one
 * definition, decodes its structure into a molecule, and advances a character position used in
 * error messages. read_inline_mod_block turns a failure into an exception and otherwise registers
 * the modification in the protein's inline translator. The writers walk that translator, and
 * strip_inline_mod_properties removes such properties from text.
 */
#include "core/protein/inline/inline_modifications.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "core/base/base64.h"
#include "core/base/errors.h"
#include "core/base/text_utils.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/formula/formula.h"
#include "core/molecule/mdl/mdl_writer.h"
#include "core/molecule/model/molecule.h"
#include "core/molecule/qvnmol/qvnmol.h"
#include "core/molecule/qvnmol/qvnmol_format.h"
#include "core/protein/checks/modification_checks.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"

namespace quorvane {
namespace {

constexpr std::string_view kPropertyPrefix = "inline-mod=";
constexpr std::string_view kPropertyKey = "inline-mod";
constexpr std::string_view kResidueWord = "residue";
constexpr std::string_view kTerminalWord = "terminal";
const std::string kTooFewTokens =
    "Not enough tokens in inline mod data block. Expected four comma-separated values.";

// Suffix test: whether the kind ends with the word, so that "K-residue" counts as a residue kind
// and "N-terminal" as a terminal kind.
bool ends_with_word(const std::string& kind, std::string_view word) {
    return kind.size() >= word.size() &&
           kind.compare(kind.size() - word.size(), word.size(), word.data(), word.size()) == 0;
}

// The name value "[...]" that starts at `open` and whose brackets balance, when a comma
// follows it: its end (one past the closing bracket). npos otherwise.
std::size_t balanced_name_end(const std::string& text, std::size_t open) {
    // Example: in "N-terminal,[a[b],c],F,X" the name starts at '['. Depth runs 1, 2, 1, 0, and the
    // closing bracket is followed by ',', so the index of that comma is returned. This lets names
    // hold commas and nested brackets. Without a comma after the balanced close the result is
    // npos, and the caller falls back to the next plain comma.
    if (open >= text.size() || text[open] != '[') {
        return std::string::npos;
    }
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '[') {
            ++depth;
        } else if (text[i] == ']' && --depth == 0) {
            return i + 1 < text.size() && text[i + 1] == ',' ? i + 1 : std::string::npos;
        }
    }
    return std::string::npos;
}

// Whether the third value is the encoded structure of an older three-value definition: its
// first eight characters decode to bytes that begin with the magic. A sum formula never
// does, even when it starts with the magic's first Base64 character.
// The binary format carries any bond order, molfiles only single, double and triple bonds. A
// structure with other orders reads but builds differently in each expansion mode, and no
// molfile could be written of it.
void check_bond_orders(const Molecule& structure) {
    // Each bond order must lie in 1..3; the first one outside throws StructureCheckError naming
    // "Bond cardinality".
    for (const Bond* bond : structure.bonds) {
        check_range<StructureCheckError>(bond->order, 1, 3, "Bond cardinality");
    }
}

bool is_encoded_structure(const std::string& value) {
    // Eight Base64 characters decode to six bytes, which are compared against the start of the
    // magic.
    constexpr std::size_t kProbe = 8;
    if (value.size() < kProbe) {
        return false;
    }
    try {
        const std::string bytes = base64_decode(std::string_view(value).substr(0, kProbe));
        // A decode shorter than the magic gives false, and a decode error is caught below and also
        // gives false, so any value that is not valid Base64 counts as a formula.
        return bytes.size() >= qvnmol::kMagic.size() &&
               std::equal(qvnmol::kMagic.begin(), qvnmol::kMagic.end(), bytes.begin(),
                          [](std::uint8_t m, char b) { return m == static_cast<std::uint8_t>(b); });
    } catch (const Base64DecoderError&) {
        return false;
    }
}

// At most 20 characters of a definition are quoted in a read error; shorter text is taken whole.
std::string first_characters(const std::string& text) {
    return text.substr(0, 20);
}

// The structure is written in the binary qvnmol format and that byte string is Base64-encoded,
// which is the form is_encoded_structure probes for on reading.
std::string encoded_structure(const Molecule& structure) {
    std::ostringstream bytes;
    write_qvnmol(structure, bytes);
    return base64_encode(bytes.str());
}

void write_definition(std::ostream& out, char separator, const std::string& kind,
                      const std::string& name_prefix, const std::string& name,
                      const Molecule& structure) {
    // Both made before anything is written, so a failing structure leaves no partial line.
    const std::string formula = Formula(structure).gpmaw_text(false);
    const std::string encoded = encoded_structure(structure);
    // The written form puts the kind first, then the name prefix and name in brackets, then the
    // formula and the encoded structure, each separated by a comma, with `separator` in front.
    out << separator << kPropertyPrefix << kind << ",[" << name_prefix << name << "]," << formula
        << ',' << encoded;
}

// The molfile with its line feeds as CR LF and exactly one line end after its last line.
void write_molfile_crlf(const Molecule& structure, std::ostream& out) {
    std::ostringstream buffer;
    MdlWriter::instance().write(structure, buffer);
    std::string text = buffer.str();
    // Trailing line feeds are dropped first, so the record ends with exactly one CR LF however
    // many line ends the molfile writer appended.
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    for (const char c : text) {
        if (c == '\n') {
            out << "\r\n";
        } else {
            out << c;
        }
    }
    out << "\r\n";
}

void write_data_item(std::ostream& out, const char* field, const std::string& value) {
    // An SD data item: the header line with the field name in angle brackets, the value, and a
    // blank line, all with CR LF ends.
    out << ">  <" << field << ">\r\n" << value << "\r\n\r\n";
}

}  // namespace

int terminal_symbol2index(char symbol) {
    if (symbol == 'N') {
        return ChainTerminal::kN;
    }
    if (symbol == 'C') {
        return ChainTerminal::kC;
    }
    // Only 'N' and 'C' name terminals; any other symbol throws, with the character rendered for
    // the message.
    throw std::runtime_error("Invalid terminal symbol '" + char_for_message(symbol) + "'.");
}

bool parse_inline_mod(const std::string& definition, std::string& name, std::string& kind,
                      char& letter, Molecule& target, std::int64_t& position, std::string& error) {
    // The kind is the text before the first comma. The name ends at the comma after its balanced
    // brackets, or else at the next comma. The third value runs to the next comma, and the
    // remaining text is the structure. At least three commas are needed.
    const std::size_t first = definition.find(',');
    if (first == std::string::npos) {
        error = kTooFewTokens;
        return false;
    }
    std::size_t second = balanced_name_end(definition, first + 1);
    if (second == std::string::npos) {
        second = definition.find(',', first + 1);
    }
    const std::size_t third =
        second == std::string::npos ? std::string::npos : definition.find(',', second + 1);
    if (third == std::string::npos) {
        error = kTooFewTokens;
        return false;
    }
    kind = definition.substr(0, first);
    const std::string name_value = definition.substr(first + 1, second - first - 1);
    const std::string third_value = definition.substr(second + 1, third - second - 1);

    // The "inline-mod=" prefix is removed only when something follows it. The position is advanced
    // by its length so that error positions count within the text as given.
    if (kind.size() >= kPropertyPrefix.size() + 1 && kind.starts_with(kPropertyPrefix)) {
        kind.erase(0, kPropertyPrefix.size());
        position += static_cast<std::int64_t>(kPropertyPrefix.size());
    }
    // The shortest valid kind, a letter, '-' and "residue", has 9 characters.
    if (kind.size() < 9) {
        error = "Invalid modification type '" + kind + "'.";
        return false;
    }
    // The letter is the residue letter for residue kinds, or 'N' or 'C' for terminal kinds; the
    // terminal symbol is checked only when registering.
    letter = kind[0];
    if (kind[1] != '-') {
        error = "Invalid modification type '" + kind + "' - needs hyphen as its second character.";
        return false;
    }
    const std::string_view word = std::string_view(kind).substr(2);
    if (word != kResidueWord && word != kTerminalWord) {
        error =
            "Invalid modification type '" + kind + "' - must end with '-residue' or '-terminal'.";
        return false;
    }
    position += static_cast<std::int64_t>(kind.size()) + 1;

    // At least "[x]": a non-empty name between two brackets.
    if (name_value.size() < 3) {
        error = "Invalid modification name '" + name_value +
                "' - must be a non-blank name enclosed in square brackets.";
        return false;
    }
    if (name_value.front() != '[' || name_value.back() != ']') {
        error = "Invalid modification name '" + name_value +
                "' - the name must be enclosed in square brackets.";
        return false;
    }
    name = name_value.substr(1, name_value.size() - 2);
    try {
        check_modification_name(name);
    } catch (const std::exception& failure) {
        error = describe_exception(failure);
        return false;
    }
    // The position moves past the name, its two brackets and the comma.
    position += static_cast<std::int64_t>(name.size()) + 3;

    std::string encoded;
    // In the older three-value form the third value is already the structure. Otherwise it is the
    // formula, which is skipped unchecked, and the structure is the rest of the text. For example,
    // in "K-residue,[Ac],C2H2O,<Base64>" the third value C2H2O does not decode to the magic, so it
    // is skipped.
    if (!third_value.empty() && is_encoded_structure(third_value)) {
        encoded = third_value;
    } else {
        position += static_cast<std::int64_t>(third_value.size()) + 1;
        encoded = definition.substr(third + 1);
        if (encoded.empty()) {
            error = "Missing encoded molfile.";
            return false;
        }
    }
    try {
        // Any failure in decoding, reading, the bond-order check or validation becomes the error
        // text. Validation is told whether the kind is a residue kind.
        std::istringstream bytes(base64_decode(encoded));
        read_qvnmol(bytes, target);
        check_bond_orders(target);
        validate_modification_structure(target, ends_with_word(kind, kResidueWord));
    } catch (const std::exception& failure) {
        error = describe_exception(failure);
        return false;
    }
    return true;
}

void read_inline_mod_block(const std::string& definition, Protein& protein) {
    // A fresh molecule on the default periodic table; on success, its shared ownership is moved
    // into the translator.
    auto structure = std::make_shared<Molecule>("", default_periodic_table());
    std::string name;
    std::string kind;
    char letter = 0;
    std::int64_t position = 0;
    std::string error;
    if (!parse_inline_mod(definition, name, kind, letter, *structure, position, error)) {
        throw std::runtime_error("Unable to read inline modification '" +
                                 first_characters(definition) + "...' error near character " +
                                 to_string(position) + ": '" + error + "'.");
    }
    ModificationTranslator& translator = protein.make_inline_translator();
    // Terminal kinds map their letter to a terminal index, which can throw for a letter other than
    // N or C; residue kinds register under their letter.
    if (ends_with_word(kind, kTerminalWord)) {
        translator.register_terminal_modification(name, terminal_symbol2index(letter),
                                                  std::move(structure), "");
    } else {
        translator.register_modification(name, "", "", letter, std::move(structure), "", "");
    }
}

void write_inline_residue_mod(const ResidueModification& modification, std::ostream& out,
                              char separator, const std::string& name_prefix) {
    write_definition(out, separator, residue_letter(modification.residue_number) + "-residue",
                     name_prefix, modification.name, *modification.structure);
}

void write_inline_terminal_mod(int terminal, const TerminalModification& modification,
                               std::ostream& out, char separator, const std::string& name_prefix) {
    const std::string kind = terminal == ChainTerminal::kN ? "N-terminal" : "C-terminal";
    write_definition(out, separator, kind, name_prefix, modification.name, *modification.structure);
}

void write_inline_mods(const Protein& protein, std::ostream& out, char separator) {
    const ModificationTranslator* translator = protein.inline_translator();
    if (translator == nullptr) {
        return;
    }
    // Properties are written in the order N-terminal, residue, then C-terminal definitions, each
    // in the translator's iteration order; the name prefix keeps its default.
    for (const auto& [name, record] : translator->terminal_modifications(ChainTerminal::kN)) {
        write_inline_terminal_mod(ChainTerminal::kN, *record, out, separator);
    }
    for (const auto& [name, record] : translator->residue_modifications()) {
        write_inline_residue_mod(*record, out, separator);
    }
    for (const auto& [name, record] : translator->terminal_modifications(ChainTerminal::kC)) {
        write_inline_terminal_mod(ChainTerminal::kC, *record, out, separator);
    }
}

void write_inline_mods_sdfile(const Protein& protein, std::ostream& out) {
    const ModificationTranslator* translator = protein.inline_translator();
    if (translator == nullptr) {
        return;
    }
    // SD records list N-terminal and then C-terminal definitions before the residue definitions.
    // Each record ends in "$$$$", and only residue records carry the mirrored structure key.
    for (const int terminal : {ChainTerminal::kN, ChainTerminal::kC}) {
        for (const auto& [name, record] : translator->terminal_modifications(terminal)) {
            write_molfile_crlf(*record->structure, out);
            write_data_item(out, "type",
                            terminal == ChainTerminal::kN ? "N-terminal" : "C-terminal");
            write_data_item(out, "primary_name", record->name);
            write_data_item(out, "structure_key", record->structure_key());
            out << "$$$$\r\n";
        }
    }
    for (const auto& [name, record] : translator->residue_modifications()) {
        write_molfile_crlf(*record->structure, out);
        write_data_item(out, "type", residue_letter(record->residue_number) + "-residue");
        write_data_item(out, "primary_name", record->name);
        write_data_item(out, "structure_key", record->structure_key());
        write_data_item(out, "structure_key_mirrored", record->structure_key_mirrored());
        out << "$$$$\r\n";
    }
}

// Searches backwards for "inline-mod". A match counts only when a whitespace character precedes it
// and optional whitespace, '=', optional whitespace and a non-empty value follow. The erased span
// runs from that preceding whitespace to the first whitespace after the value. Example: "H-A-OH
// inline-mod=K-residue,[Ac],F,X id=1" becomes "H-A-OH id=1".
std::string strip_inline_mod_properties(const std::string& source) {
    std::string text = source;
    std::size_t limit = text.size();
    while (limit > 0) {
        const std::size_t at = text.rfind(kPropertyKey, limit - 1);
        if (at == std::string::npos) {
            break;
        }
        // The next search starts strictly before this match, and erasing at or after it leaves
        // earlier indices unchanged.
        limit = at;
        // A key at the very start of the text, or inside another word, is kept.
        if (at == 0 || !is_c_space(text[at - 1])) {
            continue;
        }
        std::size_t p = at + kPropertyKey.size();
        while (p < text.size() && is_c_space(text[p])) {
            ++p;
        }
        if (p >= text.size() || text[p] != '=') {
            continue;
        }
        ++p;
        while (p < text.size() && is_c_space(text[p])) {
            ++p;
        }
        if (p >= text.size()) {
            continue;
        }
        while (p < text.size() && !is_c_space(text[p])) {
            ++p;
        }
        text.erase(at - 1, p - (at - 1));
    }
    return text;
}

}  // namespace quorvane
