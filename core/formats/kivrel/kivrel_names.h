#pragma once
// How the modification names of a Kivrel expression resolve against its reference. The reader
// registers the inline definitions of an expression in the reference's own registry, renaming
// a definition whose name the reference already uses, and then looks every name up there
// before the default registry. The difference checks with the same rules that every name it
// writes reads back as the modification it stands for.

#include <set>
#include <string>
#include <vector>

namespace quorvane {

class KivrelDiff;
class Modification;
class Protein;
class ResidueModification;
class TerminalModification;

// ' ' + the name of every residue modification, 'N' / 'C' + the name of every terminal
// modification that the protein uses or holds in its inline registry.
std::set<std::string> kivrel_reference_names(const Protein& reference);

// The name an inline definition is registered under when its key (kind letter + name) is in
// the reference's names: "._inline_" + name, then "._inline_(2)_" + name, (3), ...
std::string kivrel_inline_name(const std::set<std::string>& reference_names, char kind_letter,
                               const std::string& name);

// The modifications an expression defines inline, each once, in order of first use: those
// not of the default registry.
struct KivrelInlineDefinitions {
    std::vector<const TerminalModification*> first_terminals;
    std::vector<const ResidueModification*> residues;
    std::vector<const TerminalModification*> last_terminals;
};
KivrelInlineDefinitions kivrel_inline_definitions(const KivrelDiff& diff);

// The reader's view of the names, once the definitions are registered.
class KivrelNameResolution {
  public:
    KivrelNameResolution(const Protein& reference, const KivrelInlineDefinitions& definitions);

    // Empty when every definition registers under a name of its own; else the reason.
    const std::string& definition_problem() const { return problem_; }

    // Whether the name of the modification, written in a section, is read as that very
    // modification or one of the same structure. `renames` as in insertions, substitutions,
    // prepends and appends; without, as in the listed residues of deletions, where only the
    // very record passes.
    bool residue_reads_back(const ResidueModification& modification, bool renames) const;
    bool terminal_reads_back(const TerminalModification& modification, int terminal) const;

  private:
    struct Registered {
        const Modification* record;
        std::string written;  // the name in the definition
        std::string name;     // the name it is registered under
    };
    // Kinds: 0 residue, 1 N-terminal, 2 C-terminal modifications.
    const Modification* find_definition(int kind, const std::string& name, bool exact) const;
    std::string renamed(int kind, const std::string& written) const;

    const Protein& reference_;
    std::set<std::string> reference_names_;
    std::vector<Registered> registered_[3];
    std::string problem_;
};

// Whether a name survives inside a section token: no white space or double quote, and its
// brackets balance as the reader reads them.
bool kivrel_readable_name(const std::string& name);

}  // namespace quorvane
