/*
 * Builds the tool window with a read-only memo and fills it with pKa values. ShowValues starts the
 * host runtime on first use, then configures and runs the pKa plug-in on the molfile. The memo
 * shows either the plug-in's output or the error text. A failed runtime start sets failed_, and
 * from then on ShowValues returns at once.
 */
#include "clients/admin/plugin_values_form.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <exception>

#include "clients/admin/admin_settings.h"
#include "clients/admin/plugin_host.h"
#include "clients/admin/plugin_library.h"
#include "clients/shared/cursor_guard.h"

namespace quorvane::admin {

TPluginValuesForm::TPluginValuesForm(const std::string& plugin_folder, QWidget* parent)
    : QWidget(parent, Qt::Tool), host_(std::make_unique<TPluginHost>(plugin_folder)) {
    setWindowTitle("Plugins");
    setObjectName("PluginValuesForm");
    resize(148, 170);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(new QLabel("pKa values"));
    memo_ = new QPlainTextEdit("<No values>");
    memo_->setObjectName("pKaValuesMemo");
    memo_->setReadOnly(true);
    layout->addWidget(memo_);
}

TPluginValuesForm::~TPluginValuesForm() = default;

void TPluginValuesForm::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open; only the editor hides it.
    event->ignore();
}

void TPluginValuesForm::init_runtime() {
    const QString caption = windowTitle();
    // The repaint paints the progress title now, because the event loop does not run until the
    // start returns.
    setWindowTitle("Plugin init...");
    repaint();
    try {
        host_->InitRuntime(ReadPluginClassPath(*OpenSettings()));
    } catch (...) {
        setWindowTitle(caption);
        throw;
    }
    setWindowTitle(caption);
}

void TPluginValuesForm::ShowValues(const std::string& molfile) {
    if (failed_) {
        return;
    }
    const auto busy = client::NewCursorGuard();
    if (!host_->RuntimeInitialised()) {
        try {
            init_runtime();
        } catch (const std::exception& error) {
            // Only a failed start is permanent; a Configure or Run failure is shown, and the next
            // call tries again.
            failed_ = true;
            memo_->setPlainText(QString::fromUtf8(error.what()));
            return;
        }
    }
    try {
        // Configure runs before every Run on the same plug-in name.
        host_->Configure(kPkaPluginName, "3");
        memo_->setPlainText(QString::fromUtf8(host_->Run(kPkaPluginName, molfile)));
    } catch (const std::exception& error) {
        memo_->setPlainText(QString::fromUtf8(error.what()));
    }
}

TPluginValuesForm* CreatePluginValuesForm(QWidget* parent) {
    const std::string folder = PluginFolder();
    // Returns null when the host file is absent, so callers must check.
    return PluginHostInstalled(folder) ? new TPluginValuesForm(folder, parent) : nullptr;
}

}  // namespace quorvane::admin
