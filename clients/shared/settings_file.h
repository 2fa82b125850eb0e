#pragma once
// A program's settings file (INI, read and written by QSettings). QSettings opens whatever the
// name holds: a FIFO that nobody writes would keep the program waiting before its first window,
// a device would give bytes without end. So only a regular file of a settings file's size is
// read or written; nothing under the name is fine (the first save makes it).

#include <QSettings>
#include <QString>
#include <cstdint>
#include <memory>

namespace quorvane::client {

// Far above what any program writes.
inline constexpr std::int64_t kMostSettingsBytes = 1 << 20;

// QSettings over the file. ClientError "The settings file "<path>" is not a regular file." or
// "The settings file "<path>" is larger than <n> bytes." when the name (through its links) holds
// something else.
std::unique_ptr<QSettings> OpenSettingsFile(const QString& path);

// As OpenSettingsFile; where that refuses, empty settings (every value its default) that are
// never written, and `refusal` says why.
std::unique_ptr<QSettings> ReadSettingsFile(const QString& path, std::string& refusal);

}  // namespace quorvane::client
