#pragma once
// The HVK reader. HVK is the system's line notation for proteins: chains of residues with
// their terminal groups, D forms, modifications by name and crosslink labels, followed by
// optional properties, for example
//   H-C(1)AK[Acetyl]C(1)-OH.(cyclo)-GG{d}A-(cyclo) name="two chains" id=P1
// Modification names resolve first in the protein's own inline registry (filled from
// "inline-mod" properties), then in the default registry. Every failure is an HvkReaderError
// that says where the reader stood; any input gives a protein or that error.

#include <cstdint>
#include <istream>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorvane {

class Chain;
class ChainTerminal;
class Protein;
class Residue;

// A bracketed modification name waiting for the registries.
struct PendingModificationName {
    static constexpr int kResidue = 0;
    static constexpr int kNTerminal = 1;
    static constexpr int kCTerminal = 2;

    std::int64_t position = -1;  // just after the opening bracket
    std::string name;
    int kind = kResidue;
    bool dform_request = false;  // "{d}" stood before the name
    Residue* residue = nullptr;  // the placeholder residue of kind kResidue
    ChainTerminal* terminal = nullptr;
    bool resolved = false;
};

// The two uses of one crosslink label.
struct CrosslinkEndpoints {
    char type = ' ';             // 'C' disulfide bridge, 'L' lactam bond, 'T' thioether bond
    std::int64_t position = -1;  // of the first use
    int uses = 0;
    char first_chain = ' ';
    char second_chain = ' ';
    int first_residue_index = -1;
    int second_residue_index = -1;
    int first_terminal = -1;  // -1 side chain, 0 N-terminal, 1 C-terminal
    int second_terminal = -1;
};

// The state of one reading; a reader may be used for several texts, one at a time.
class HvkReader {
  public:
    // Clears the protein and fills it from the stream. HvkReaderError on every failure,
    // leaving the protein with what was built until then. Names that neither registry knows
    // are appended to unmapped_modification_names() first.
    void read(std::istream& in, Protein& protein);

  private:
    // Characters: CR and LF are skipped, NUL and the stream's end are the end of input (-1).
    int take();
    // The same without skipping line breaks, and with NUL as a character.
    int take_raw();
    void put_back(int c);
    void put_back(const std::string& text);
    // Characters taken so far less those put back; -1 once the input has ended.
    std::int64_t offset() const;
    [[noreturn]] void fail(std::int64_t position, const std::string& reason) const;

    void read_chain();
    void read_n_end();
    void read_body();
    // After '(' or '[': the text up to the bracket that balances it, that bracket included.
    std::string read_bracketed(char open);
    void read_c_end(const std::string& candidate, std::int64_t bracket_position);
    // The label as the registry keeps it; sets `thioether`.
    std::string validated_label(const std::string& label, bool chain_context, bool& thioether,
                                std::int64_t position) const;
    void use_label(std::int64_t position, const std::string& label, int residue_index, int terminal,
                   bool thioether);
    void add_pending(std::int64_t position, const std::string& name, int kind, bool dform,
                     Residue* residue, ChainTerminal* terminal);

    void read_properties();
    void read_inline_definition(const std::string& value, std::int64_t value_position);
    void resolve_names();
    void make_crosslinks();

    std::vector<PendingModificationName> pending_;
    std::istream* stream_ = nullptr;
    // Where the next error of another class is reported.
    std::int64_t position_ = -1;
    std::string n_terminal_text_;
    std::string c_terminal_text_;
    Protein* protein_ = nullptr;
    Chain* chain_ = nullptr;
    // By label; a long text names thousands, each once or twice. The crosslinks are made in
    // the labels' order.
    std::unordered_map<std::string, CrosslinkEndpoints> crosslinks_;

    std::string put_back_;  // a stack: the next character is at the back
    std::int64_t taken_ = 0;
    bool ended_ = false;
    bool name_seen_ = false;
    bool id_seen_ = false;
};

// Reads one HVK text into the protein with the reader (see HvkReader::read).
void read_hvk(HvkReader& reader, std::istream& in, Protein& protein);

}  // namespace quorvane
