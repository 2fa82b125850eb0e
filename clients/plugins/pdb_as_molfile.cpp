// The spreadsheet server's PDB plug-in: turns the text of a PDB file into a molfile that the
// core library reads. Bonds come from the CONECT records and, for the standard residues, from
// atom distances; stereo centres from the coordinates. The molfile gets a 2D layout, since it
// is drawn and read as a flat structure.
#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "clients/plugins/plugin_error.h"

namespace {

quorvane::plugins::LatestError latest_error;
std::string molfile;

std::string pdb_as_molfile(const char* pdb) {
    if (pdb == nullptr) {
        throw std::invalid_argument("No PDB text was given.");
    }
    std::unique_ptr<RDKit::RWMol> molecule(RDKit::PDBBlockToMol(pdb, true, true));
    if (molecule == nullptr || molecule->getNumAtoms() == 0) {
        throw std::invalid_argument("The PDB text holds no atoms.");
    }
    RDKit::MolOps::assignStereochemistryFrom3D(*molecule);
    RDDepict::compute2DCoords(*molecule);
    return RDKit::MolToMolBlock(*molecule);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* VSX_RDKit_latest_error_message() {
    return latest_error.text();
}

// On success *result points at the molfile, valid until the next call.
__attribute__((visibility("default"))) int VSX_RDKit_pdb_as_molfile(const char* pdb,
                                                                    char** result) {
    return latest_error.guard([&] {
        molfile = pdb_as_molfile(pdb);
        *result = molfile.data();
    });
}
}
