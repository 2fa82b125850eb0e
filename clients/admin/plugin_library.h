#pragma once
// An outside plug-in library of the administration program: loaded by its full path only, so
// that the library search path never picks a file, and bound by export names. Failures throw
// ClientError with the texts the user sees.

#include <string>
#include <vector>

namespace quorvane::admin {

// <home>lib/plugins/, where the plug-ins are installed (home with its trailing '/').
std::string PluginFolder();

class TPluginLibrary {
  public:
    TPluginLibrary() = default;
    TPluginLibrary(const TPluginLibrary&) = delete;
    TPluginLibrary& operator=(const TPluginLibrary&) = delete;
    ~TPluginLibrary();

    bool IsLoaded() const { return handle_ != nullptr; }

    // Loads folder + file_name and binds the names in their order into addresses. A load
    // failure throws "Unable to load library \"<shown_name>\"."; a missing export throws
    // "Unable to resolve address of function \"<name>\"." and unloads the library again, so a
    // later call tries anew.
    void Load(const std::string& folder, const std::string& file_name,
              const std::string& shown_name, const std::vector<const char*>& names);
    // The bound address of names[index].
    void* Address(std::size_t index) const { return addresses_.at(index); }

  private:
    void* handle_ = nullptr;
    std::vector<void*> addresses_;
};

}  // namespace quorvane::admin
