#pragma once
// Opens documents and web addresses with the desktop's programs through xdg-open, and tells
// when that fails: xdg-open reports a missing viewer only by its exit code and on its error
// output, which a program started from the desktop's menu never shows. While it lives, it
// takes the place of Qt's own opening for the file, http and https schemes, so that ShellOpen
// and every other QDesktopServices::openUrl call go through it.

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

namespace quorvane::client {

class DesktopOpener : public QObject {
    Q_OBJECT

  public:
    // `report` gets the text of a failure, once the opening program has ended with it.
    explicit DesktopOpener(std::function<void(const QString&)> report, QObject* parent = nullptr);
    ~DesktopOpener() override;

    // Whether an opening has not ended yet: its xdg-open still runs, or its failure is being
    // reported. A program that ends after opening a document waits for this, so that a failure
    // is still told.
    bool busy() const { return running_ > 0; }

  public slots:
    void open(const QUrl& url);

  private:
    std::function<void(const QString&)> report_;
    int running_ = 0;
};

}  // namespace quorvane::client
