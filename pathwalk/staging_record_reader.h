#pragma once
// The reading of the small records that the writers' staging folders hold beside their files (a
// set's commit record, a part's pointer to its set's primary folder, an in-place rewrite's
// record): the writers read them to finish what a killed writer left, the core's import to
// refuse a set left half replaced. Their fields are each ended by a NUL (a path may hold any
// other character), and a record takes its name only whole, so one that is there but does not
// read is damaged.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A set's commit record: its first field, and the mark before the files written in place.
inline constexpr std::string_view kCommitRecordHead = "Vantrel staged set 1";
inline constexpr std::string_view kInPlaceMark = "in place";
inline constexpr std::string_view kRecordEnd = "end";

// What a set's commit record names, every path absolute: the staged files renamed over their
// targets (the old file, and the new one, none when the target is removed), the set's staging
// folders in other folders, and the files written in place (the staging folder's entries with
// the new content and the old file's copy).
struct CommitRecordFields {
    struct Renamed {
        std::string staged, target;
        FileIdentity old_file, new_file;
    };
    struct Folder {
        std::string path;
        FileIdentity identity;
    };
    struct Rewritten {
        std::string content, copy, target;
        FileIdentity file;
    };
    std::vector<Renamed> renamed;
    std::vector<Folder> folders;
    std::vector<Rewritten> rewritten;
};

// None when the text is no whole record: its writer was killed while writing it, and the set
// was not committed.
std::optional<CommitRecordFields> ParseCommitRecord(std::string text);

enum class RecordOwner {
    kAnyone,
    // This user's alone, with one name: a record that a writer of this user wrote.
    kThisUser,
};

// A record of the open staging folder, read whole; none when it is not there or no small
// regular file (of the owner asked for).
std::optional<std::string> ReadRecord(int folder_fd, const char* name,
                                      RecordOwner owner = RecordOwner::kAnyone);
// The same for a record that the user `maker` wrote: theirs alone, with one name.
std::optional<std::string> ReadRecordOf(int folder_fd, const char* name, uid_t maker);

// Whether the folder has an entry of the name, be it readable or not.
bool RecordThere(int folder_fd, const char* name);

}  // namespace quorvane::pathwalk
