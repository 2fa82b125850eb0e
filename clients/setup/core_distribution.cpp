/*
 * Installs the core distribution into a prefix and settles any database an earlier install left
 * there. InstallCoreDistribution first checks the install set (the core library exists and the
 * database matches its expected hash), then lets KeepOrMoveDatabase probe, keep or rename an
 * existing database before anything is made. Only then does it pick the manifest root with
 * PlaceForInstall and record every folder, link and file of the set below the home through
 * InstallManifest. It then adds the program links in <prefix>/bin and, last, copies the optional
 * configuration files to the user's folder, which the manifest is not given. PlaceOfInstall works
 * the other way round, recovering the same root from the paths an existing manifest holds.
 */
#include "clients/setup/core_distribution.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "clients/setup/database_version_probe.h"
#include "clients/setup/file_checksum.h"
#include "clients/setup/install_manifest.h"
#include "clients/shared/client_error.h"
#include "clients/shared/file_utils.h"
#include "clients/shared/regular_file.h"

namespace quorvane::setup {

namespace fs = std::filesystem;

namespace {

// Exclusive upper bound for the "_old_" numbers, so the names tried run from 1 to 999.
constexpr int kOldNameLimit = 1000;
const char* const kConfigFolder = "config";
// 64 MiB, the size limit passed to ReadRegularFile for each configuration file.
constexpr std::uint64_t kMostConfigBytes = 64 << 20;
const char* const kConfigFiles[] = {"VantrelForSpreadsheets_default_server_URLs.txt",
                                    "VantrelForSpreadsheets_software_update_site.txt"};

// lstat does not follow links, so a dangling link or any other entry counts as existing, not only
// a file that can be opened.
bool entry_exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// "db/x.database" gives "db"; a name without a slash gives an empty string, which in_home maps to
// the home itself.
std::string parent_part(const std::string& relative) {
    const std::size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// "db/x.database" gives "x.database"; a name without a slash is returned whole.
std::string name_part(const std::string& relative) {
    const std::size_t slash = relative.rfind('/');
    return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

// With place.prefix ".local", the relative path "bin" gives ".local/lib/vantrel-desktop-5/bin"; an
// empty relative path gives the home folder itself.
std::string in_home(const InstallPlace& place, const std::string& relative) {
    return place.in_root(relative.empty() ? std::string(kHomeFolder)
                                          : std::string(kHomeFolder) + "/" + relative);
}

// The install set's entries below its folder, sorted so that a folder comes before its content;
// the optional configuration folder is not part of the home. Paths are taken lexically: a
// library link must stay a link.
std::vector<fs::directory_entry> source_entries(const std::string& folder) {
    std::vector<fs::directory_entry> entries;
    // recursive_directory_iterator does not follow directory links by default, so a linked folder
    // shows up as a single link entry.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = entry.path().lexically_relative(folder).string();
        // Drops "config" itself and everything whose path starts with "config/"; a name such as
        // "configs" is still kept.
        if (relative != kConfigFolder && relative.rfind(std::string(kConfigFolder) + "/", 0) != 0) {
            entries.push_back(entry);
        }
    }
    // fs::path compares element by element, so "lib" sorts before "lib/x", which means each folder
    // is created before anything inside it.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path() < b.path(); });
    return entries;
}

void check_install_set(const InstallSource& source) {
    const std::string corrupt = "Your install set is corrupt.";
    const std::string library = source.folder + "/lib/libvantrel_desktop.so.5";
    if (!fs::exists(library)) {
        throw client::ClientError("The core library \"" + library + "\" is missing. " + corrupt);
    }
    std::string hash;
    try {
        // A database that cannot be hashed leaves hash empty, and the check falls through to the
        // comparison below.
        hash = GetFileSha256(source.folder + "/" + kDatabaseFile);
    } catch (const client::ClientError&) {
    }
    if (hash != source.database_sha256) {
        throw client::ClientError("Modification database file fails checksum verification. " +
                                  corrupt);
    }
}

// A link of an earlier attempt of ours with the same target is kept; anything else in its
// place is not ours to replace.
void create_link(InstallManifest& manifest, const std::string& path, const std::string& target) {
    // Only an entry that is a link with exactly this target is skipped, and then it is not
    // recorded again; any other entry is left for CreateLink to deal with.
    if (entry_exists(manifest.full_path(path)) &&
        ReadLinkTarget(manifest.full_path(path)) == target) {
        return;
    }
    manifest.CreateLink(path, target);
}

void copy_config_files(const std::string& source_folder) {
    const std::string destination = GetUserMakerDir();
    for (const char* name : kConfigFiles) {
        const fs::path file = fs::path(source_folder) / kConfigFolder / name;
        // Without a known user folder every file is skipped, and so is each file that the install
        // set does not ship.
        if (destination.empty() || !fs::exists(file)) {
            continue;
        }
        const fs::path folder = fs::path(destination) / kConfigFolder;
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) {
            throw client::ClientError("Unable to install the file " + std::string(name) + ".\n\n" +
                                      error.message());
        }
        // Replaced only once the whole copy is on the disk: when the copy fails, the user's
        // file stays as it was.
        try {
            // The source is read whole, within the size limit, before the destination is written,
            // so a read failure leaves the user's file untouched as well.
            client::WriteTextFile(client::ReadRegularFile(file.string(), kMostConfigBytes),
                                  (folder / name).string());
        } catch (const std::exception& failure) {
            throw client::ClientError("Unable to install the file " + std::string(name) + ".\n\n" +
                                      failure.what());
        }
    }
}

void install_file(const std::string& source_folder, const std::string& relative,
                  const InstallPlace& place, InstallManifest& manifest,
                  const CopyFailurePrompt& prompt) {
    // The file's folder in the install set is paired with the same folder below the home, and
    // InstallFile receives just the file name.
    InstallFile(name_part(relative), source_folder + "/" + parent_part(relative),
                in_home(place, parent_part(relative)), manifest, prompt);
}

std::string unknown_version_message(const VersionProbe& probe) {
    return probe.message +
           " Your existing modifications database file was left as it is and the install "
           "stops.\n\nPlease report this incident to " +
           kSupportAddress + ".";
}

}  // namespace

std::string DefaultInstallPrefix(InstallScope scope) {
    // Every scope other than everyone is treated as a user install below HOME.
    if (scope == InstallScope::everyone) {
        return "/usr/local";
    }
    const char* home = std::getenv("HOME");
    // An empty HOME is rejected like a missing one, since it would give the relative path
    // "/.local" rooted nowhere useful.
    if (home == nullptr || *home == '\0') {
        throw client::ClientError("Cannot install for the current user: HOME is not set.");
    }
    return std::string(home) + "/.local";
}

std::string InstallHome(const std::string& prefix) {
    return prefix + "/" + kHomeFolder;
}

std::string InstallPlace::in_root(const std::string& below_prefix) const {
    // An empty prefix means root and prefix are the same, so the path is used unchanged.
    return prefix.empty() ? below_prefix : prefix + "/" + below_prefix;
}

InstallPlace PlaceForInstall(const std::string& prefix) {
    fs::path root = fs::path(prefix).lexically_normal();
    // Climbs to the deepest existing folder. For "/home/u/.local" without .local, root becomes
    // "/home/u" and the prefix part ".local", so the folders the install makes from .local down
    // are recorded too.
    while (!fs::is_directory(root) && root.has_relative_path()) {
        root = root.parent_path();
    }
    const std::string below = fs::path(prefix).lexically_normal().lexically_relative(root).string();
    // When the prefix exists the relative part is ".", stored as an empty prefix.
    return {root.string(), below == "." ? std::string() : below};
}

InstallPlace PlaceOfInstall(const std::string& prefix) {
    std::vector<ManifestItem> items;
    try {
        // A manifest that cannot be read gives the prefix itself as root.
        items = ReadManifest(prefix + "/" + kManifestFile);
    } catch (const client::ClientError&) {
        return {prefix, {}};
    }
    // The root is the one under which the manifest's items lie in the home.
    for (fs::path root = fs::path(prefix).lexically_normal();; root = root.parent_path()) {
        const std::string below =
            fs::path(prefix).lexically_normal().lexically_relative(root).string();
        const InstallPlace place{root.string(), below == "." ? std::string() : below};
        // The trailing slash keeps a folder whose name merely starts with the home's name from
        // matching.
        const std::string home = place.in_root(kHomeFolder) + "/";
        for (const ManifestItem& item : items) {
            if (item.path.rfind(home, 0) == 0) {
                return place;
            }
        }
        // After the file system root has been tried without a match, the prefix itself is
        // returned.
        if (!root.has_relative_path()) {
            return {prefix, {}};
        }
    }
}

std::vector<std::string> ProgramLinkNames() {
    return {"vantrel-admin", "hvk-editor", "glimpse-tool", "vantrel-setup"};
}

std::string GetOldDatabaseName(const std::string& database, int number) {
    const fs::path path(database);
    // The stem and extension split at the last dot: "notes.database" with 3 gives
    // "notes_old_3.database", and "notes" with 12 gives "notes_old_12".
    return (path.parent_path() / path.stem()).string() + "_old_" + std::to_string(number) +
           path.extension().string();
}

std::string RenameOldDatabase(const std::string& database) {
    // The first free number is taken even when higher numbers are in use, so a gap left by a
    // deleted copy is filled again.
    for (int number = 1; number < kOldNameLimit; ++number) {
        const std::string name = GetOldDatabaseName(database, number);
        if (entry_exists(name)) {
            continue;
        }
        // link() fails when the name was taken meanwhile, where rename() would overwrite it.
        if (::link(database.c_str(), name.c_str()) != 0 || unlink(database.c_str()) != 0) {
            throw client::ClientError(
                "Cannot rename the modification database file from the previous installation: " +
                std::string(std::strerror(errno)) + ".");
        }
        return name;
    }
    throw client::ClientError(
        "Cannot rename the modification database file \"" + database +
        "\" from the previous installation: no free \"_old_\" name is left. "
        "Please move or delete the older copies beside it and install again.");
}

CoreInstallResult KeepOrMoveDatabase(const std::string& prober, const std::string& database) {
    CoreInstallResult result;
    // Nothing at the path means nothing to probe: no upgrade, no move, no warning.
    if (!entry_exists(database)) {
        return result;
    }
    // Version 5 is asked about before version 4; an unknown answer to either stops at once, and
    // only a definite "not this version" for both leads to the rename.
    for (const char* version : {"5", "4"}) {
        const VersionProbe probe = ProbeDatabaseVersion(prober, version, database);
        if (probe.answer == VersionAnswer::unknown) {
            throw client::ClientError(unknown_version_message(probe));
        }
        if (probe.answer == VersionAnswer::same) {
            // Only a version-4 database is marked as due for upgrade; a version-5 one is kept as
            // it is.
            result.upgrade_due = std::string(version) == "4";
            return result;
        }
    }
    // After the rename the database path is free, so the install loop copies the shipped database
    // there.
    result.moved_database = RenameOldDatabase(database);
    result.warnings.push_back(
        "Your modifications database has a version that cannot be handled by this installer. A "
        "fresh database will be installed and your existing database will be renamed. Please "
        "contact " +
        std::string(kSupportAddress) +
        " if you need help to copy your data into the new database.");
    return result;
}

CoreInstallResult InstallCoreDistribution(const InstallSource& source, const std::string& prefix,
                                          const CopyFailurePrompt& prompt) {
    check_install_set(source);
    // The user's database is settled first: a probe that cannot tell stops before anything is
    // made.
    const std::string database = InstallHome(prefix) + "/" + kDatabaseFile;
    // A database that was kept still exists at this path, and that is how the loop below knows not
    // to overwrite it.
    const CoreInstallResult result = KeepOrMoveDatabase(source.prober, database);
    const InstallPlace place = PlaceForInstall(prefix);
    // The manifest's paths are relative to place.root, and the manifest itself lies in the home.
    InstallManifest manifest(place.root, place.in_root(kManifestFile));
    manifest.CreateFolder(place.in_root(kHomeFolder));
    for (const fs::directory_entry& entry : source_entries(source.folder)) {
        const std::string relative = entry.path().lexically_relative(source.folder).string();
        // Symlinks are tested first, because is_directory follows a link and would otherwise treat
        // a link to a folder as a real folder.
        if (entry.is_symlink()) {
            create_link(manifest, in_home(place, relative),
                        fs::read_symlink(entry.path()).string());
        } else if (entry.is_directory()) {
            manifest.CreateFolder(in_home(place, relative));
        } else if (relative != kDatabaseFile || !entry_exists(database)) {
            install_file(source.folder, relative, place, manifest, prompt);
        }
    }
    for (const std::string& name : ProgramLinkNames()) {
        // Checked after the home is filled, so a link is made only for the programs the install
        // set contained.
        if (entry_exists(InstallHome(prefix) + "/bin/" + name)) {
            manifest.CreateFolder(place.in_root("bin"));
            create_link(manifest, place.in_root("bin/" + name),
                        "../" + std::string(kHomeFolder) + "/bin/" + name);
        }
    }
    // Runs last and is not given the manifest, so these copies are not recorded and a failure here
    // comes after the whole home has already been recorded.
    copy_config_files(source.folder);
    return result;
}

std::string GetUserMakerDir() {
    try {
        // A failure to find the per-user configuration folder becomes an empty result, which
        // copy_config_files takes as "skip the configuration files".
        return client::GetAppDataDir() + "Quorvane/";
    } catch (const client::ClientError&) {
        return {};
    }
}

}  // namespace quorvane::setup
