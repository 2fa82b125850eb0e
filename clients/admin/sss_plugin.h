#pragma once
// The substructure-search plug-in "vantrel_plugin_sss_rdkit.so" in the plug-in folder: one
// query structure at a time, matched against target molfiles. Loaded on first use; a failed
// load is tried again at the next use. Not re-entrant: window thread only.

#include <string>

#include "clients/admin/plugin_library.h"

namespace quorvane::admin {

inline constexpr char kSssPluginFileName[] = "vantrel_plugin_sss_rdkit.so";

class TSssPlugin {
  public:
    explicit TSssPlugin(std::string folder) : folder_(std::move(folder)) {}

    // Each loads the plug-in first and throws ClientError on failure; the plug-in's own
    // failures throw its latest error text.
    std::string LatestError();
    void SetQuery(const std::string& molfile);
    // The match text; empty when the target does not hold the query.
    std::string MapTarget(const std::string& molfile, unsigned char flag);

  private:
    void load();

    std::string folder_;
    TPluginLibrary library_;
};

}  // namespace quorvane::admin
