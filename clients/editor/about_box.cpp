/*
 * Builds the editor's About dialog: a fixed line with the editor's own version, and a read-only
 * box with the version string from the core library. When fetching it throws a std::exception, the
 * error's message takes the version's place, so the dialog still opens.
 */
#include "clients/editor/about_box.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "clients/shared/core_library.h"
#include "clients/shared/cursor_guard.h"

namespace quorvane::editor {

TAboutBox::TAboutBox(client::CoreLibrary& library, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About"));
    auto* AppLabel = new QLabel(QStringLiteral("Quorvane Vantrel HVK editor, version ") +
                                QStringLiteral("1.0") + " " + QStringLiteral("2013-05-21") + ".");
    AppLabel->setObjectName("AppLabel");
    auto* using_label = new QLabel(tr("Using Vantrel Desktop"));
    auto* VantrelDesktopVersionMemo = new QPlainTextEdit;
    VantrelDesktopVersionMemo->setObjectName("VantrelDesktopVersionMemo");
    VantrelDesktopVersionMemo->setReadOnly(true);
    {
        // The guard lives only for this block, so it ends once the version string is fetched or
        // has failed.
        auto busy = client::NewCursorGuard();
        try {
            VantrelDesktopVersionMemo->setPlainText(
                QString::fromStdString(library.CoreVersionString()));
        } catch (const std::exception& error) {
            // The box still tells the editor's own version.
            VantrelDesktopVersionMemo->setPlainText(QString::fromUtf8(error.what()));
        }
    }
    auto* close_button = new QPushButton(tr("&Close"));
    // Close only accepts the dialog; nothing is saved.
    connect(close_button, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(AppLabel);
    layout->addWidget(using_label);
    layout->addWidget(VantrelDesktopVersionMemo);
    layout->addWidget(close_button, 0, Qt::AlignRight);
    // The starting size gives the version box room for a few lines.
    resize(420, 220);
}

}  // namespace quorvane::editor
