#pragma once
// The small tool window beside the modification editor that shows the pKa values of the
// structure being edited, as the plug-in host computes them. It exists only when the host is
// installed; a host that fails once is not called again for the rest of the run.

#include <QWidget>
#include <memory>
#include <string>

class QPlainTextEdit;

namespace quorvane::admin {

class TPluginHost;

class TPluginValuesForm : public QWidget {
    Q_OBJECT

  public:
    explicit TPluginValuesForm(const std::string& plugin_folder, QWidget* parent = nullptr);
    ~TPluginValuesForm() override;

    // The values of the molfile, or the failure's text, into the memo.
    void ShowValues(const std::string& molfile);
    bool Failed() const { return failed_; }
    QPlainTextEdit* ValuesMemo() const { return memo_; }

  protected:
    // The editor shows and hides the window; the user cannot close it.
    void closeEvent(QCloseEvent* event) override;

  private:
    void init_runtime();

    std::unique_ptr<TPluginHost> host_;
    QPlainTextEdit* memo_ = nullptr;
    bool failed_ = false;
};

// The values window when the host is installed in the plug-in folder, else none.
TPluginValuesForm* CreatePluginValuesForm(QWidget* parent);

}  // namespace quorvane::admin
