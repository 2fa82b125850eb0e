// The commit record of a file set that a writer was putting in place, as the library's import
// reads it beside the files it is asked to read. Any bytes give a set or none; a set read,
// written again in the record's form, reads as the same set.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/database/fileset/pending_file_sets.h"

namespace {

std::string written(const std::vector<quorvane::RecordedReplacement>& set) {
    std::string text;
    const auto field = [&](const std::string& value) {
        text += value;
        text.push_back('\0');
    };
    std::vector<const quorvane::RecordedReplacement*> renamed;
    std::vector<const quorvane::RecordedReplacement*> in_place;
    for (const quorvane::RecordedReplacement& file : set) {
        (file.in_place ? in_place : renamed).push_back(&file);
    }
    field("Vantrel staged set 1");
    field(std::to_string(renamed.size()));
    for (const quorvane::RecordedReplacement* file : renamed) {
        field(file->staged);
        field(file->target);
        for (std::uint64_t number :
             {file->old_device, file->old_inode, file->new_device, file->new_inode}) {
            field(std::to_string(number));
        }
    }
    field("0");
    if (!in_place.empty()) {
        field("in place");
        field(std::to_string(in_place.size()));
        for (const quorvane::RecordedReplacement* file : in_place) {
            field(file->staged);
            field(file->copy);
            field(file->target);
            field(std::to_string(file->old_device));
            field(std::to_string(file->old_inode));
        }
    }
    field("end");
    return text;
}

bool same(const quorvane::RecordedReplacement& a, const quorvane::RecordedReplacement& b) {
    return a.staged == b.staged && a.target == b.target && a.old_device == b.old_device &&
           a.old_inode == b.old_inode && a.new_device == b.new_device &&
           a.new_inode == b.new_inode && a.in_place == b.in_place && a.copy == b.copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto set =
        quorvane::ReadCommitRecord(std::string(reinterpret_cast<const char*>(data), size));
    if (!set) {
        return 0;
    }
    const auto again = quorvane::ReadCommitRecord(written(*set));
    if (!again || again->size() != set->size()) {
        __builtin_trap();
    }
    for (std::size_t k = 0; k < set->size(); ++k) {
        if (!same((*set)[k], (*again)[k])) {
            __builtin_trap();
        }
    }
    return 0;
}
