#pragma once
// File sets that the client programs replace as a whole (an export's three files) are put in
// place by a series of renames, after a commit record that lists them is written in a staging
// folder (".vantrel-staging-XXXXXX") beside the files. A writer killed between the renames leaves
// the set part new and part old until a writer of the same user or of root in that folder (or of
// any member of the folder's group, where the set's staging folder was opened to it) finishes it;
// elsewhere its staging folder is opened for reading to whoever may read its folder. An
// import must not read such a mix: it would take new alternative names with old UniProt terminal
// names. This reads the records on their own terms (fields ended by a NUL: the head, the count,
// and per file its staged and target paths and the device and inode of the old and new file)
// and tells what is still to be put in place.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

// One file of a set's commit record: the new content (staged) is to take the target's name;
// with no new file the target is to go. A file is named by its device and inode, 0 0 for none.
// A file written in place (its owner and group could not be kept by a new file) stays the old
// one: the staged content is to be copied into it, a copy of its old content waiting beside
// (`copy`), and it is done once it holds the staged content (or that is gone with its folder).
struct RecordedReplacement {
    std::string staged;
    std::string target;
    std::uint64_t old_device = 0;
    std::uint64_t old_inode = 0;
    std::uint64_t new_device = 0;
    std::uint64_t new_inode = 0;
    bool in_place = false;
    std::string copy;
};

// The files of a commit record's text; none when the text is no whole record (its writer was
// killed while writing it, and the set was not committed).
std::optional<std::vector<RecordedReplacement>> ReadCommitRecord(std::string text);

// The record of a file that its writer writes in place (its owner and group could not be kept by
// a new file): the file, by its path with links resolved and its device and inode, and the
// staging folder's entry that holds the new content. A copy of the old content waits beside it.
struct RecordedRewrite {
    std::string target;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string content;
};

// The rewrite of a record's text; none when the text is no whole record.
std::optional<RecordedRewrite> ReadInPlaceRecord(std::string text);

// Those of `files` (links resolved) that a writer is writing in place, or was when it was
// stopped: part new, part old, or empty, until the writer is done or the next writer in the
// folder puts the old content back (pathwalk/in_place_records.h). Each with why it is not read,
// naming the copy of its old content.
struct HalfWrittenFile {
    std::string file;
    std::string why;
    bool operator==(const HalfWrittenFile&) const = default;
};
std::vector<HalfWrittenFile> FilesLeftHalfWritten(const std::vector<std::string>& files);

// The files (as their set's record names them) still waiting to take their place in an
// interrupted replacement of a set that holds any of `files`, none when no such set is pending
// (a set whose files a user replaced since counts as settled, as its writers leave it), and
// whether a pending set was opened to the group of its folder (where that group may write): then
// the next save there of any member who may write its files completes it, else only its own
// user's or root's. Staging folders that this process may not read are passed over.
struct PendingSets {
    std::vector<std::string> files;
    bool shared = false;
};
PendingSets PendingSetsOf(const std::vector<std::string>& files);

// The staging folders beside `files` (links resolved) that hold staged files beside a record
// that is there but does not read: the writers make a record appear only whole, so it is
// damaged, and whether its set is half replaced is unknown. The writers leave such a folder as
// it is; the import does not read files beside it.
std::vector<std::string> DamagedSetRecords(const std::vector<std::string>& files);

}  // namespace quorvane
