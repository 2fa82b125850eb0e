/*
 * Tests for module_file_name and folder_of and for InChILibrary's loading, retrying and error
 * messages. Some tests bind the real library by name; others load FAKE_INCHI_LIBRARY, whose
 * exported fake_inchi_script sets the return codes and text it gives and whose
 * fake_inchi_free_calls counts FreeINCHI calls, so each return code and the freeing of output can
 * be driven one by one.
 */
#include "core/molecule/inchi/inchi_binding.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/module_file_name.h"
#include "core/molecule/errors.h"
#include "testlib/expect_error.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

std::string file_part(const std::string& path) {
    return fs::path(path).filename().string();
}

// A fresh, empty folder that is removed again at the end of the test.
class TempFolder {
  public:
    TempFolder() {
        // mkdtemp replaces the XXXXXX in place, so it is given the string's own writable buffer.
        std::string pattern = (fs::temp_directory_path() / "inchi_binding_XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path_); }
    // Ends in a slash because InChILibrary joins folder and file name without adding one.
    std::string folder() const { return path_.string() + "/"; }

  private:
    fs::path path_;
};

TEST(ModuleFileNameTest, NamesAnExistingFile) {
    const std::string& name = module_file_name();
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(name.front(), '/');
    EXPECT_TRUE(fs::is_regular_file(name)) << name;
}

TEST(ModuleFileNameTest, FolderIsCutAfterTheLastSlash) {
    // Everything up to and including the last slash; no slash gives an empty folder, and a path
    // ending in a slash is kept whole.
    EXPECT_EQ(folder_of("/opt/app/lib/libcore.so"), "/opt/app/lib/");
    EXPECT_EQ(folder_of("/libcore.so"), "/");
    EXPECT_EQ(folder_of("libcore.so"), "");
    EXPECT_EQ(folder_of("a/b/"), "a/b/");
}

TEST(InChIBindingTest, FallsBackToTheSystemSearchOrder) {
    // The folder does not exist, so the first dlopen fails and the bare file name is found through
    // the system's search order.
    InChILibrary library("/nonexistent-folder/", kInChILibraryFileName);
    EXPECT_FALSE(library.is_bound());
    library.bind();
    EXPECT_TRUE(library.is_bound());
    EXPECT_EQ(library.key_from_inchi("InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3"),
              "LFQSCWFLJHTTHZ-UHFFFAOYSA-N");
}

TEST(InChIBindingTest, ProcessWideLibraryBindsOnFirstCall) {
    EXPECT_NO_THROW(bind_inchi_library());
    EXPECT_TRUE(inchi_library().is_bound());
}

TEST(InChIBindingTest, MissingLibraryReportsTheFirstFailureAndRetries) {
    TempFolder temp;
    const std::string name = file_part(FAKE_INCHI_LIBRARY);
    InChILibrary library(temp.folder(), name);
    // The message names the first attempt, folder and file, not the later bare-name attempt.
    const std::string expected = "Unable to load InChI library: " + temp.folder() + name +
                                 ": cannot open shared object file: No such file or directory.";
    // Two rounds: a failed bind leaves the object unbound, and the next call tries the load again
    // and fails the same way.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            library.bind();
            FAIL() << "bound a missing library";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(exception_type_text(e), "class std::runtime_error");
            EXPECT_EQ(std::string(e.what()), expected);
        }
        EXPECT_FALSE(library.is_bound());
    }
    // Once the file shows up, the next call binds it.
    fs::copy_file(FAKE_INCHI_LIBRARY, temp.folder() + name);
    // key_from_inchi binds on its own, so copying the file in is enough for the next call to
    // succeed.
    EXPECT_EQ(library.key_from_inchi("InChI=1S/anything"), "FAKEFAKEFAKEFA-KEKEYKEYSA-N");
    EXPECT_TRUE(library.is_bound());
}

TEST(InChIBindingTest, IncompleteLibraryIsRefusedAndUnloaded) {
    const std::string path = FAKE_INCHI_WITHOUT_KEY_LIBRARY;
    InChILibrary library(folder_of(path), file_part(path));
    const std::string expected =
        "The InChI library was successfully loaded, but it does not contain all the required "
        "functions.";
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            library.bind();
            FAIL() << "bound an incomplete library";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(exception_type_text(e), "class std::runtime_error");
            EXPECT_EQ(std::string(e.what()), expected);
        }
        EXPECT_FALSE(library.is_bound());
        // With RTLD_NOLOAD dlopen returns null only when the file is not loaded, so this shows
        // bind closed the incomplete library again.
        EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded";
    }
    inchi_Input input{};
    // inchi_text binds first, so it throws the load error instead of calling a missing function.
    EXPECT_THROW(library.inchi_text(input), std::runtime_error);
}

// Drives the scripted stand-in library, loaded from the same file as the
// binding under test so both see one copy of its state.
class ScriptedInChILibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Opening the same file as library_ gives the same loaded copy, so the script set through
        // this handle is the one the binding sees.
        handle_ = dlopen(FAKE_INCHI_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        script_ =
            reinterpret_cast<void (*)(int, const char*, int)>(dlsym(handle_, "fake_inchi_script"));
        free_calls_ = reinterpret_cast<int (*)()>(dlsym(handle_, "fake_inchi_free_calls"));
        ASSERT_NE(script_, nullptr);
        ASSERT_NE(free_calls_, nullptr);
    }
    void TearDown() override {
        // Resets the script to a succeeding run with a plain text and no key error, so no later
        // test inherits a failing script.
        script_(0, "InChI=1S/fake", 0);
        dlclose(handle_);
    }

    InChILibrary library_{folder_of(FAKE_INCHI_LIBRARY), file_part(FAKE_INCHI_LIBRARY)};
    void* handle_ = nullptr;
    void (*script_)(int, const char*, int) = nullptr;
    int (*free_calls_)() = nullptr;
};

TEST_F(ScriptedInChILibraryTest, InChIReturnCodes) {
    struct Case {
        int code;
        std::string message;  // empty: success, the text comes back
    };
    // Codes absent from the table, here -100 and 6, give the "unexpected" message with the number.
    const std::vector<Case> cases = {
        {0, ""},
        {1, ""},
        {2, "Error: no InChI has been created."},
        {3, "Severe error: no InChI has been created (typically, memory allocation failure)."},
        {4, "InChI library: Unknown program error."},
        {5, "Previuos call to InChI has not returned yet."},
        {-1, "InChI library: No structural data has been provided."},
        {-2, "InChI library: Not used in InChI library (?)"},
        {-100, "Unexpected return code from InChI library (-100)."},
        {6, "Unexpected return code from InChI library (6)."},
    };
    inchi_Input input{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        script_(c.code, "InChI=1S/scripted", 0);
        const int frees_before = free_calls_();
        if (c.message.empty()) {
            EXPECT_EQ(library_.inchi_text(input), "InChI=1S/scripted");
        } else {
            EXPECT_ERROR(library_.inchi_text(input), InChIGeneratorError, c.message);
        }
        // FreeINCHI must run once per call, whether the code succeeds or throws.
        EXPECT_EQ(free_calls_(), frees_before + 1) << "library output not freed";
    }
}

TEST_F(ScriptedInChILibraryTest, KeyReturnCodes) {
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "InChI library (generating key): Unknown program error."},
        {2, "InChI library (generating key): Source string is empty."},
        {3, "Invalid InChI prefix or invalid version."},
        {4, "InChI library (generating key): Not enough memory."},
        {20, "Source InChI has invalid layout."},
        {21, "Source standard InChI has invalid layout."},
        {5, "Unexpected return code from InChI library when generating InChI key (5)."},
        {-3, "Unexpected return code from InChI library when generating InChI key (-3)."},
    };
    for (const auto& [code, message] : cases) {
        // The first argument keeps GetINCHI succeeding; only the key code changes.
        script_(0, "InChI=1S/fake", code);
        EXPECT_ERROR(library_.key_from_inchi("InChI=1S/x"), InChIGeneratorError, message);
    }
    script_(0, "InChI=1S/fake", 0);
    EXPECT_EQ(library_.key_from_inchi("InChI=1S/x"), "FAKEFAKEFAKEFA-KEKEYKEYSA-N");
}

TEST(InChIBindingTest, RealLibraryKeyFailures) {
    InChILibrary& library = inchi_library();
    // A text without the InChI prefix and one with the prefix but no layers fail with these two
    // messages.
    EXPECT_ERROR(library.key_from_inchi("NotAnInChI"), InChIGeneratorError,
                 "Invalid InChI prefix or invalid version.");
    EXPECT_ERROR(library.key_from_inchi("InChI=1S/"), InChIGeneratorError,
                 "Source InChI has invalid layout.");
}

}  // namespace
}  // namespace quorvane
