#pragma once
// The small records that a staging folder holds beside its files: a set's commit record, a
// part's pointer to its set's primary folder, an in-place rewrite's record. Their fields are
// each ended by a NUL (a path may hold any other character); a record takes its name only
// whole and on the disk (StagingFolder::WriteRecord), so one that is there but does not read
// is damaged.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "clients/shared/staging_folder.h"
#include "pathwalk/staging_record_reader.h"
#include "pathwalk/written_path.h"

namespace quorvane::client {

using pathwalk::Descriptor;

// The record's fields, each ended by a NUL (a path may hold any other character).
class RecordWriter {
  public:
    RecordWriter& operator<<(std::string_view field) {
        text_.append(field);
        text_.push_back('\0');
        return *this;
    }
    RecordWriter& operator<<(std::uint64_t number) { return *this << std::to_string(number); }
    RecordWriter& operator<<(const FileIdentity& identity) {
        return *this << identity.device << identity.inode;
    }
    const std::string& Text() const { return text_; }

  private:
    std::string text_;
};

using pathwalk::RecordReader;

// A record of the open staging folder, read whole; none when it is not there or not one of ours
// (a small regular file of this user with one name).
inline std::optional<std::string> ReadOwnRecord(int folder_fd, const char* name) {
    return pathwalk::ReadRecord(folder_fd, name, pathwalk::RecordOwner::kThisUser);
}

using pathwalk::RecordThere;

}  // namespace quorvane::client
