#pragma once
// The folders that a writer keeps beside a file it writes in place (a teammate's file, whose
// owner and group a new file cannot take), named ".vantrel-rewrite-XXXXXX": a copy of the old
// content (".vantrel-backup"), the new content (".vantrel-new") and a record naming the file
// (".vantrel-in-place"), all open to whoever may read the file, and the folder writable by whoever
// may write it, as an editor's backup file is. So a rewrite cut short by a killed writer is seen
// by every reader, and mended by the next writer in that folder of any user who may write the
// file, not by its writer alone.
//
// A record is acted on only when it cannot lead a writer to do what its maker could not do
// itself: the folder, its mark, the record, the copy and the new content are regular entries of
// one user with one name; the file is named in the folder that holds the rewrite folder, and is
// the very file recorded (device and inode); and the record's maker may write that file by its
// permissions (its owner, or granted write by the file's mode or access control list, the
// maker's groups taken from the system's group database), or is root, or is the writer
// mending it. A record of a file in a set (a commit record in the set's staging folder decides
// the set, which the next writer of any member completes) names that staging folder: it stands
// while that folder does.

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pathwalk/staging_record_reader.h"

namespace quorvane::pathwalk {

inline constexpr std::string_view kRewritePrefix = ".vantrel-rewrite-";
inline constexpr char kRewriteRecordName[] = ".vantrel-in-place";
inline constexpr char kRewriteCopyName[] = ".vantrel-backup";
inline constexpr char kRewriteNewName[] = ".vantrel-new";
inline constexpr char kRewriteRecordPartName[] = ".vantrel-record-part";
inline constexpr std::string_view kRewriteRecordHead = "Vantrel in-place rewrite 2";

// Whether an entry's name is a rewrite folder's, as mkdtemp makes them.
bool IsRewriteFolderName(std::string_view name);
// The rewrite folders' names in the open folder.
std::vector<std::string> RewriteFoldersIn(int folder_fd);

// Up to `size` bytes of the open file from `at` on, fewer only at its end; -1 on a failure.
ssize_t ReadAt(int fd, char* buffer, std::size_t size, off_t at);
// The mark inside a rewrite folder: an empty file named after the folder's own identity, which no
// other folder can carry.
std::string RewriteMarkName(const FileIdentity& folder);

struct RewriteRecord {
    std::string target;  // absolute, for messages
    std::string name;    // the file's name in the folder that holds the rewrite folder
    FileIdentity file;
    // For a file of a set: the set's staging folder, which decides it.
    std::string set_folder;
    FileIdentity set_folder_identity;
    uid_t maker = 0;  // the owner of the rewrite folder and of everything in it
};

// The record's text.
std::string RewriteRecordText(const RewriteRecord& record);

// The record's fields, the maker left 0; none when the text is no whole record.
std::optional<RewriteRecord> ParseRewriteRecord(std::string text);

// The record of the open rewrite folder, when the folder, its mark and the record are of one
// user (and the record a small regular file with one name) and the record reads whole; none
// else.
std::optional<RewriteRecord> ReadRewriteRecord(int rewrite_fd);

// Whether `user` may write the open file (`info` its stat) by its owner, mode and access control
// list, as the kernel would judge it with the user's groups in the system's group database.
bool MayWrite(uid_t user, int file_fd, const struct stat& info);

// What a rewrite left in the file (open as `file_fd`, the recorded file): a start of the new
// content or of the old one, not the whole old one (half written); the whole old content; or
// something else (written since by someone, whose content stays). A copy or new content that
// cannot be read counts as half written.
enum class RewriteLeft { kHalfWritten, kWholeOld, kWrittenSince };
RewriteLeft WhatRewriteLeft(int rewrite_fd, int file_fd);

// Whether what `part` holds is the start of what `whole` holds (or all of it).
bool StartsOf(int whole, int part);

// The open file (its descriptor) when a rewrite in place left it half written or a set's writer
// is putting it in place: the file's path and its copy's. None otherwise.
struct WrittenInPlace {
    std::string file;
    std::string copy;
    bool of_a_set = false;
};
std::optional<WrittenInPlace> BeingWrittenInPlace(int file_fd);

// Why every reader leaves such a file unread, after "<the file>": naming the copy, and who puts
// it back.
std::string WhyNotRead(const WrittenInPlace& file);

}  // namespace quorvane::pathwalk
