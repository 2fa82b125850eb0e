/*
 * Holds one molfile and the render info drawn from it. SetMolfile is the only place either
 * changes: it asks the data module for render info, repaints the drawing panel and emits
 * MolfileChanged. Every button action runs inside the dialogs' ShowErrorsOf, so an exception ends
 * up in an error box. Paste and Load go through SupplyFrom, Supply, MolfileFromUser and then
 * SetMolfile, so in the modification editor's style the text is converted and checked before it is
 * kept. Edit hands the molfile to the editor exchange with a callback that checks and sets what
 * comes back. A double-click on the picture also reaches Edit, through eventFilter.
 */
#include "clients/admin/structure_frame.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <functional>
#include <sstream>

#include "clients/admin/abstract_data_module.h"
#include "clients/admin/options_form.h"
#include "clients/admin/structure_editor_link.h"
#include "clients/rendering/paint_panel.h"
#include "clients/rendering/user_dialogs.h"
#include "clients/shared/client_error.h"
#include "clients/shared/cursor_guard.h"
#include "clients/shared/file_utils.h"
#include "clients/shared/regular_file.h"
#include "clients/shared/sd_file_reader.h"
#include "clients/shared/utf8_text.h"

namespace quorvane::admin {

using client::ClientError;

namespace {

// Qt file-dialog filter syntax: each entry is a label with its patterns in brackets, and ";;"
// separates entries.
const char* const kMolfileFilter = "MDL molfiles (*.mol);;All files (*)";
// Pixels left free at the top-left edge of the picture; PaintStructure also uses it to derive the
// right and bottom edges.
constexpr int kPictureMargin = 8;
// Zoom and font size are passed unchanged to every scaled rendering in PaintStructure.
constexpr double kDefaultZoom = 3.6;
constexpr int kDefaultFontSize = 21;

// A regular file of at most the size of an SD record's molfile, its lines read as the SD reader
// reads them (Windows-1252 when not UTF-8). A file holding a NUL byte (a picture, a document of
// a word processor, a compressed file) is no text, let alone a molfile.
std::string read_molfile(const QString& path) {
    // The read is capped at the SD reader's part length. The test expects a FIFO to be refused
    // with "it is not a regular file", which reaches the user as an error box from Load.
    const std::string bytes =
        client::ReadRegularFile(path.toStdString(), client::TSDFileReader::max_part_length);
    // The check runs before any decoding, so binary input gets this message instead of a molfile
    // reader error.
    if (bytes.find('\0') != std::string::npos) {
        throw ClientError("'" + path.toStdString() +
                          "' is not a molfile: it holds binary data, not text.");
    }
    // Splitting into lines and joining them again means the text kept may differ from the file in
    // its line endings; the tests therefore compare loaded molfiles through TextLines.
    return LinesText(TextLines(client::lines_utf8_or_windows_1252(bytes)));
}

}  // namespace

TStructureEditorFrame::TStructureEditorFrame(rendering::TUserDialogs& dialogs,
                                             TOptionsForm& options, TAbstractDataModule& data,
                                             StructureFrameStyle style, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), options_(options), data_(data), style_(style) {
    // Object names are how the tests and the options dialog's callers find these widgets with
    // findChild.
    setObjectName("StructureEditorFrame");
    renderer_.SetUseGdiPlus(true);

    auto* structure_panel = new QWidget(this);
    structure_panel->setObjectName("StructurePanel");
    // button_panel_ must exist before the AddButton calls below, which parent each button to it
    // and add it through its layout.
    button_panel_ = new QWidget(structure_panel);
    button_panel_->setObjectName("MolButtonPanel");
    // This layout is the one AddButton reaches as button_panel_->layout(); the stretch after the
    // label pushes the buttons to the right.
    auto* buttons = new QHBoxLayout(button_panel_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(new QLabel("Structure", button_panel_));
    buttons->addStretch(1);
    // The "&" makes the next letter the button's keyboard mnemonic.
    AddButton("&Copy", "CopyButton", &TStructureEditorFrame::Copy);
    AddButton("&Paste", "PasteButton", &TStructureEditorFrame::Paste);
    AddButton("&Edit...", "EditButton", &TStructureEditorFrame::Edit);
    AddButton("&Load...", "LoadButton", &TStructureEditorFrame::Load);
    AddButton("&Save...", "SaveButton", &TStructureEditorFrame::Save);

    drawing_panel_ = new rendering::TPaintPanel(structure_panel);
    drawing_panel_->setObjectName("DrawingPanel");
    // The handler captures this. The panel is a child widget of the frame, so Qt deletes it with
    // the frame and the capture cannot outlive its target.
    drawing_panel_->SetPaintHandler([this](rendering::TPaintPanel& panel, QPainter& painter) {
        PaintStructure(panel, painter);
    });
    // The frame watches the panel's events so that eventFilter can turn a double-click into Edit.
    drawing_panel_->installEventFilter(this);

    auto* structure_layout = new QVBoxLayout(structure_panel);
    structure_layout->setContentsMargins(0, 0, 0, 0);
    structure_layout->addWidget(button_panel_);
    // Stretch factor 1 gives the drawing panel all the height the button row does not need.
    structure_layout->addWidget(drawing_panel_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(structure_panel);
    resize(519, 311);
}

TStructureEditorFrame::~TStructureEditorFrame() = default;

QPushButton* TStructureEditorFrame::AddButton(const QString& caption, const char* name,
                                              void (TStructureEditorFrame::*action)()) {
    auto* button = new QPushButton(caption, button_panel_);
    button->setObjectName(name);
    // Without this, a button focused inside a QDialog would become that dialog's default button
    // and would be pressed by Enter.
    button->setAutoDefault(false);
    button_panel_->layout()->addWidget(button);
    // The clicked(bool) argument is dropped, because each action takes no parameters.
    connect(button, &QPushButton::clicked, this, action);
    return button;
}

void TStructureEditorFrame::SetMolfile(const std::string& text) {
    // Mapping "" to kEmptyMolfile makes the two compare equal, so setting either on an empty frame
    // emits nothing.
    const std::string molfile = text.empty() ? std::string(kEmptyMolfile) : text;
    // Returning early skips both the render-info request and MolfileChanged.
    if (molfile == molfile_) {
        return;
    }
    std::string render_info;
    // Render info is only requested for a non-empty text; the empty molfile keeps an empty render
    // info and so a blank picture.
    if (!text.empty()) {
        try {
            // A modification's structure is shown as a peptide places it.
            render_info = style_.convert_pasted_and_loaded ? data_.GetStoredRenderInfo(text)
                                                           : data_.GetRenderInfo(text);
        } catch (const std::exception&) {
            // With keep_undrawable the error is swallowed and render_info stays empty. The test's
            // "no molfile" is kept this way and draws as zero dark pixels.
            if (!style_.keep_undrawable) {
                throw;
            }
        }
    }
    // The members are assigned only after the render info has succeeded, so a throw above leaves
    // the molfile, the picture and any signals as they were.
    molfile_ = molfile;
    render_info_ = std::move(render_info);
    drawing_panel_->update();
    // The signal is emitted after both members are set, so a slot that calls Molfile() or
    // RenderInfo() sees the new values.
    emit MolfileChanged(molfile_);
}

// A picture of the molecule inside a margin, shrunk to fit and centred.
void TStructureEditorFrame::PaintStructure(QWidget& panel, QPainter& painter) {
    // The whole panel is filled with the palette's Base colour first, so a blank or failed
    // rendering still clears the old picture.
    const QColor window = panel.palette().color(QPalette::Base);
    painter.setPen(window);
    painter.setBrush(window);
    painter.drawRect(panel.rect());
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // QRect's two-point form includes both corners. For a panel 200×100 the rectangle spans x
    // 8..183 and y 8..83.
    const QRect rect(
        QPoint(kPictureMargin, kPictureMargin),
        QPoint(panel.width() - 2 * kPictureMargin - 1, panel.height() - 2 * kPictureMargin - 1));
    // With no render info only the background is painted.
    if (render_info_.empty()) {
        return;
    }
    try {
        // A rendering error is caught here so that it never leaves the paint event; its text is
        // drawn in place of the picture.
        renderer_.RenderAsBitmapScaled(painter, rect, render_info_, kDefaultZoom, kDefaultFontSize,
                                       true);
    } catch (const std::exception& error) {
        painter.drawText(rect.topLeft() + QPoint(10, 10), QString::fromUtf8(error.what()));
    }
}

bool TStructureEditorFrame::eventFilter(QObject* watched, QEvent* event) {
    // Only a double-click on the drawing panel is consumed (true); every other event goes on to
    // QWidget's handling.
    if (watched == drawing_panel_ && event->type() == QEvent::MouseButtonDblClick) {
        Edit();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

TEditorLinkForm& TStructureEditorFrame::EditorLink() {
    // The form is made on first use with the frame as parent, so Qt deletes it with the frame and
    // every Edit reuses the same form.
    if (editor_link_ == nullptr) {
        editor_link_ = new TEditorLinkForm(this);
    }
    return *editor_link_;
}

std::string TStructureEditorFrame::MolfileFromUser(const std::string& text) {
    // In the converting style the text first goes through ConvertForEditor with "BCK", then
    // through the modification check; otherwise it is kept byte for byte.
    return style_.convert_pasted_and_loaded
               ? AsModificationStructure(ConvertForEditor(options_, data_, text, "BCK"))
               : text;
}

// Refused here, the user learns at once what form the structure needs; taken as it is, OK
// would fail deep inside the structure key.
std::string TStructureEditorFrame::AsModificationStructure(const std::string& text) {
    // This test is repeated here because Edit's callback calls this method directly rather than
    // through MolfileFromUser.
    if (!style_.convert_pasted_and_loaded) {
        return text;
    }
    try {
        // With no kind function set, an empty kind is passed, which the header describes as
        // allowing either kind.
        return data_.AsDrawnForResidues(
            data_.TransformStructure(text, modification_kind_ ? modification_kind_() : "", "APO"));
    } catch (const ClientError& error) {
        // A transform refusal is rethrown with a note naming the special atoms, when
        // MarkupAtomsNote finds one applies.
        if (client::IsCoreErrorOf(error.what(), "StructureTransformError")) {
            throw ClientError(error.what() + MarkupAtomsNote(error.what()));
        }
        // No molfile at all is refused as the mapping to the editor's atoms refuses it.
        if (client::IsCoreErrorOf(error.what(), "MdlReaderError")) {
            // Rethrown unchanged, so that SupplyFrom can add the text's source to the reader's
            // message.
            throw;
        }
        // A structure the core library cannot make one of a modification is kept and drawn
        // empty; OK says why.
        return text;
    }
}

// Attachment points that the structure editor showed as special atoms are named as the user
// saw them there.
std::string TStructureEditorFrame::MarkupAtomsNote(const std::string& message) const {
    // No note is added unless special atoms are mapped and the message concerns attachment points.
    if (!options_.MapSpecialAtoms() ||
        message.find("The structure's attachment points") == std::string::npos) {
        return {};
    }
    // Only the first two whitespace-separated symbols are read. If the list holds fewer, the
    // missing names stay empty.
    std::istringstream symbols(options_.SpecialAtomList());
    std::string first;
    std::string second;
    symbols >> first >> second;
    return " In the structure editor, attachment point 1 is drawn as the atom " + first +
           " and point 2 as the atom " + second + ".";
}

void TStructureEditorFrame::Supply(const std::string& text) {
    // StructureSupplied follows even when SetMolfile returned early for an equal molfile; a throw
    // skips it.
    SetMolfile(MolfileFromUser(text));
    emit StructureSupplied(molfile_);
}

// A text that is no molfile is refused naming where it came from, which the reader cannot know.
void TStructureEditorFrame::SupplyFrom(const std::string& text, const std::string& source) {
    try {
        Supply(text);
    } catch (const ClientError& error) {
        throw ClientError(client::WithReadSourceNamed(error.what(), source));
    }
}

void TStructureEditorFrame::Copy() {
    dialogs_.ShowErrorsOf(this, [this] {
        // The busy cursor lasts while the guard is alive, which is to the end of the lambda.
        const auto busy = client::NewCursorGuard();
        QApplication::clipboard()->setText(QString::fromStdString(molfile_));
    });
}

void TStructureEditorFrame::Paste() {
    dialogs_.ShowErrorsOf(this, [this] {
        const auto busy = client::NewCursorGuard();
        SupplyFrom(QApplication::clipboard()->text().toStdString(), "the pasted text");
    });
}

void TStructureEditorFrame::Load() {
    dialogs_.ShowErrorsOf(this, [this] {
        // An empty path means the user cancelled; the action ends with no error and no change.
        const QString path = dialogs_.ChooseFileToOpen(this, "Open molfile...", kMolfileFilter, {});
        if (path.isEmpty()) {
            return;
        }
        // The busy cursor starts only after the dialog closes, so it is not shown while the user
        // is choosing.
        const auto busy = client::NewCursorGuard();
        SupplyFrom(read_molfile(path), "'" + path.toStdString() + "'");
        // Emitted only after SupplyFrom has succeeded. completeBaseName drops the folder and the
        // last suffix, so "a/b.c.mol" gives "b.c".
        emit FileLoaded(QFileInfo(path).completeBaseName());
    });
}

void TStructureEditorFrame::Save() {
    dialogs_.ShowErrorsOf(this, [this] {
        // A name typed without an extension gets ".mol"; the test shows the user is asked before
        // an existing file is replaced.
        const QString path = rendering::ChooseFileToSaveWithExtension(
            dialogs_, this, "Save molfile...", kMolfileFilter, {}, ".mol");
        if (path.isEmpty()) {
            return;
        }
        const auto busy = client::NewCursorGuard();
        client::WriteTextFile(molfile_, path.toStdString());
    });
}

void TStructureEditorFrame::Edit() {
    // The exchange shows the busy cursor itself once an editor is chosen.
    dialogs_.ShowErrorsOf(this, [this] {
        // The context is built at each Edit; EditorLink() makes the link form on the first call.
        const EditorExchangeContext context{dialogs_, options_, data_, EditorLink()};
        EditorExchangeRequest request;
        request.item_name = item_name_;
        request.molfile = molfile_;
        // A structure coming back from the editor passes the modification check, then SetMolfile.
        request.set_structure = [this](const std::string& molfile) {
            SetMolfile(AsModificationStructure(molfile));
        };
        request.select_options_page = style_.select_options_page;
        // StructureSupplied is emitted only when the exchange reports that a structure was taken.
        if (RunEditorExchange(this, context, request)) {
            emit StructureSupplied(molfile_);
        }
    });
}

}  // namespace quorvane::admin
