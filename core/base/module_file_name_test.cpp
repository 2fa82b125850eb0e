/*
 * Checks that a library loaded by a relative path still reports its absolute file name after the
 * working folder has changed. WorkingFolder switches the process's working folder for one scope
 * and switches it back in its destructor.
 */
#include "core/base/module_file_name.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// Restores the working folder when a test ends.
class WorkingFolder {
  public:
    explicit WorkingFolder(const fs::path& folder) : saved_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~WorkingFolder() { fs::current_path(saved_); }

  private:
    fs::path saved_;
};

TEST(ModuleFileNameTest, LibraryLoadedByARelativeNameKnowsItsAbsoluteName) {
    // canonical gives the resolved absolute path that the probe's answer must equal.
    const fs::path library = fs::canonical(MODULE_NAME_PROBE_LIBRARY);
    void* handle = nullptr;
    {
        // This scope closes before the probe is asked, which restores the original folder first.
        WorkingFolder in_library_folder(library.parent_path());
        const std::string relative = "./" + library.filename().string();
        // The './' makes dlopen treat the name as a path relative to the working folder, instead
        // of searching the library path.
        handle = dlopen(relative.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
    // Asked only after the working folder has changed again.
    WorkingFolder elsewhere(fs::temp_directory_path());
    using Probe = const char* (*)();
    auto probe = reinterpret_cast<Probe>(dlsym(handle, "probe_module_file_name"));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(std::string(probe()), library.string());
    dlclose(handle);
}

}  // namespace
}  // namespace quorvane
