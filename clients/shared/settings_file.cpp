#include "clients/shared/settings_file.h"

#include <sys/stat.h>

#include <string>

#include "clients/shared/client_error.h"

namespace quorvane::client {

std::unique_ptr<QSettings> OpenSettingsFile(const QString& path) {
    const std::string name = path.toStdString();
    struct stat info {};
    if (stat(name.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            throw ClientError("The settings file \"" + name + "\" is not a regular file.");
        }
        if (info.st_size > kMostSettingsBytes) {
            throw ClientError("The settings file \"" + name + "\" is larger than " +
                              std::to_string(kMostSettingsBytes) + " bytes.");
        }
    }
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

std::unique_ptr<QSettings> ReadSettingsFile(const QString& path, std::string& refusal) {
    refusal.clear();
    try {
        return OpenSettingsFile(path);
    } catch (const ClientError& error) {
        refusal = error.what();
        // No name: QSettings reads nothing and cannot write.
        return std::make_unique<QSettings>(QString(), QSettings::IniFormat);
    }
}

}  // namespace quorvane::client
