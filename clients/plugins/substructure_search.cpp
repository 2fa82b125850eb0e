// The administration program's substructure plug-in: holds one query structure and tells for
// a target molfile whether it holds the query, and where. Atoms match by element (and by
// charge, isotope or radical where the query gives one), bonds by order.
#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/Substruct/SubstructMatch.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "clients/plugins/plugin_error.h"

namespace {

quorvane::plugins::LatestError latest_error;
std::unique_ptr<RDKit::RWMol> query;
std::string match_text;

// Rings are matched as aromatic wherever they are, so that a ring drawn with the other
// alternation of double bonds still matches. Molfiles of modifications may carry odd
// valences: the valence check is left out, and a structure that cannot be made aromatic is
// matched as drawn.
std::unique_ptr<RDKit::RWMol> read_molfile(const char* molfile, const char* role) {
    if (molfile == nullptr || *molfile == '\0') {
        throw std::invalid_argument(std::string("The ") + role + " molfile is empty.");
    }
    std::unique_ptr<RDKit::RWMol> molecule(RDKit::MolBlockToMol(molfile, false, false));
    if (molecule == nullptr) {
        throw std::invalid_argument(std::string("The ") + role + " molfile holds no molecule.");
    }
    molecule->updatePropertyCache(false);
    auto aromatic = std::make_unique<RDKit::RWMol>(*molecule);
    try {
        unsigned int failed = 0;
        RDKit::MolOps::sanitizeMol(
            *aromatic, failed, RDKit::MolOps::SANITIZE_ALL ^ RDKit::MolOps::SANITIZE_PROPERTIES);
        return aromatic;
    } catch (const RDKit::MolSanitizeException&) {
        RDKit::MolOps::fastFindRings(*molecule);
        return molecule;
    }
}

// The matched target atoms, numbered from 1 as in the molfile, separated by commas; matches
// separated by semicolons. Empty: no match.
std::string match_list(const std::vector<RDKit::MatchVectType>& matches) {
    std::string text;
    for (const RDKit::MatchVectType& match : matches) {
        if (!text.empty()) {
            text += ';';
        }
        for (std::size_t i = 0; i < match.size(); ++i) {
            text += (i == 0 ? "" : ",") + std::to_string(match[i].second + 1);
        }
    }
    return text;
}

// Flag bit 0 set: the first match is enough; clear: every match.
std::string map(const RDKit::ROMol& pattern, const RDKit::ROMol& target, unsigned char flag) {
    RDKit::SubstructMatchParameters parameters;
    parameters.maxMatches = (flag & 1) != 0 ? 1 : 1000;
    parameters.uniquify = true;
    return match_list(RDKit::SubstructMatch(target, pattern, parameters));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* VantrelPlugin_latest_error_message() {
    return latest_error.text();
}

// Matches one target against a query given with it, leaving the held query alone. *match
// points at the match text, valid until the next call.
__attribute__((visibility("default"))) int VantrelPlugin_sss_map(const char* query_molfile,
                                                                 const char* target_molfile,
                                                                 unsigned char flag,
                                                                 const char** match) {
    return latest_error.guard([&] {
        const auto pattern = read_molfile(query_molfile, "query");
        match_text = map(*pattern, *read_molfile(target_molfile, "target"), flag);
        *match = match_text.c_str();
    });
}

// A null query forgets the held one.
__attribute__((visibility("default"))) int VantrelPlugin_sss_set_query(const char* molfile) {
    return latest_error.guard([&] {
        query.reset();
        if (molfile != nullptr) {
            query = read_molfile(molfile, "query");
        }
    });
}

__attribute__((visibility("default"))) int VantrelPlugin_sss_map_target(const char* molfile,
                                                                        unsigned char flag,
                                                                        const char** match) {
    return latest_error.guard([&] {
        if (query == nullptr) {
            throw std::logic_error("No substructure query has been set.");
        }
        match_text = map(*query, *read_molfile(molfile, "target"), flag);
        *match = match_text.c_str();
    });
}
}
