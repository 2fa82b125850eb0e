#pragma once
// A program's settings file (INI, in QSettings' format). QSettings opens whatever the name
// holds (a FIFO that nobody writes would keep the program waiting before its first window, a
// device would give bytes without end) and writes the file anew itself, which gives it to the
// writing user and drops its other names and access control list. So QSettings works on a
// private copy: the settings file is read only when it is a regular file of a settings file's
// size, and written through ReplacingFile, with the guarantees of every file the programs write
// (owner, group, permissions, access control list and extended attributes kept; hard links,
// read-only and immutable files refused; the old file whole until the new one is complete).

#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <string>

namespace quorvane::client {

// Far above what any program writes.
inline constexpr std::int64_t kMostSettingsBytes = 1 << 20;

// The title of the box, in every program, that tells a settings file that cannot be read.
inline constexpr char kSettingsReadErrorTitle[] = "Error reading settings";
// The same for one that cannot be written.
inline constexpr char kSettingsSaveErrorTitle[] = "Error saving settings";

namespace detail {

// The private copy that QSettings works on, made before QSettings opens it.
class SettingsCopy {
  protected:
    explicit SettingsCopy(const QString& path);
    // Nothing is read from the file nor written to it.
    void Refuse(const std::string& problem);

    QTemporaryDir folder_;
    QString path_;
    QString copy_;
    std::string read_;     // the file's bytes as read
    std::string problem_;  // why the file was refused; empty when it was not
};

}  // namespace detail

class SettingsFile : private detail::SettingsCopy, public QSettings {
  public:
    // The values of the file at `path`; none when nothing is there. Where the name holds no
    // settings file that can be read (a FIFO, a folder, a file larger than kMostSettingsBytes,
    // one the user may not read), there are no values either, Refusal() says why and what
    // follows ("The settings file "<path>" is not a regular file." / "... is larger than <n>
    // bytes." / "... cannot be read: <reason>.", then "The program uses its default settings and
    // leaves the file as it is.") and Save leaves the file as it is.
    explicit SettingsFile(const QString& path);
    ~SettingsFile() override;

    std::string Refusal() const;
    // Why the file was refused, without what follows for the program; empty when it was not.
    const std::string& Problem() const { return problem_; }
    const QString& Path() const { return path_; }

    // Writes the values to the file when they changed. ClientError saying why when it cannot (a
    // refused file's refusal among them); the file is then as it was.
    void Save();
    // As Save, but a refused file is left as it is without a word: for the saves that a program
    // makes by itself (its window's place when it closes), once it told the refusal at its start.
    void SaveUnlessRefused();
};

std::unique_ptr<SettingsFile> OpenSettingsFile(const QString& path);

}  // namespace quorvane::client
