#include "core/base/errors.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace quorvane {
namespace {

void erase_all(std::string& text, const std::string& piece) {
    for (auto pos = text.find(piece); pos != std::string::npos; pos = text.find(piece, pos)) {
        text.erase(pos, piece.size());
    }
}

// g++ spells library types with inline namespaces and ABI tags that are not
// part of the type's name as users know it.
std::string plain_type_name(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    erase_all(name, "[abi:cxx11]");
    erase_all(name, "__cxx11::");
    erase_all(name, "__1::");
    return name;
}

}  // namespace

std::string exception_type_text(const std::exception& error) {
    return "class " + plain_type_name(typeid(error).name());
}

std::string describe_exception(const std::exception& error) {
    return exception_type_text(error) + ": " + error.what();
}

}  // namespace quorvane
