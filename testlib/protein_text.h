#pragma once
// Test helper: a Protein from a compact text, the same form protein_summary writes, with
// terminal modifications in braces:
//
//   "A:{Ac}CYIQNCPLG{NH2} B:dAK[AcK] | SS A1-A6 | XL A2-B2 | TE A1-A9C | cyclo B"
//
// Chains are written in order, each as its locant, ':', an optional N-terminal modification
// {name}, the residues ("d" before a D form, a letter, or [name] for a modified residue) and an
// optional C-terminal modification {name}. After " | " follow crosslinks: SS (disulfide
// bridge), XL (lactam bond), TE (thioether bond), each between two endpoints written as
// locant, position from 1 and "N" or "C" for a terminal endpoint; "cyclo X" makes chain X
// head-to-tail cyclic. Modification names are looked up in `registry`. A malformed text fails
// the calling test.

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"

namespace quorvane::test {

namespace protein_text_detail {

inline std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(separator, start);
        parts.push_back(text.substr(start, found - start));
        if (found == std::string::npos) {
            return parts;
        }
        start = found + separator.size();
    }
}

struct End {
    Residue* residue = nullptr;
    int terminal = LactamCycle::kSideChain;
};

inline End parse_end(Protein& protein, const std::string& text) {
    End end;
    Chain* chain = protein.chain_by_locant(text.at(0));
    std::size_t digits = 1;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
        ++digits;
    }
    end.residue = chain->residue(std::stoi(text.substr(1, digits - 1)) - 1);
    if (digits < text.size()) {
        end.terminal = text[digits] == 'N' ? ChainTerminal::kN : ChainTerminal::kC;
    }
    return end;
}

// The text between `open` at `pos` and the matching `close`; pos moves past it.
inline std::string bracketed(const std::string& text, std::size_t& pos, char close) {
    const std::size_t end = text.find(close, pos);
    const std::string inner = text.substr(pos + 1, end - pos - 1);
    pos = end + 1;
    return inner;
}

inline void add_chain(Protein& protein, const std::string& text,
                      const ModificationTranslator& registry) {
    Chain* chain = protein.add_chain(text.substr(0, 1), 0);
    std::size_t pos = 2;
    if (pos < text.size() && text[pos] == '{') {
        const std::string name = bracketed(text, pos, '}');
        chain->terminal(ChainTerminal::kN)
            ->set_modification(registry.name2terminal_modification(name, ChainTerminal::kN));
    }
    while (pos < text.size() && text[pos] != '{') {
        const bool dform = text[pos] == 'd';
        if (dform) {
            ++pos;
        }
        Residue* residue = nullptr;
        if (text[pos] == '[') {
            ResidueModificationPtr modification =
                registry.name2modification(bracketed(text, pos, ']'));
            residue = chain->add_residue(modification->residue_number);
            residue->set_modification(modification);
        } else {
            residue = chain->add_residue_letter(text[pos++]);
        }
        residue->set_dform(dform);
    }
    if (pos < text.size()) {
        const std::string name = bracketed(text, pos, '}');
        chain->terminal(ChainTerminal::kC)
            ->set_modification(registry.name2terminal_modification(name, ChainTerminal::kC));
    }
}

}  // namespace protein_text_detail

// Fills an empty protein from the compact text.
inline void read_protein_text(Protein& protein, const std::string& text,
                              const ModificationTranslator& registry = default_translator()) {
    using namespace protein_text_detail;
    const std::vector<std::string> parts = split(text, " | ");
    std::istringstream chains(parts.at(0));
    std::string chain_text;
    while (chains >> chain_text) {
        add_chain(protein, chain_text, registry);
    }
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& link = parts[i];
        const std::string kind = link.substr(0, link.find(' '));
        const std::string rest = link.substr(link.find(' ') + 1);
        if (kind == "cyclo") {
            Chain* chain = protein.chain_by_locant(rest.at(0));
            ASSERT_EQ(protein.add_lactam_cycle(chain->residues().front().get(),
                                               chain->residues().back().get(), ChainTerminal::kN,
                                               ChainTerminal::kC, LactamCycle::kLactam),
                      nullptr);
            continue;
        }
        const std::vector<std::string> ends = split(rest, "-");
        ASSERT_EQ(ends.size(), 2u) << link;
        const End from = parse_end(protein, ends[0]);
        const End to = parse_end(protein, ends[1]);
        if (kind == "SS") {
            protein.add_disulfide_bridge(from.residue, to.residue, "");
        } else {
            ASSERT_TRUE(kind == "XL" || kind == "TE") << link;
            protein.add_lactam_cycle(from.residue, to.residue, from.terminal, to.terminal,
                                     kind == "XL" ? LactamCycle::kLactam : LactamCycle::kThioether);
        }
    }
}

}  // namespace quorvane::test
