#pragma once
// The desktop's caches of the prefix's file types and desktop entries: rebuilt after an install
// and after an uninstall, so that the file manager opens .hvk files with the editor without a
// new login. Each tool runs only where it is on the search path and its folder exists:
//   update-mime-database <prefix>/share/mime
//   update-desktop-database <prefix>/share/applications
// What the tools wrote into folders the install made goes at uninstall with those folders.

#include <string>
#include <vector>

namespace quorvane::setup {

struct InstallPlace;
struct ManifestItem;

void RefreshDesktopCaches(const std::string& prefix);

// Before the install's items are removed: in each cache folder that the install made (as the
// manifest's items tell), removes what the tools made there.
void RemoveDesktopCaches(const InstallPlace& place, const std::vector<ManifestItem>& items);

}  // namespace quorvane::setup
