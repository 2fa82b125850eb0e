#pragma once
// The reading of the small records that the writers' staging folders hold beside their files (a
// set's commit record, a part's pointer to its set's primary folder, an in-place rewrite's
// record): the writers read them to finish what a killed writer left, the core's import to
// refuse a set left half replaced. Their fields are each ended by a NUL (a path may hold any
// other character), and a record takes its name only whole, so one that is there but does not
// read is damaged.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::pathwalk {

// Where a file was or is: its device and inode; none for a file that is not there.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool Exists() const { return inode != 0; }
    bool operator==(const FileIdentity&) const = default;
};

class RecordReader {
  public:
    explicit RecordReader(std::string text) : text_(std::move(text)) {}
    std::optional<std::string> Field();
    // Decimal digits only, and no more than 64 bits hold: the writers write any device and
    // inode.
    std::optional<std::uint64_t> Number();
    std::optional<FileIdentity> Identity();
    bool At(std::string_view field) { return Field() == field; }
    bool AtEnd() const { return at_ == text_.size(); }

  private:
    std::string text_;
    std::size_t at_ = 0;
};

enum class RecordOwner {
    kAnyone,
    // This user's alone, with one name: a record that a writer of this user wrote.
    kThisUser,
};

// A record of the open staging folder, read whole; none when it is not there or no small
// regular file (of the owner asked for).
std::optional<std::string> ReadRecord(int folder_fd, const char* name,
                                      RecordOwner owner = RecordOwner::kAnyone);

// Whether the folder has an entry of the name, be it readable or not.
bool RecordThere(int folder_fd, const char* name);

}  // namespace quorvane::pathwalk
