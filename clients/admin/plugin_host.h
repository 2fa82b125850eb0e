#pragma once
// The outside plug-in host "vantrel_plugins.so" in the plug-in folder, which runs named
// chemistry plug-ins (the program uses its pKa calculator). Loaded on first use; its runtime
// is started once and shut down with this object. Not re-entrant: window thread only.

#include <string>

#include "clients/admin/plugin_library.h"

namespace quorvane::admin {

inline constexpr char kPluginHostFileName[] = "vantrel_plugins.so";
inline constexpr char kPkaPluginName[] = "ChemAxon_pKa_Calculator";

class TPluginHost {
  public:
    explicit TPluginHost(std::string folder) : folder_(std::move(folder)) {}
    ~TPluginHost();

    bool RuntimeInitialised() const { return initialised_; }
    // Start text: the folder, ";" and the class path.
    void InitRuntime(const std::string& class_path);
    void Configure(const std::string& name, const std::string& parameter);
    std::string Run(const std::string& name, const std::string& input);

  private:
    void load();
    void check(int status);

    std::string folder_;
    TPluginLibrary library_;
    bool initialised_ = false;
};

// Whether the host is installed, so that the plug-in values window is worth creating.
bool PluginHostInstalled(const std::string& folder);

}  // namespace quorvane::admin
