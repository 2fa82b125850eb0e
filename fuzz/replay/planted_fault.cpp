// A target with planted faults, for the tests of the replay driver: it aborts on an input that
// starts with "BOOM", reads past the end of one that is "OVER", and aborts on any input when it
// was not initialised first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool initialised = false;

bool starts_with(const std::uint8_t* data, std::size_t size, const char* prefix) {
    const std::size_t length = std::strlen(prefix);
    return size >= length && std::memcmp(data, prefix, length) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    initialised = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!initialised || starts_with(data, size, "BOOM")) {
        std::abort();
    }
    if (size == 4 && starts_with(data, size, "OVER")) {
        volatile std::uint8_t past_end = data[size];
        (void)past_end;
    }
    return 0;
}
