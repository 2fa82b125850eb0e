#pragma once
// The difference of a query protein against a reference protein: the residues to insert,
// delete or substitute inside the reference's chains and the residues and terminal changes
// to put before or after them, written as a Kivrel expression that the Kivrel reader applies
// to the reference to give the query. Chains are paired by their longest common runs of
// equal residues and aligned by divide and conquer on such runs; cyclic chains compare as
// rings. Residues and terminals compare by the structure keys of their modifications, so a
// modification under another name, or the mirror image of one on a D residue, is no edit.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvane {

class Chain;
class ChainTerminal;
class Protein;
class Residue;

struct KivrelEdit {
    static constexpr int kInsertion = 0;
    static constexpr int kDeletion = 1;
    static constexpr int kSubstitution = 2;

    int kind = kInsertion;
    // The residue to insert or the new residue of a substitution; null for a deletion.
    const Residue* query_residue = nullptr;
    // The reference residue after which to insert, or the one deleted or replaced.
    const Residue* reference_residue = nullptr;
};

// One residue or one terminal change to put before (prepend) or after (append) a chain.
struct KivrelExtensionTerm {
    char chain_letter = 'A';                  // of the reference chain
    const ChainTerminal* terminal = nullptr;  // a terminal change: the query's terminal
    const Residue* residue = nullptr;         // or a residue to add: the query's residue
};

// A candidate or chosen pairing of a query chain with a reference chain and their longest
// common run.
struct KivrelChainPair {
    const Chain* query = nullptr;
    const Chain* reference = nullptr;
    std::int32_t query_position = -1;
    std::int32_t reference_position = -1;
    // Residues matched at the end of both rings and left out of the alignment (cyclic only).
    std::int32_t matched_tail = 0;
    std::int32_t length = -1;
    std::int32_t score = -1;
};

// The options of the expression writer, by their characters in a difference parameter.
struct KivrelWriterOptions {
    bool star_name = false;      // '*': "*" in place of the reference's name
    bool chain_letters = false;  // 'L': chain letters in every locant (always with 2+ chains)
    bool list_deleted = false;   // 'D': the deleted residues before their locants
};

class KivrelDiff {
  public:
    // False until compute ran through; then error_text says why when it is set.
    bool ok = false;
    std::string error_text;
    std::vector<KivrelExtensionTerm> prepend_terms;  // per chain: terminal first, then residues
    std::vector<KivrelEdit> edits;                   // along each chain, chains in order
    std::vector<KivrelExtensionTerm> append_terms;   // per chain: residues, then terminal
    // Set when ok. The diff refers into both proteins, which must outlive it unchanged.
    const Protein* reference = nullptr;

    // Fills the diff. KivrelWriterError "Empty query protein.", "Too many chains: Only chains
    // A..Z can be named." and "No similarity - not all chains could be paired."; not ok, with
    // the reason in error_text, for "Differing number of chains.", for "Crosslinks differ."
    // (crosslinks that the expression could not carry over) and for modification names that
    // would not read back as the same modification. Failures of the layers below (a structure
    // key the InChI library refuses) become KivrelWriterError with their class name.
    void compute(const Protein& query, const Protein& reference_protein);

    // The distance: one per edit and per term.
    std::size_t edit_count() const {
        return prepend_terms.size() + edits.size() + append_terms.size();
    }

    // The expression, or ":: ERROR - " + error_text for a diff that is not ok.
    std::string write(const KivrelWriterOptions& options = {}) const;
};

// The reference name as an expression token: "*" for an empty name and for one with a line
// break (the reader drops line breaks everywhere); in double quotes, each inner quote doubled,
// when the reader would otherwise split it or take it for a section; else unchanged.
std::string quote_reference_name(const std::string& name);

}  // namespace quorvane
