#include "pathwalk/written_path.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <optional>
#include <vector>

namespace quorvane::pathwalk {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        reset(other.fd_);
        other.fd_ = -1;
    }
    return *this;
}

void Descriptor::reset(int fd) noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

namespace {

constexpr int kMostLinks = 40;  // as the kernel follows them
constexpr int kMostAttempts = 100;
constexpr int kEntryFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

std::string joined(const std::string& folder, const std::string& name) {
    return (folder == "/" ? "" : folder) + "/" + name;
}

std::string parent_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Neither the writer nor root: a user whose entries the writer does not trust.
bool is_ordinary_other(uid_t uid) {
    return uid != 0 && uid != geteuid();
}

bool others_may_write(const struct stat& folder) {
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// A part still to walk. Parts of a link's text that another user chose carry that user: what
// they reach must be that user's. An absolute text is walked from the root by the rules of any
// path and judged by what it leads to: only its last part must be that user's, and the folder
// that holds it when it names a file (as a relative text's file lies in the link's own folder or
// in one of that user's).
struct Part {
    std::string name;
    std::optional<uid_t> owner;
    std::string link;       // the link whose text holds the part, when `owner` is set
    bool absolute = false;  // of an absolute text
    bool last = false;      // the last named part of such a text
};

// A folder the walk checked; the ordinary other user whose entry it passed on the way. Only the
// last one is held open (a path may pass more folders than a process may open): ".." opens the
// one before it again, which must be the folder that was checked.
struct Folder {
    std::string path;
    Descriptor fd;
    struct stat info {};
    std::optional<uid_t> passed;
};

class Walk {
  public:
    Walk(const std::string& name, MissingFolders missing) : name_(name), missing_(missing) {}

    WrittenPath Run() {
        if (!start()) {
            return std::move(written_);
        }
        push_parts(name_, {});
        while (!parts_.empty() && written_.error == 0 && written_.refused.empty()) {
            Part part = std::move(parts_.front());
            parts_.pop_front();
            step(std::move(part));
        }
        if (parts_.empty() && written_.error == 0 && written_.refused.empty() &&
            !written_.folder.valid()) {
            // The name ends at a folder: the last one walked.
            Folder& top = folders_.back();
            written_.path = top.path;
            written_.folder_path = top.path;
            written_.name = ".";
            written_.exists = true;
            written_.info = top.info;
            written_.folder = std::move(top.fd);
        }
        return std::move(written_);
    }

  private:
    bool start() {
        Folder folder;
        if (name_.starts_with('/')) {
            folder.path = "/";
            folder.fd.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        } else {
            std::string cwd(static_cast<std::size_t>(PATH_MAX), '\0');
            folder.path = ::getcwd(cwd.data(), cwd.size()) == nullptr ? "." : cwd.c_str();
            folder.fd.reset(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
        if (!folder.fd.valid() || ::fstat(folder.fd.get(), &folder.info) != 0) {
            written_.error = errno;
            written_.path = name_;
            return false;
        }
        folders_.push_back(std::move(folder));
        return true;
    }

    // Puts the text's parts before those still to walk. A '/' at its end counts as a "." after
    // it: what it follows must be a folder.
    void push_parts(const std::string& text, const Part& origin) {
        auto next = parts_.begin();
        std::optional<std::size_t> last;
        const auto insert = [&](std::string name) {
            const std::size_t index = static_cast<std::size_t>(next - parts_.begin());
            if (name != ".") {
                last = index;
            }
            next = parts_.insert(next, Part{std::move(name), origin.owner, origin.link,
                                            origin.absolute, false}) +
                   1;
        };
        for (std::size_t at = 0; at <= text.size();) {
            const std::size_t slash = std::min(text.find('/', at), text.size());
            if (slash > at) {
                insert(text.substr(at, slash - at));
            }
            at = slash + 1;
        }
        if (last) {
            parts_[*last].last = origin.absolute;
        }
        if (text.size() > 1 && text.ends_with('/')) {
            insert(".");
        }
    }

    void step(Part part) {
        if (part.name == ".") {
            return;
        }
        if (part.name == "..") {
            up();
            if (judged(part)) {
                require_owner(part, folders_.back().path, folders_.back().info);
            }
            return;
        }
        Folder& top = folders_.back();
        const std::string path = joined(top.path, part.name);
        Descriptor entry(::openat(top.fd.get(), part.name.c_str(), kEntryFlags));
        struct stat info {};
        if (!entry.valid()) {
            missing(std::move(part), path, errno);
            return;
        }
        if (::fstat(entry.get(), &info) != 0) {
            stop(errno, path);
            return;
        }
        if (judged(part) && !require_owner(part, path, info)) {
            return;
        }
        if (S_ISLNK(info.st_mode)) {
            follow(entry, path, info);
        } else if (S_ISDIR(info.st_mode)) {
            Folder folder{path, std::move(entry), info, top.passed};
            if (is_ordinary_other(info.st_uid)) {
                folder.passed = info.st_uid;
            }
            top.fd.reset();
            folders_.push_back(std::move(folder));
        } else if (!parts_.empty()) {
            // Nothing lies beyond what is no folder, not even its "." or "..".
            stop(ENOTDIR, path);
        } else if (require_own_folder(part, path)) {
            reached(path, part.name, &info);
        }
    }

    // ".." of the folder walked last: every link before it is resolved, so it is the parent
    // of the folder the name reached, as the system finds it.
    void up() {
        if (folders_.size() > 1) {
            Descriptor parent(
                ::openat(folders_.back().fd.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            folders_.pop_back();
            Folder& top = folders_.back();
            struct stat info {};
            if (!parent.valid() || ::fstat(parent.get(), &info) != 0) {
                stop(errno, top.path);
            } else if (info.st_dev != top.info.st_dev || info.st_ino != top.info.st_ino) {
                written_.path = top.path;
                written_.refused =
                    "the folder \"" + top.path + "\" was moved while the path was walked";
            } else {
                top.fd = std::move(parent);
            }
            return;
        }
        Folder& bottom = folders_.back();
        Descriptor parent(::openat(bottom.fd.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat info {};
        if (!parent.valid() || ::fstat(parent.get(), &info) != 0) {
            stop(errno, joined(bottom.path, ".."));
            return;
        }
        bottom.path = parent_of(bottom.path);
        bottom.fd = std::move(parent);
        bottom.info = info;
    }

    bool require_owner(const Part& part, const std::string& path, const struct stat& info) {
        if (!part.owner || info.st_uid == *part.owner || !written_.refused.empty()) {
            return written_.refused.empty() && written_.error == 0;
        }
        written_.path = path;
        written_.refused = "the link \"" + part.link + "\", made by another user, leads to \"" +
                           path + "\", which that user does not own";
        return false;
    }

    void follow(const Descriptor& entry, const std::string& path, const struct stat& info) {
        const Folder& top = folders_.back();
        if (others_may_write(top.info) && info.st_uid != geteuid() && info.st_uid != 0 &&
            info.st_uid != top.info.st_uid) {
            written_.path = path;
            written_.refused = "the link \"" + path + "\" in the shared folder \"" + top.path +
                               "\" belongs to another user, whose links there are not followed";
            return;
        }
        std::string text(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t length = ::readlinkat(entry.get(), "", text.data(), text.size());
        if (length < 0 || ++links_ > kMostLinks) {
            stop(length < 0 ? errno : ELOOP, path);
            return;
        }
        text.resize(static_cast<std::size_t>(length));
        Part origin{"", top.passed, path};
        if (is_ordinary_other(info.st_uid)) {
            origin.owner = info.st_uid;
        }
        origin.absolute = text.starts_with('/');
        if (origin.absolute) {
            folders_.resize(1);
            Folder& root = folders_.back();
            root.path = "/";
            root.fd.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            root.passed.reset();
            if (!root.fd.valid() || ::fstat(root.fd.get(), &root.info) != 0) {
                stop(errno, "/");
                return;
            }
            // A text that names no part leads to the root itself.
            if (text.find_first_not_of("/.") == std::string::npos &&
                !require_owner(origin, "/", root.info)) {
                return;
            }
        }
        push_parts(text, origin);
    }

    // Whether the part is judged by the owner of the link whose text holds it: every part of a
    // relative text, the last of an absolute one.
    static bool judged(const Part& part) { return !part.absolute || part.last; }

    // The entry cannot be opened (`error`): when it is not there, a new file, or a folder to
    // make.
    void missing(Part part, const std::string& path, int error) {
        const bool folder_follows = has_named_part_after();
        if (error == ENOENT && missing_ == MissingFolders::kMake && folder_follows &&
            ++attempts_ <= kMostAttempts) {
            // Nothing is made on the way of an absolute text outside its author's folders.
            if (part.absolute && !require_owner(part, folders_.back().path, folders_.back().info)) {
                return;
            }
            if (::mkdirat(folders_.back().fd.get(), part.name.c_str(), 0777) == 0 ||
                errno == EEXIST) {
                parts_.push_front(std::move(part));  // walked as any folder on the way
                return;
            }
            stop(errno, path);
            return;
        }
        if (error != ENOENT || !parts_.empty()) {
            written_.missing_folder_named = error == ENOENT && !folder_follows;
            stop(error, path);
            for (const Part& rest : parts_) {
                written_.path += rest.name == "." ? "" : "/" + rest.name;
            }
            return;
        }
        if (require_own_folder(part, path)) {
            reached(path, part.name, nullptr);
        }
    }

    // The file that the last part of an absolute text of another user names is replaced in its
    // folder: that folder must be the user's, as the folder of their link is.
    bool require_own_folder(const Part& part, const std::string& path) {
        const Folder& top = folders_.back();
        if (!part.last || !part.owner || top.info.st_uid == *part.owner) {
            return true;
        }
        written_.path = path;
        written_.refused = "the link \"" + part.link + "\", made by another user, leads to \"" +
                           path + "\" in the folder \"" + top.path +
                           "\", which that user does not own";
        return false;
    }

    bool has_named_part_after() const {
        for (const Part& rest : parts_) {
            if (rest.name != ".") {
                return true;
            }
        }
        return false;
    }

    void reached(const std::string& path, const std::string& name, const struct stat* info) {
        Folder& top = folders_.back();
        written_.path = path;
        written_.name = name;
        written_.folder_path = top.path;
        written_.folder = std::move(top.fd);
        written_.exists = info != nullptr;
        if (info != nullptr) {
            written_.info = *info;
        }
    }

    void stop(int error, const std::string& path) {
        written_.error = error;
        written_.path = path;
    }

    const std::string& name_;
    MissingFolders missing_;
    WrittenPath written_;
    std::vector<Folder> folders_;
    std::deque<Part> parts_;
    int links_ = 0;
    int attempts_ = 0;
};

}  // namespace

WrittenPath ResolveWrittenPath(const std::string& name, MissingFolders missing) {
    return Walk(name, missing).Run();
}

std::string WhyNoFolderNamed(const std::string& name, const WrittenPath& written) {
    const std::string ending = name.ends_with("/.") ? "/." : "/";
    return "its name ends in \"" + ending + "\", and there is no folder \"" + written.path + "\"";
}

std::string WhyAnotherUsersFile(const WrittenPath& written, const struct stat& info) {
    struct stat folder {};
    if (!written.folder.valid() || ::fstat(written.folder.get(), &folder) != 0 ||
        (folder.st_mode & S_ISVTX) == 0 || (folder.st_mode & S_IWOTH) == 0 ||
        info.st_uid == geteuid() || info.st_uid == folder.st_uid) {
        return "";
    }
    return "the file \"" + written.path + "\" in the shared folder \"" + written.folder_path +
           "\" belongs to another user, whose files there are not written";
}

}  // namespace quorvane::pathwalk
