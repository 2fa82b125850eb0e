// The record of a file that a writer was writing in place, as the library's import reads it
// beside the files it is asked to read. Any bytes give a rewrite or none; a rewrite read,
// written again in the record's form, reads as the same rewrite.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/database/fileset/pending_file_sets.h"

namespace {

std::string written(const quorvane::RecordedRewrite& rewrite) {
    std::string text;
    for (const std::string& field :
         {std::string("Vantrel in-place rewrite 1"), rewrite.target, std::to_string(rewrite.device),
          std::to_string(rewrite.inode), rewrite.content, std::string("end")}) {
        text += field;
        text.push_back('\0');
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto rewrite =
        quorvane::ReadInPlaceRecord(std::string(reinterpret_cast<const char*>(data), size));
    if (!rewrite) {
        return 0;
    }
    const auto again = quorvane::ReadInPlaceRecord(written(*rewrite));
    if (!again || again->target != rewrite->target || again->device != rewrite->device ||
        again->inode != rewrite->inode || again->content != rewrite->content) {
        __builtin_trap();
    }
    return 0;
}
