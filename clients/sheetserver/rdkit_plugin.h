#pragma once
// The RDKit plug-in that turns PDB text into a molfile: an outside library loaded on first use
// by its absolute path and kept until the process ends. Process-wide; one thread.

#include <string>

namespace quorvane::sheetserver {

inline constexpr const char* kRDKitPluginName = "vantrel_for_spreadsheets_rdkit.so";

// Loads <home>lib/<kRDKitPluginName> when not yet loaded (home with a trailing '/') and
// converts. Throws std::runtime_error "Unable to load library \"...\".", "Unable to resolve
// address of function \"...\".", or the plug-in's latest error text when it fails.
std::string RDKitPdbAsMolfile(const std::string& home, const std::string& pdb_text);

}  // namespace quorvane::sheetserver
