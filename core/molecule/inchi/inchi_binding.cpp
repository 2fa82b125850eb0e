/*
 * Loads the InChI library at run time with dlopen and looks up GetINCHI, FreeINCHI and
 * GetINCHIKeyFromINCHI. Each InChILibrary call binds first, so a library that failed to load is
 * tried again on the next call. The library's return codes are looked up in two tables, one for
 * InChI runs and one for keys, and a code missing from a table becomes an InChIGeneratorError
 * naming the number. OutputGuard hands GetINCHI's output back to FreeINCHI before the code is
 * checked.
 */
#include "core/molecule/inchi/inchi_binding.h"

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>
#include <utility>

#include "core/base/module_file_name.h"
#include "core/molecule/errors.h"

namespace quorvane {

const char* const kInChILibraryFileName = "libinchi.so.1.07";

namespace {

const std::string kUnableToLoad = "Unable to load InChI library: ";
const std::string kMissingFunctions =
    "The InChI library was successfully loaded, but it does not contain all the required "
    "functions.";

// Room the library asks for: the key with its terminating NUL, and each
// optional hash extension (64 characters and a NUL).
constexpr int kKeyBufferSize = 28;
constexpr int kExtraBufferSize = 65;

// dlerror reports the latest dynamic-linking failure and clears it, so it is read right after the
// failing dlopen; when it has nothing, the text is "unknown error".
std::string dl_error_text() {
    const char* text = dlerror();
    return text != nullptr ? text : "unknown error";
}

// Null when the library lacks the symbol; bind checks every result before storing any.
template <class Function>
Function find_function(void* handle, const char* name) {
    return reinterpret_cast<Function>(dlsym(handle, name));
}

// What a return code of the library means: no message for success.
struct ReturnCode {
    int code;
    const char* message;
};

// OKAY and WARNING carry no message and pass; every other listed code throws its message.
constexpr ReturnCode kInchiResults[] = {
    {inchi_Ret_OKAY, nullptr},
    {inchi_Ret_WARNING, nullptr},
    {inchi_Ret_ERROR, "Error: no InChI has been created."},
    {inchi_Ret_FATAL,
     "Severe error: no InChI has been created (typically, memory allocation failure)."},
    {inchi_Ret_UNKNOWN, "InChI library: Unknown program error."},
    {inchi_Ret_BUSY, "Previuos call to InChI has not returned yet."},
    {inchi_Ret_EOF, "InChI library: No structural data has been provided."},
    {inchi_Ret_SKIP, "InChI library: Not used in InChI library (?)"},
};

constexpr ReturnCode kKeyResults[] = {
    {INCHIKEY_OK, nullptr},
    {INCHIKEY_UNKNOWN_ERROR, "InChI library (generating key): Unknown program error."},
    {INCHIKEY_EMPTY_INPUT, "InChI library (generating key): Source string is empty."},
    {INCHIKEY_INVALID_INCHI_PREFIX, "Invalid InChI prefix or invalid version."},
    {INCHIKEY_NOT_ENOUGH_MEMORY, "InChI library (generating key): Not enough memory."},
    {INCHIKEY_INVALID_INCHI, "Source InChI has invalid layout."},
    {INCHIKEY_INVALID_STD_INCHI, "Source standard InChI has invalid layout."},
};

// InChIGeneratorError with the message of a failing code; `unexpected` starts the message
// of a code the table does not know.
template <std::size_t N>
void check_return_code(int code, const ReturnCode (&table)[N], const char* unexpected) {
    // Linear search: for code 6 no entry matches, so the InChI check throws "Unexpected return
    // code from InChI library (6)."
    for (const ReturnCode& entry : table) {
        if (entry.code == code) {
            if (entry.message != nullptr) {
                throw InChIGeneratorError(entry.message);
            }
            return;
        }
    }
    throw InChIGeneratorError(unexpected + std::to_string(code) + ").");
}

void check_inchi_result(int code) {
    check_return_code(code, kInchiResults, "Unexpected return code from InChI library (");
}

void check_key_result(int code) {
    check_return_code(code, kKeyResults,
                      "Unexpected return code from InChI library when generating InChI key (");
}

// Hands the library's output back to it however the caller leaves.
class OutputGuard {
  public:
    // The guard keeps a reference to `output`, which must outlive it; copying is deleted so the
    // output is never freed twice.
    OutputGuard(void (*free_inchi)(inchi_Output*), inchi_Output& output)
        : free_inchi_(free_inchi), output_(output) {}
    ~OutputGuard() { free_inchi_(&output_); }
    OutputGuard(const OutputGuard&) = delete;
    OutputGuard& operator=(const OutputGuard&) = delete;

  private:
    void (*free_inchi_)(inchi_Output*);
    inchi_Output& output_;
};

}  // namespace

InChILibrary::InChILibrary(std::string folder, std::string file_name)
    : folder_(std::move(folder)), file_name_(std::move(file_name)) {}

void InChILibrary::bind() {
    if (is_bound()) {
        return;
    }
    // RTLD_NOW resolves every symbol at load, so a broken file fails here and not mid-call;
    // RTLD_LOCAL keeps its symbols out of the global namespace.
    void* handle = dlopen((folder_ + file_name_).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // The first failure is the one worth reporting: it names the expected place.
        const std::string first_failure = kUnableToLoad + dl_error_text() + ".";
        // The bare name goes through the system's search order; the text of this second failure is
        // dropped.
        handle = dlopen(file_name_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            throw std::runtime_error(first_failure);
        }
    }
    const auto get_inchi = find_function<GetInchiFunction>(handle, "GetINCHI");
    const auto free_inchi = find_function<FreeInchiFunction>(handle, "FreeINCHI");
    const auto key_from_inchi = find_function<KeyFromInchiFunction>(handle, "GetINCHIKeyFromINCHI");
    // A library missing any entry point is closed again, so it does not stay loaded, and handle_
    // stays null so the next call retries.
    if (get_inchi == nullptr || free_inchi == nullptr || key_from_inchi == nullptr) {
        dlclose(handle);
        throw std::runtime_error(kMissingFunctions);
    }
    get_inchi_ = get_inchi;
    free_inchi_ = free_inchi;
    key_from_inchi_ = key_from_inchi;
    // handle_ is set last: is_bound reads only it, so the object counts as bound only with all
    // three pointers in place.
    handle_ = handle;
}

std::string InChILibrary::inchi_text(inchi_Input& input) {
    bind();
    inchi_Output output{};
    const int code = get_inchi_(&input, &output);
    std::string text;
    {
        // The guard's own scope frees the output before check_inchi_result can throw, so FreeINCHI
        // runs exactly once per call, on success and failure alike.
        OutputGuard guard(free_inchi_, output);
        // The text is copied only for success or a warning, and only when the library gave one;
        // otherwise it stays empty.
        if ((code == inchi_Ret_OKAY || code == inchi_Ret_WARNING) && output.szInChI != nullptr) {
            text = output.szInChI;
        }
    }
    check_inchi_result(code);
    return text;
}

std::string InChILibrary::key_from_inchi(const std::string& inchi) {
    bind();
    // Zeroed buffers sized as the library asks; the two zero flags in the call ask for no hash
    // extensions, so extra1 and extra2 are only scratch room.
    char key[kKeyBufferSize] = {};
    char extra1[kExtraBufferSize] = {};
    char extra2[kExtraBufferSize] = {};
    const int code = key_from_inchi_(inchi.c_str(), 0, 0, key, extra1, extra2);
    check_key_result(code);
    return std::string(key, strnlen(key, sizeof key));
}

InChILibrary& inchi_library() {
    // A function-local static, built on the first call; loading still waits for the first use.
    // folder_of keeps the trailing slash, so bind can join folder and file name directly.
    static InChILibrary library(folder_of(module_file_name()), kInChILibraryFileName);
    return library;
}

void bind_inchi_library() {
    inchi_library().bind();
}

}  // namespace quorvane
