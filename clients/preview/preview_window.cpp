/*
 * Builds the preview window and runs it from start to close. The constructor lays out two
 * PicturePanels in a vertical splitter above an InfoLine, applies the stored settings, then reads
 * the preview file if a name was given. LoadPreviewFile empties both panels and the line before
 * each read, and HandleRequest calls it again for a later start's reload. Settings are read once,
 * in the constructor. Copy options are written each time a menu item is toggled, and geometry and
 * zooms only when the window closes.
 */
#include "clients/preview/preview_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

#include "clients/preview/preview_settings.h"
#include "clients/rendering/screen_fitting.h"
#include "clients/shared/client_error.h"
#include "clients/shared/cursor_guard.h"
#include "clients/shared/paint_panel_geometry.h"
#include "clients/shared/preview_file.h"
#include "clients/shared/settings_file.h"

namespace quorvane::preview {
namespace {

// Both panels share this style; the copy hint mentions the right-click menu that the constructor
// attaches to each panel's copy button.
rendering::PicturePanelStyle preview_style() {
    return {.antialiased = true,
            .molecule_start_zoom = 1.0,
            .molecule_fit_measure_zoom = 1.0,
            .shrink_sequence_fit = true,
            .tell_when_bitmap_refused = false,
            .copy_hint = QObject::tr("Copy graphics (right-click for options)")};
}

}  // namespace

InfoLine::InfoLine() {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    // A long message must not widen the window: it wraps and the line grows downwards.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The line starts with the same dash that LoadPreviewFile shows before a read, so it has one
    // line's height before any text arrives.
    SetText(QStringLiteral("-"), false);
}

void InfoLine::SetText(const QString& text, bool as_error) {
    setPlainText(text);
    setStyleSheet(as_error ? QStringLiteral("QTextEdit { color: red; background: transparent; }")
                           : QStringLiteral("QTextEdit { background: transparent; }"));
    fit_height();
}

void InfoLine::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    fit_height();
}

void InfoLine::fit_height() {
    // The document wraps at the viewport's width, so its height is that of the wrapped lines: a
    // document 34.2 pixels high needs 35, plus twice the frame width, which NoFrame makes 0.
    document()->setTextWidth(viewport()->width());
    const int needed = static_cast<int>(std::ceil(document()->size().height())) + 2 * frameWidth();
    // A changed height is applied; the resize this causes calls fit_height again, which finds the
    // same height and sets nothing.
    if (needed != height()) {
        setFixedHeight(needed);
    }
}

PreviewWindow::PreviewWindow(QString file_name, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      file_name_(std::move(file_name)) {
    setWindowTitle(tr("Vantrel Glimpse window"));
    rendering::FitWindowsOnScreen();
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    protein_panel_ =
        new rendering::PicturePanel(rendering::PictureKind::kSequence, preview_style());
    molecule_panel_ =
        new rendering::PicturePanel(rendering::PictureKind::kMolecule, preview_style());
    protein_panel_->setObjectName("ProteinPanel");
    molecule_panel_->setObjectName("MoleculePanel");
    splitter_ = new QSplitter(Qt::Vertical);
    splitter_->addWidget(protein_panel_);
    splitter_->addWidget(molecule_panel_);
    // Index 1 is the molecule panel, so it takes the extra height when the window grows; neither
    // panel can be dragged down to nothing.
    splitter_->setStretchFactor(1, 1);
    splitter_->setChildrenCollapsible(false);
    info_label_ = new InfoLine;
    info_label_->setObjectName("InfoLabel");

    copy_options_menu_ = new QMenu(this);
    copy_bitmap_action_ = copy_options_menu_->addAction(tr("Bitmap"));
    copy_svg_action_ = copy_options_menu_->addAction(tr("Vector picture (SVG)"));
    for (QAction* action : {copy_bitmap_action_, copy_svg_action_}) {
        action->setCheckable(true);
        // Toggling either item applies and stores both flags through save_copy_options.
        connect(action, &QAction::triggered, this, &PreviewWindow::save_copy_options);
    }
    for (rendering::PicturePanel* panel : {protein_panel_, molecule_panel_}) {
        QToolButton* copy = panel->CopyButton();
        copy->setContextMenuPolicy(Qt::CustomContextMenu);
        // A right-click on either copy button opens the one shared menu at the click, mapped to
        // screen coordinates.
        connect(copy, &QWidget::customContextMenuRequested, this,
                [this, copy](QPoint at) { copy_options_menu_->exec(copy->mapToGlobal(at)); });
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter_, 1);
    layout->addWidget(info_label_);

    // Settings are applied first; the file is read only for a non-empty name, and an empty name
    // leaves both panels and the dash line as they are.
    load_settings();
    if (!file_name_.isEmpty()) {
        LoadPreviewFile();
    }
}

void PreviewWindow::show_info(const QString& text, bool as_error) {
    // Wrapped, a thousand characters already fill a small window; laying out a longer line (a
    // megabyte of it) would keep the window busy for seconds and take it over.
    QString shown = text;
    // A line of 1,048,581 characters keeps its first 1000, or 999 if the 1000th is the first half
    // of a surrogate pair, so no lone half is drawn; the ellipsis U+2026 then follows.
    if (shown.size() > kMaxInfoCharacters) {
        shown.truncate(kMaxInfoCharacters);
        if (shown.back().isHighSurrogate()) {
            shown.chop(1);
        }
        shown += QChar(0x2026);
    }
    info_label_->SetText(shown, as_error);
}

void PreviewWindow::LoadPreviewFile() {
    // Emptying both panels and the line first means a read that throws leaves no picture or
    // message of the previous file.
    show_info(QStringLiteral("-"), false);
    protein_panel_->SetRenderInfo({}, false);
    molecule_panel_->SetRenderInfo({}, false);
    try {
        const client::RenderInfoPreviewFile file =
            client::ReadPreviewFile(file_name_.toStdString());
        // Each panel gets its render info and one-letter codes; the line below is drawn in red
        // only when the file holds no picture.
        protein_panel_->SetRenderInfo(file.SequenceRenderInfo, file.SequenceOneLetterCodes);
        molecule_panel_->SetRenderInfo(file.MoleculeRenderInfo, file.MoleculeOneLetterCodes);
        // A file with a message alone (an empty protein, a failure) shows it in red; a reader's
        // failure names the cell's text where the reader named its stream.
        show_info(QString::fromStdString(client::WithReadSourceNamed(
                      client::WithoutErrorClass(file.Info), "the text")),
                  !file.HasPictures());
    } catch (const std::exception& error) {
        // The exception's text becomes both panels' caption and a red line, while the panels keep
        // the empty render info set above.
        const QString message = QString::fromStdString(error.what());
        protein_panel_->ShowCaption(message);
        molecule_panel_->ShowCaption(message);
        show_info(message, true);
    }
}

void PreviewWindow::HandleRequest(PreviewRequest request) {
    // A close request only closes the window; closeEvent then saves the settings and ends the
    // program.
    if (request == PreviewRequest::kClose) {
        close();
        return;
    }
    // Any other request reloads file_name_, whichever file the later start named, logs the reload
    // and then brings the window to the front.
    LoadPreviewFile();
    qInfo("GlimpseTool: reloaded \"%s\"", qUtf8Printable(file_name_));
    show();
    raise();
    activateWindow();
}

void PreviewWindow::load_settings() {
    PreviewSettings values;
    try {
        const std::unique_ptr<client::SettingsFile> settings =
            client::OpenSettingsFile(PreviewSettingsPath());
        // A refusal is turned into an exception so that it reaches the same box as a read failure.
        if (!settings->Refusal().empty()) {
            throw std::runtime_error(settings->Refusal());
        }
        values = ReadPreviewSettings(*settings);
    } catch (const std::exception& error) {
        // After any failure the defaults are used, so the window still opens once the modal box is
        // dismissed.
        values = PreviewSettings{};
        QMessageBox::critical(this, client::kSettingsReadErrorTitle,
                              QString::fromUtf8(error.what()));
    }
    rendering::PlaceSplitWindow(*this, QRect(values.left, values.top, values.width, values.height),
                                *splitter_, values.top_panel_height);
    protein_panel_->SetSequenceFontSize(client::SequenceFontSizeOfZoom(values.sequence_zoom));
    // The stored zoom is a percent: 173 becomes a factor of 1.73.
    molecule_panel_->SetMoleculeZoom(values.molecule_zoom / 100.0);
    copy_bitmap_action_->setChecked(values.copy_bitmap);
    copy_svg_action_->setChecked(values.copy_svg);
    for (rendering::PicturePanel* panel : {protein_panel_, molecule_panel_}) {
        panel->SetCopyFormats({.bitmap = values.copy_bitmap, .svg = values.copy_svg});
    }
}

void PreviewWindow::save_copy_options() {
    const bool bitmap = copy_bitmap_action_->isChecked();
    const bool svg = copy_svg_action_->isChecked();
    for (rendering::PicturePanel* panel : {protein_panel_, molecule_panel_}) {
        panel->SetCopyFormats({.bitmap = bitmap, .svg = svg});
    }
    // The busy cursor lasts while the file is opened and written, because the guard lives until
    // the method returns.
    auto busy = client::NewCursorGuard();
    write_settings([&](QSettings& settings) { WriteCopyOptions(settings, bitmap, svg); });
}

void PreviewWindow::write_settings(const std::function<void(QSettings&)>& write) {
    QString problem;
    // The settings file is opened anew for each write, and only the caller's values are set in it;
    // an exception from opening or from `write` ends in one message box.
    try {
        const std::unique_ptr<client::SettingsFile> settings =
            client::OpenSettingsFile(PreviewSettingsPath());
        write(*settings);
        // A refusal was told at the start.
        settings->SaveUnlessRefused();
    } catch (const std::exception& error) {
        problem = QString::fromUtf8(error.what());
    }
    if (!problem.isEmpty()) {
        QMessageBox::critical(this, client::kSettingsSaveErrorTitle, problem);
    }
}

void PreviewWindow::save_settings() {
    // WritePreviewWindow passes only these picture-window values on, so the copy options that
    // save_copy_options stored stay as they are.
    PreviewSettings values;
    values.left = x();
    values.top = y();
    values.width = width();
    values.height = height();
    values.top_panel_height = protein_panel_->height();
    // The font size and zoom factor are turned back into the percents that load_settings reads.
    values.sequence_zoom = client::SequenceZoomPercent(protein_panel_->SequenceFontSize());
    values.molecule_zoom = client::MoleculeZoomPercent(molecule_panel_->MoleculeZoom());
    write_settings([&](QSettings& settings) { WritePreviewWindow(settings, values); });
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    try {
        save_settings();
    } catch (const std::exception& error) {
        QMessageBox::critical(this, client::kSettingsSaveErrorTitle,
                              QString::fromUtf8(error.what()));
    }
    // The close is accepted even when saving failed, so the window always closes.
    event->accept();
    // A tool window does not end the program by closing, as a main window does.
    QApplication::quit();
}

}  // namespace quorvane::preview
