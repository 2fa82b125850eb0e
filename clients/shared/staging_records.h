#pragma once
// The small records that a staging folder holds beside its files: a set's commit record, a
// part's pointer to its set's primary folder, an in-place rewrite's record. Their fields are
// each ended by a NUL (a path may hold any other character); a record takes its name only
// whole and on the disk (StagingFolder::WriteRecord), so one that is there but does not read
// is damaged.

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "clients/shared/staging_folder.h"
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

class RecordReader {
  public:
    explicit RecordReader(std::string text) : text_(std::move(text)) {}
    std::optional<std::string> Field() {
        const std::size_t end = text_.find('\0', at_);
        if (end == std::string::npos) {
            return std::nullopt;
        }
        std::string field = text_.substr(at_, end - at_);
        at_ = end + 1;
        return field;
    }
    // Decimal digits only, and no more than 64 bits hold.
    std::optional<std::uint64_t> Number() {
        const std::optional<std::string> field = Field();
        if (!field) {
            return std::nullopt;
        }
        std::uint64_t number = 0;
        const char* end = field->data() + field->size();
        const auto [stop, error] = std::from_chars(field->data(), end, number);
        if (error != std::errc() || stop != end) {
            return std::nullopt;
        }
        return number;
    }
    std::optional<FileIdentity> Identity() {
        const std::optional<std::uint64_t> device = Number();
        const std::optional<std::uint64_t> inode = Number();
        if (!device || !inode) {
            return std::nullopt;
        }
        return FileIdentity{*device, *inode};
    }
    bool At(std::string_view field) { return Field() == field; }
    bool AtEnd() const { return at_ == text_.size(); }

  private:
    std::string text_;
    std::size_t at_ = 0;
};

// A record of the open staging folder, read whole; none when it is not there or not one of ours
// (a small regular file of this user with one name).
std::optional<std::string> ReadOwnRecord(int folder_fd, const char* name);

// Whether the folder has an entry of the name, be it readable or not.
bool RecordThere(int folder_fd, const char* name);

}  // namespace quorvane::client
