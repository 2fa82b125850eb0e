#pragma once
// Run-time binding of the InChI library: loading it, finding its entry points
// and turning its return codes into errors.

#include <inchi_api.h>

#include <string>

namespace quorvane {

// File name of the InChI library that the core library loads.
extern const char* const kInChILibraryFileName;

// One loaded InChI library. Nothing is loaded until the first call needs it;
// a failed load or bind leaves the object unbound, so the next call tries
// again. Once bound, the library stays loaded until the process ends.
class InChILibrary {
  public:
    // Loads `folder + file_name` first and falls back to `file_name` through
    // the system's search order.
    InChILibrary(std::string folder, std::string file_name);

    InChILibrary(const InChILibrary&) = delete;
    InChILibrary& operator=(const InChILibrary&) = delete;

    // Loads the library and binds GetINCHI, FreeINCHI and GetINCHIKeyFromINCHI.
    // Does nothing when already bound. Throws std::runtime_error.
    void bind();
    bool is_bound() const { return handle_ != nullptr; }

    // Runs GetINCHI on the input and returns the InChI text; a warning passes
    // silently, any other failure throws InChIGeneratorError.
    std::string inchi_text(inchi_Input& input);

    // The InChIKey of an InChI text; failures throw InChIGeneratorError.
    std::string key_from_inchi(const std::string& inchi);

  private:
    using GetInchiFunction = int (*)(inchi_Input*, inchi_Output*);
    using FreeInchiFunction = void (*)(inchi_Output*);
    using KeyFromInchiFunction = int (*)(const char*, int, int, char*, char*, char*);

    std::string folder_;
    std::string file_name_;
    void* handle_ = nullptr;
    GetInchiFunction get_inchi_ = nullptr;
    FreeInchiFunction free_inchi_ = nullptr;
    KeyFromInchiFunction key_from_inchi_ = nullptr;
};

// The process-wide InChI library, looked for first in the folder of the core
// library (module_file_name) and then through the system's search order.
InChILibrary& inchi_library();

// Binds the process-wide InChI library now rather than at its first use.
void bind_inchi_library();

}  // namespace quorvane
