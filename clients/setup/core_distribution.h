#pragma once
// Installing the core distribution into a prefix: the home <prefix>/lib/vantrel-desktop-5/ with
// the install set's tree (bin/, lib/, db/, doc/), the program links in <prefix>/bin, and the
// careful decision about a modification database that an earlier install left behind: one of
// version 5 stays, one of version 4 stays and is due for upgrade, one of a definite other
// version is moved aside to a free "_old_" name before the shipped one is copied. Every item is
// recorded in the home's uninstall/manifest.tsv before it is made, so that uninstall (also
// after a failed install) removes exactly what the install made.

#include <string>
#include <vector>

#include "clients/setup/install_utils.h"

namespace quorvane::setup {

enum class InstallScope { everyone, just_me };

// Paths relative to the prefix, and the database relative to the home.
inline constexpr const char* kHomeFolder = "lib/vantrel-desktop-5";
inline constexpr const char* kManifestFile = "lib/vantrel-desktop-5/uninstall/manifest.tsv";
inline constexpr const char* kUninstallEntryFile = "lib/vantrel-desktop-5/uninstall/install.ini";
inline constexpr const char* kDatabaseFile = "db/vantrel_desktop_mod_db.database";
inline constexpr const char* kSupportAddress = "support@quorvane.example";

// "/usr/local" for everyone, "$HOME/.local" for just me (throws client::ClientError without HOME).
std::string DefaultInstallPrefix(InstallScope scope);
std::string InstallHome(const std::string& prefix);

// Where the manifest's paths start: the prefix, or when the prefix does not exist yet (a first
// "Just me" install without ~/.local) its deepest existing parent, so that the folders the
// install makes above the home are recorded and removed again.
struct InstallPlace {
    std::string root;
    std::string prefix;  // relative to root, empty when they are the same

    // A path relative to the prefix as the manifest writes it.
    std::string in_root(const std::string& below_prefix) const;
};
InstallPlace PlaceForInstall(const std::string& prefix);
// The place of an existing install, told by the paths its manifest holds; the prefix itself
// when there is no manifest or it tells nothing.
InstallPlace PlaceOfInstall(const std::string& prefix);

// The programs that get a link <prefix>/bin/<name> to <home>/bin/<name>, when the install set
// has them.
std::vector<std::string> ProgramLinkNames();

// vantrel_desktop_mod_db.database, 2 gives vantrel_desktop_mod_db_old_2.database.
std::string GetOldDatabaseName(const std::string& database, int number);
// Moves the database to its first free "_old_" name (1 to 999) and returns that name. Without a
// free name, or when the move fails, throws client::ClientError and the file stays where it is.
std::string RenameOldDatabase(const std::string& database);

struct InstallSource {
    std::string folder;           // the install set's home tree; "config/" holds optional files
    std::string database_sha256;  // of the shipped database, a constant of the build
    std::string prober;           // the schema_gauge program
};

struct CoreInstallResult {
    bool upgrade_due = false;           // a version-4 database was kept
    std::string moved_database;         // the "_old_" name an other-version database got
    std::vector<std::string> warnings;  // for the "Database version issue" box
};

// What happens to an existing database at the path; moves it when it has a definite other
// version. A probe that cannot tell stops with client::ClientError and leaves the file as it is.
CoreInstallResult KeepOrMoveDatabase(const std::string& prober, const std::string& database);

// The install step "Vantrel files". Throws client::ClientError; what was made until then stays
// recorded in the manifest for the uninstall.
CoreInstallResult InstallCoreDistribution(const InstallSource& source, const std::string& prefix,
                                          const CopyFailurePrompt& prompt = {});

// The folder for the optional configuration files of the installing user (also for a shared
// install): the per-user configuration folder + "Quorvane/"; empty when it is unknown.
std::string GetUserMakerDir();

}  // namespace quorvane::setup
