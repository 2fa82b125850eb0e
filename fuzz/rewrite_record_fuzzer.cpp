// The record in a rewrite folder that a writer keeps beside a file it writes in place, as every
// reader and the next writer of any user read it: anyone who may write into the folder can put
// any bytes there. Any bytes give a record or none; a record read, written again, reads as the
// same record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pathwalk/in_place_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quorvane::pathwalk::ParseRewriteRecord;
    const auto record = ParseRewriteRecord(std::string(reinterpret_cast<const char*>(data), size));
    if (!record) {
        return 0;
    }
    const auto again = ParseRewriteRecord(quorvane::pathwalk::RewriteRecordText(*record));
    if (!again || again->target != record->target || again->name != record->name ||
        again->file != record->file || again->set_folder != record->set_folder ||
        again->set_folder_identity != record->set_folder_identity) {
        __builtin_trap();
    }
    return 0;
}
