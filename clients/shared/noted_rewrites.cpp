/*
 * Keeps a note file listing folders where this user has rewrites under way, so that folders left
 * by an interrupted run can be cleaned later. The note holds NUL-terminated folder paths. Every
 * change goes through change_note, which orders threads with a mutex and processes with an flock
 * on the note's folder, reads the entries, applies the change and replaces the note by an fsynced
 * temporary renamed over it. MendNotedRewrites must run first: it sets the note path, without
 * which every change does nothing, and it drops folders holding no rewrite of this user.
 * NotedRewrite adds its folder when made and takes one entry of it out when destroyed, unless
 * kept_ is set.
 */
#include "clients/shared/noted_rewrites.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "clients/shared/staging_folder.h"
#include "pathwalk/in_place_records.h"
#include "pathwalk/path_parts.h"
#include "pathwalk/written_path.h"

namespace quorvane::client {
namespace {

using pathwalk::Descriptor;

// About two seconds of waiting in all (200 tries, 10 ms apart), after which the change is skipped.
constexpr int kLockTries = 200;
constexpr auto kLockPause = std::chrono::milliseconds(10);
// 1 << 20 is 1048576 bytes; a list whose text reaches this is not written, and the old note stays.
constexpr off_t kMostNoteBytes = 1 << 20;

// Guards note_path and orders this process's changes; the flock in change_note orders processes.
std::mutex note_change;
std::string& note_path() {
    static std::string path;
    return path;
}

std::vector<std::string> entries_of(int folder_fd, const std::string& name) {
    std::vector<std::string> entries;
    const std::optional<std::string> text =
        pathwalk::ReadRecord(folder_fd, name.c_str(), pathwalk::RecordOwner::kThisUser);
    for (std::size_t at = 0; text && at < text->size();) {
        const std::size_t end = text->find('\0', at);
        // A final piece without its NUL is dropped rather than read as an entry.
        if (end == std::string::npos) {
            break;
        }
        entries.push_back(text->substr(at, end - at));
        at = end + 1;
    }
    return entries;
}

void write_entries(int folder_fd, const std::string& name, const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& entry : list) {
        text += entry;
        text.push_back('\0');
    }
    const std::string part = name + ".part";
    // A .part left by a failed run would make the O_EXCL open fail, so it is removed first.
    unlinkat(folder_fd, part.c_str(), 0);
    const Descriptor fd(openat(folder_fd, part.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    bool written = fd.valid() && text.size() < static_cast<std::size_t>(kMostNoteBytes);
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t put = write(fd.get(), text.data() + done, text.size() - done);
        // EINTR retries; a write of zero bytes ends the loop as a failure, since done could not
        // advance.
        written = put > 0 || (put < 0 && errno == EINTR);
        done += put > 0 ? static_cast<std::size_t>(put) : 0;
    }
    // Renaming only after fsync means readers find either the old list or the whole new one.
    if (written && fsync(fd.get()) == 0 &&
        renameat(folder_fd, part.c_str(), folder_fd, name.c_str()) == 0) {
        return;
    }
    unlinkat(folder_fd, part.c_str(), 0);
}

// Changes the note's entries under the lock of its folder (made private when missing); nothing
// when the note cannot be had in a short while.
void change_note(const std::function<void(std::vector<std::string>&)>& change) {
    const std::lock_guard<std::mutex> lock(note_change);
    const std::string& note = note_path();
    if (note.empty()) {
        return;
    }
    const std::string folder = pathwalk::FolderOf(note);
    mkdir(folder.c_str(), 0700);
    const Descriptor folder_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    // A folder of another owner is not used.
    if (!folder_fd.valid() || fstat(folder_fd.get(), &info) != 0 || info.st_uid != geteuid()) {
        return;
    }
    int tries = 0;
    while (flock(folder_fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (++tries >= kLockTries) {
            return;
        }
        std::this_thread::sleep_for(kLockPause);
    }
    const std::string name = pathwalk::NameOf(note);
    std::vector<std::string> entries = entries_of(folder_fd.get(), name);
    const std::vector<std::string> before = entries;
    change(entries);
    if (entries != before) {
        write_entries(folder_fd.get(), name, entries);
    }
}

// Whether a rewrite folder of this user stands in the folder.
bool holds_own_rewrite(const std::string& folder) {
    const pathwalk::WrittenPath walked = pathwalk::ResolveWrittenPath(folder + "/.");
    if (!walked.folder.valid() || !walked.refused.empty()) {
        // True only when the walk reported no error, so the entry is kept; with an error it is
        // dropped.
        return walked.error == 0;  // refused or not reached for now: kept
    }
    for (const std::string& name : pathwalk::RewriteFoldersIn(walked.folder.get())) {
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW checks the owner of the name itself, not of what a link points to.
        if (fstatat(walked.folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            info.st_uid == geteuid()) {
            return true;
        }
    }
    return false;
}

}  // namespace

void MendNotedRewrites(const std::string& note) {
    {
        const std::lock_guard<std::mutex> lock(note_change);
        note_path() = note;
    }
    change_note([](std::vector<std::string>& entries) {
        // A sorted, deduplicated copy cleans and checks each folder once; std::erase then removes
        // every duplicate of a dropped folder.
        std::vector<std::string> folders = entries;
        std::sort(folders.begin(), folders.end());
        folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
        for (const std::string& folder : folders) {
            RemoveAbandonedTemporaries(folder);
            if (!holds_own_rewrite(folder)) {
                std::erase(entries, folder);
            }
        }
    });
}

NotedRewrite::NotedRewrite(std::string folder) : folder_(std::move(folder)) {
    change_note([&](std::vector<std::string>& entries) {
        entries.push_back(folder_);
        // Set only when the change ran (note path set, lock had); otherwise the destructor leaves
        // the note alone.
        noted_ = true;
    });
}

NotedRewrite::~NotedRewrite() {
    if (!noted_ || kept_) {
        return;
    }
    change_note([&](std::vector<std::string>& entries) {
        // Only the first match is erased, so another NotedRewrite on the same folder keeps its
        // entry.
        if (const auto it = std::find(entries.begin(), entries.end(), folder_);
            it != entries.end()) {
            entries.erase(it);
        }
    });
}

}  // namespace quorvane::client
