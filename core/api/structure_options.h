#pragma once
// The options of the two structure functions: the molfile of a protein (code 1013) and the
// molecule render info (code 1015). Both read every option and check it whole; the render
// options take one grammar whatever the protein argument is, so a molfile argument is refused
// the same bad options as a protein.

#include <optional>
#include <string>

#include "core/structure/builder/molecule_builder.h"

namespace quorvane {

// Code 1013: "key=value" pairs.
struct MolfileOptions {
    ExpansionMode expansion_mode = ExpansionMode::kAll;
    int residues_per_line = MoleculeBuilder::kNoLimit;
    int max_x_coordinate = MoleculeBuilder::kNoLimit;
    // Element numbers.
    std::optional<int> residue_proxy_element;
    std::optional<int> proxy_chain_max_length;
    // Repeated pairs append to it.
    std::string explicit_hydrogen_mask;
    std::optional<int> x_proxy_element;
    std::optional<int> repeating_group_max_count;
    int expansion_context = 0;
    int condensed_chain_threshold = 0;
};

// A null text means every default. KeyValueReaderError for a malformed pair, std::runtime_error
// for a bad key or value.
MolfileOptions read_molfile_options(const char* text);

// Code 1015: "key=value" pairs when the text holds a '=', else letters.
struct RenderOptions {
    ExpansionMode expansion_mode = ExpansionMode::kMinimal;
    // 0..3, see MoleculeRenderInfoWriter::hydrogen_label_mode.
    int hydrogen_mode = 0;
    int residues_per_line = MoleculeBuilder::kNoLimit;
    int max_x_coordinate = MoleculeBuilder::kNoLimit;
    bool label_name = false;
    bool label_structures = false;
    // Every n-th residue numbered; 0 for no numbering.
    int number_every = 0;
    bool absolute_numbering = false;
};

// A null text means every default. KeyValueReaderError for a malformed pair, std::runtime_error
// for a bad key, letter or value.
RenderOptions read_render_options(const char* text);

}  // namespace quorvane
