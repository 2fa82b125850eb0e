#pragma once
// The modification registry: residue and terminal modifications by primary name,
// alternative name, GPMAW name, UniProt name and structure key, and the UniProt terminal
// complexes. One process-wide default registry holds the modifications of the database (the
// database layer fills it on demand and clears it); a protein may own a second one for the
// modifications defined inline in its text.
//
// Ownership: the name maps hold the registry's only owning references (std::shared_ptr);
// residues and chain ends share them. The key maps hold std::weak_ptr and never keep a record
// alive. Re-registering a name replaces the record: the old one leaves every map (its key
// entries by the keys it was filed under) and, while something still uses it, is renamed
// "<expired>" + name and keeps working for its users.
//
// Primary, alternative and GPMAW names match exactly first, then ignoring case. Inserts never
// replace an entry unless the operation removed it first. Terminal operations take the
// terminal index 0 (N-terminal) or 1 (C-terminal); each end has maps of its own.
//
// Errors: ModificationTranslatorError for unknown names and refused registrations,
// ModificationTranslatorParameterError for bad arguments and refused deletions,
// std::runtime_error for broken invariants (never expected).

#include <array>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/protein/registry/case_folded_map.h"
#include "core/protein/registry/modification.h"

namespace quorvane {

class ModificationTranslator {
  public:
    // The transform of a name that denotes the D form; a primary name has none ('\0').
    static constexpr char kDForm = 'd';
    static constexpr char kNoTransform = '\0';
    // What the "try" look-ups report for a name they did not find.
    static constexpr char kNotFound = ' ';

    using ResidueNames = CaseFoldedMap<ResidueModificationPtr>::Entries;
    using TerminalNames = CaseFoldedMap<TerminalModificationPtr>::Entries;

    ModificationTranslator() = default;
    ModificationTranslator(const ModificationTranslator&) = delete;
    ModificationTranslator& operator=(const ModificationTranslator&) = delete;

    // Residue modifications.

    // Registers a residue modification on the residue of the one-letter code; a registered
    // record of the same name is replaced. Non-empty UniProt names become alternative names
    // (the D-form one with transform 'd'); their failure leaves the new record registered.
    // Non-empty structure keys file the record in the key maps.
    ResidueModificationPtr register_modification(const std::string& name,
                                                 const std::string& uniprot_name,
                                                 const std::string& uniprot_name_dform,
                                                 char residue_letter,
                                                 std::shared_ptr<const Molecule> structure,
                                                 const std::string& structure_key,
                                                 const std::string& structure_key_mirrored);
    // The same with the structure read from a molfile by the process-wide MDL reader.
    ResidueModificationPtr register_modification_molfile(const std::string& name,
                                                         const std::string& uniprot_name,
                                                         const std::string& uniprot_name_dform,
                                                         char residue_letter, std::istream& molfile,
                                                         const std::string& structure_key,
                                                         const std::string& structure_key_mirrored);
    // Refused while anything besides the registry uses the record. Alternative and GPMAW
    // names of the record stay.
    void delete_residue_modification(const std::string& name);
    // Gives the record registered under `name` (exactly) the primary name `new_name`: the name
    // maps file it anew, and the alternative, GPMAW and terminal complex entries that named
    // it name it under the new name. Its users keep the record and from then on write the new
    // name. ModificationTranslatorParameterError, before anything changes, when the name is
    // not registered or the new name is empty or registered already (exactly).
    void rename_residue_modification(const std::string& name, const std::string& new_name);
    // transform: kDForm or kNoTransform. Moves an existing alternative name to the new
    // primary, except that a UniProt name can neither be taken over by another modification
    // nor serve the other form of its own.
    void register_alt_name(const std::string& alt_name, const std::string& primary_name,
                           char transform);
    // Filed under the base residue's letter: one GPMAW name may mean different modifications
    // on different residues.
    void register_gpmaw_name(const std::string& gpmaw_name, const std::string& primary_name);

    ResidueModificationPtr name2modification(std::string_view name) const;
    ResidueModificationPtr try_name2modification(std::string_view name) const;
    // By primary or alternative name; transform: kNoTransform for a primary name, else the
    // alternative name's transform.
    ResidueModificationPtr any_name2modification(std::string_view name, char& transform) const;
    // As any_name2modification, but first in `second` when given (its hit wins); the null
    // record and transform kNotFound when neither knows the name.
    ResidueModificationPtr try_any_name2modification(
        std::string_view name, char& transform,
        const ModificationTranslator* second = nullptr) const;
    ResidueModificationPtr gpmaw_name2modification(std::string_view gpmaw_name,
                                                   char residue_letter) const;
    // By structure key or mirrored structure key; empty when no live record has the key.
    std::weak_ptr<ResidueModification> key2modification(std::string_view key) const;

    // Terminal modifications.

    // The structure must have exactly one R-group atom.
    TerminalModificationPtr register_terminal_modification(
        const std::string& name, int terminal, std::shared_ptr<const Molecule> structure,
        const std::string& structure_key);
    TerminalModificationPtr register_terminal_modification_molfile(
        const std::string& name, int terminal, std::istream& molfile,
        const std::string& structure_key);
    void delete_terminal_modification(const std::string& name, int terminal);
    // As rename_residue_modification, at one end.
    void rename_terminal_modification(const std::string& name, const std::string& new_name,
                                      int terminal);
    void register_alt_terminal_name(const std::string& alt_name, const std::string& primary_name,
                                    int terminal);
    void register_gpmaw_terminal_name(const std::string& gpmaw_name,
                                      const std::string& primary_name, int terminal);

    TerminalModificationPtr name2terminal_modification(std::string_view name, int terminal) const;
    TerminalModificationPtr try_name2terminal_modification(std::string_view name,
                                                           int terminal) const;
    TerminalModificationPtr any_name2terminal_modification(std::string_view name,
                                                           int terminal) const;
    TerminalModificationPtr try_any_name2terminal_modification(
        std::string_view name, int terminal, const ModificationTranslator* second = nullptr) const;
    TerminalModificationPtr gpmaw_name2terminal_modification(std::string_view gpmaw_name,
                                                             int terminal) const;
    std::weak_ptr<TerminalModification> key2terminal_modification(std::string_view key,
                                                                  int terminal) const;

    // Terminal complexes (UniProt terminal names). Either residue_no is 1..23 and the
    // residue modification name empty, or residue_no is 0 and the name is that of a
    // registered residue modification. A composition already registered keeps its first name.
    void register_terminal_mod_complex(const std::string& complex_name,
                                       const std::string& terminal_mod_name, int terminal,
                                       int residue_no, const std::string& residue_mod_name,
                                       bool d_form);
    TerminalComplex name2terminal_mod_complex(std::string_view complex_name, int terminal) const;
    std::string terminal_complex_uniprot_name(int terminal, const std::string& terminal_mod_name,
                                              int residue_no, const std::string& residue_mod_name,
                                              bool d_form) const;

    // Empties every map and the terminal complex key cache. Records keep their names and
    // live on while used.
    void clear();

    // The registered records by primary name, in byte order.
    const ResidueNames& residue_modifications() const { return residue_names_.entries(); }
    const TerminalNames& terminal_modifications(int terminal) const;

    // Structure keys of chain ends joined with their residues, kept for the structure-key
    // notation; this registry only empties it when a registered record is replaced or
    // deleted, or the registry is cleared.
    std::map<std::string, std::string>& terminal_complex_key_cache() {
        return terminal_complex_key_cache_;
    }

  private:
    struct AltName {
        std::string primary;
        char transform;
    };

    // Non-throwing look-ups by primary or alternative name, exact case first.
    const ResidueModificationPtr* find_residue(std::string_view name) const;
    const AltName* find_alt_name(std::string_view name) const;
    const TerminalModificationPtr* find_terminal(std::string_view name, int terminal) const;
    const std::string* find_alt_terminal_name(std::string_view name, int terminal) const;

    // Takes a registered record out of the name and key maps, renaming it "<expired>" + name
    // when `expire_if_used` is set and something besides the registry still holds it.
    void unregister_residue_modification(const std::string& name, const char* operation,
                                         bool expire_if_used);
    void unregister_terminal_modification(const std::string& name, int terminal,
                                          const char* operation, bool expire_if_used);
    // Renames a residue (terminal < 0) or terminal modification in the terminal complexes of
    // both ends (residue) or of its end, and files their composite keys anew.
    void rename_in_terminal_complexes(const std::string& name, const std::string& new_name,
                                      int terminal);

    CaseFoldedMap<ResidueModificationPtr> residue_names_;
    std::array<CaseFoldedMap<TerminalModificationPtr>, 2> terminal_names_;
    std::map<std::string, std::weak_ptr<ResidueModification>, std::less<>> residue_keys_;
    std::array<std::map<std::string, std::weak_ptr<TerminalModification>, std::less<>>, 2>
        terminal_keys_;
    CaseFoldedMap<AltName> alt_names_;
    std::array<CaseFoldedMap<std::string>, 2> alt_terminal_names_;
    std::array<CaseFoldedMap<TerminalComplex>, 2> terminal_complexes_;
    std::array<std::map<std::string, std::string, std::less<>>, 2> complex_composite_keys_;
    CaseFoldedMap<std::string> gpmaw_names_;
    std::array<CaseFoldedMap<std::string>, 2> gpmaw_terminal_names_;
    std::map<std::string, std::string> terminal_complex_key_cache_;
};

// The process-wide registry of the database's modifications; built empty on first use.
ModificationTranslator& default_translator();

// Modification names that readers failed to map, in the order met, repeats kept. Readers
// append; the exported interface loads the names from the database and empties the list.
std::vector<std::string>& unmapped_modification_names();

// c followed by the text.
std::string prefix_char(char c, std::string_view text);

}  // namespace quorvane
