#pragma once
// Takes the place of the desktop's programs for the URL schemes it is registered for, while it
// lives: what QDesktopServices would open is written down instead. A Qt slot, so a test target
// that uses it lists this header among its sources with AUTOMOC on.

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <vector>

namespace quorvane::client::test {

class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    UrlCatcher() {
        for (const char* scheme : kSchemes) {
            QDesktopServices::setUrlHandler(scheme, this, "open");
        }
    }
    ~UrlCatcher() override {
        for (const char* scheme : kSchemes) {
            QDesktopServices::unsetUrlHandler(scheme);
        }
    }
    std::vector<QUrl> urls;
  public slots:
    void open(const QUrl& url) { urls.push_back(url); }

  private:
    static constexpr const char* kSchemes[] = {"file", "http", "https", "ftp"};
};

}  // namespace quorvane::client::test
