// A shared library holding the module-file-name code, loaded by the tests by a relative name.
#include "core/base/module_file_name.h"

extern "C" const char* probe_module_file_name() {
    return quorvane::module_file_name().c_str();
}
