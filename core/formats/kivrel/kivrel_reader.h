#pragma once
// The Kivrel reader. A Kivrel expression states a protein as edits of a reference protein:
//   [Ac]- endo-G(5) des-(7-8) R(3) Ref -GG-OH inline-mod=...
// sets the N-terminal to Ac, inserts G after residue 5, deletes residues 7 and 8, puts R in
// place of residue 3 and appends GG with a plain C-terminal, all on the reference named Ref
// ("*" names any reference). Locants always count the reference's own residues. The reader
// applies such an expression to the reference in place.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/protein/registry/modification.h"

namespace quorvane {

class Chain;
class Protein;
class Residue;

// The section tokens of one expression, each with the position of its first character, and
// the names under which inline definitions were registered when their own names were taken.
struct KivrelSections {
    struct Section {
        std::string token;  // empty when the expression has no such section
        std::int64_t position = 0;
    };
    Section prepends;
    Section insertions;
    Section substitutions;
    Section deletions;
    Section appends;
    // ' ' + name of a residue modification, or 'N' / 'C' + name of a terminal modification,
    // as written in its definition -> the name it was registered under.
    std::map<std::string, std::string> inline_renames;
};

// One read; make a reader per expression.
class KivrelReader {
  public:
    // Applies the expression to the protein, which keeps its name, ID and comments. Every
    // failure is a KivrelReaderError and leaves the protein half-changed: parse the
    // reference again before another try. Modification names that no registry maps are
    // appended to unmapped_modification_names() before the read fails.
    void read(std::istream& in, Protein& protein);

  private:
    // A residue as written in a section: "{d}" and a one-letter code or a bracketed name.
    struct ListedResidue {
        int residue_number = 0;
        bool dform = false;
        bool named = false;
        std::string name;
        std::size_t name_offset = 0;  // of the '[' in the token
        ResidueModificationPtr modification;
    };
    struct Locant {
        char chain = 'A';
        std::int64_t first = 0;
        std::int64_t last = 0;
    };
    struct Insertion {
        char chain;
        std::int64_t position;
        int item;
        std::size_t begin;  // the residues: token[begin, end)
        std::size_t end;
    };

    // Token phase.
    int take();  // the next character as unsigned char, or -1 at the end of the input
    bool at_end();
    void next_token();
    void read_properties();
    void read_inline_definition();
    void collect_modification_names();
    [[noreturn]] void fail_at_stream(const std::string& message) const;

    // Elements of a section token; the cursor moves through `token_`.
    char current(const char* activity) const;
    void advance_in_token(const char* activity);
    [[noreturn]] void fail_in_token(const std::string& message) const;
    Locant read_locant();
    char read_chain_locant();
    std::string read_modification_name();
    ListedResidue read_residue();
    void lookup_residue_modification(ListedResidue& residue);
    TerminalModificationPtr lookup_terminal_modification(const std::string& name, int terminal,
                                                         std::size_t offset);
    void record_unmapped_name(const std::string& name, const char* kind, std::size_t offset);
    void mark_residue_edit(Residue& residue, int mark, const std::string& locant) const;
    Chain* chain_of(char letter) const;
    Chain& claim_end_chain(const char* edit);

    // Sections, applied in this order; each names its failures with its prefix.
    void apply_section(const KivrelSections::Section& section, const char* prefix,
                       void (KivrelReader::*apply)());
    void apply_deletions();
    void apply_substitutions();
    void apply_insertions();
    void apply_prepends();
    void apply_appends();
    void renumber_protein();

    std::istream* input_ = nullptr;
    Protein* protein_ = nullptr;
    std::int64_t taken_ = 0;  // characters taken from the input
    bool ended_ = false;

    std::string token_;
    std::int64_t token_position_ = 0;
    bool quoted_ = false;
    std::size_t cursor_ = 0;

    KivrelSections sections_;
    std::set<std::string> reference_names_;
    bool names_collected_ = false;

    std::int64_t first_unmapped_position_ = -2;
    std::string first_unmapped_kind_;
    std::string first_unmapped_name_;
};

}  // namespace quorvane
