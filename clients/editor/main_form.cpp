/*
 * The main window: a text editor with Modify, Revert and a caret label under it, an error panel,
 * and sequence and molecule picture tabs. Each text change enables Save and restarts two one-shot
 * timers. The renderings timer sends the text to the core library and fills the pictures or the
 * error panel. The selection timer analyses the caret, sets the buttons and label, and keeps
 * last_caret_ and last_caret_text_ for Modify and Revert, which bring it up to date first. The
 * constructor builds everything; Start must follow it to open the file, the debug console and the
 * settings. Closing saves the settings.
 */
#include "clients/editor/main_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <initializer_list>
#include <memory>
#include <system_error>

#include "clients/editor/about_box.h"
#include "clients/editor/debug_form.h"
#include "clients/editor/editor_settings.h"
#include "clients/editor/editor_text.h"
#include "clients/editor/error_position.h"
#include "clients/editor/modification_rows.h"
#include "clients/editor/picker_placement.h"
#include "clients/editor/select_modification_form.h"
#include "clients/editor/utf16_offsets.h"
#include "clients/rendering/paint_panel.h"
#include "clients/rendering/screen_fitting.h"
#include "clients/rendering/user_dialogs.h"
#include "clients/shared/client_error.h"
#include "clients/shared/core_library.h"
#include "clients/shared/cursor_guard.h"
#include "clients/shared/desktop_opener.h"
#include "clients/shared/file_utils.h"
#include "clients/shared/paint_panel_geometry.h"
#include "clients/shared/regular_file.h"
#include "clients/shared/settings_file.h"
#include "clients/shared/shell_utils.h"
#include "clients/shared/window_placement.h"
#include "core/api/vantrel_desktop.h"

namespace quorvane::editor {
namespace {

// Both timers restart on every change or caret move, so fast typing runs each only once, this many
// milliseconds after the last event.
constexpr int kSelectionInfoDelayMs = 100;
constexpr int kRenderingsDelayMs = 250;
// Heteroatoms carry their hydrogens, as chemists draw them: a C-terminal amide reads NH2, not
// a bare N.
constexpr char kMoleculeOptions[] = "implicit-hydrogens=1";
// Looked for in "../doc" and next to the program by UsersGuideMenuItemClick.
constexpr char kUsersGuide[] = "HvkEditor_1.0_UsersGuide.pdf";
const QString kHvkFilter = QStringLiteral("HVK files (*.hvk);;All files (*)");
// What to do when the file or its folder refuses the text.
constexpr char kSaveElsewhere[] =
    "The text is not saved yet: choose File > Save As... to save it under another name or in "
    "another folder.";

// The item that Modify and Revert select stays visible while the picker has the focus.
void KeepSelectionShownWithoutFocus(QPlainTextEdit& memo) {
    QPalette palette = memo.palette();
    // The inactive colours become the active ones, so the highlight looks the same with or without
    // focus.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    memo.setPalette(palette);
}

// The text with Modify, Revert and the caret label (which takes the rest of the row) below it,
// and the error text under them with a splitter of its own.
QSplitter* TextAndErrors(QWidget* text, QWidget* modify, QWidget* revert, QWidget* caret_label,
                         QWidget* errors) {
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(modify);
    buttons->addWidget(revert);
    buttons->addWidget(caret_label, 1);
    auto* editing = new QWidget;
    auto* editing_layout = new QVBoxLayout(editing);
    editing_layout->setContentsMargins(0, 0, 0, 0);
    editing_layout->addWidget(text, 1);
    editing_layout->addLayout(buttons);
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(editing);
    splitter->addWidget(errors);
    // The text area takes the extra height, not the error panel.
    splitter->setStretchFactor(0, 1);
    splitter->setChildrenCollapsible(false);
    return splitter;
}

QTimer* one_shot(int delay_ms, QObject* parent, const char* name) {
    // Parented to the form, which deletes it. Calling start while the timer runs begins the
    // interval again.
    auto* timer = new QTimer(parent);
    timer->setObjectName(name);
    timer->setSingleShot(true);
    timer->setInterval(delay_ms);
    return timer;
}

}  // namespace

template <class F>
void TMainForm::guarded(F&& handler) {
    dialogs_.ShowErrorsOf(this, [&] {
        try {
            handler();
        } catch (const client::ClientError& error) {
            throw client::ClientError(shown_error_text(error.what()));
        }
    });
}

std::string TMainForm::shown_error_text(const char* error) const {
    // A non-empty text from DamagedDatabaseText, given the core database's file name, replaces the
    // message; otherwise the error's class name is removed.
    const std::string damaged = client::DamagedDatabaseText(error, library_.GetCoreDbFilename());
    return damaged.empty() ? client::WithoutErrorClass(error) : damaged;
}

TMainForm::TMainForm(client::CoreLibrary& library, rendering::TUserDialogs& dialogs,
                     QWidget* parent)
    : QMainWindow(parent), library_(library), dialogs_(dialogs) {
    setWindowTitle(tr("Vantrel HVK editor"));
    rendering::FitWindowsOnScreen();
    // The user's guide opened with a viewer missing says so rather than nothing.
    new client::DesktopOpener([this](const QString& text) { dialogs_.ShowError(this, text); },
                              this);
    // The timers exist before build_widgets connects textChanged to HvkMemoChange, which starts
    // them. UpdateActions comes last because it reads widgets that both build steps create.
    UpdateSelectionInfoTimer_ = one_shot(kSelectionInfoDelayMs, this, "UpdateSelectionInfoTimer");
    UpdateRenderingsTimer_ = one_shot(kRenderingsDelayMs, this, "UpdateRenderingsTimer");
    connect(UpdateSelectionInfoTimer_, &QTimer::timeout, this,
            &TMainForm::UpdateSelectionInfoTimerTimer);
    connect(UpdateRenderingsTimer_, &QTimer::timeout, this, &TMainForm::UpdateRenderingsTimerTimer);
    build_widgets();
    build_actions();
    UpdateOneThreeLetterGlyph();
    UpdateActions();
}

TMainForm::~TMainForm() {
    // The widgets that go after this object's own part must not call back into it.
    disconnect(qApp, nullptr, this, nullptr);
    HvkMemo_->disconnect(this);
}

TDebugForm* TMainForm::DebugForm() const {
    return DebugForm_;
}

void TMainForm::build_widgets() {
    HvkMemo_ = new QPlainTextEdit;
    HvkMemo_->setObjectName("HvkMemo");
    HvkMemo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    HvkMemo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    KeepSelectionShownWithoutFocus(*HvkMemo_);
    connect(HvkMemo_, &QPlainTextEdit::textChanged, this, &TMainForm::HvkMemoChange);
    // Key presses reach the widget and mouse releases reach its viewport, so both are watched for
    // eventFilter.
    HvkMemo_->installEventFilter(this);
    HvkMemo_->viewport()->installEventFilter(this);

    ModifyButton_ = new QPushButton(tr("&Modify..."));
    ModifyButton_->setObjectName("ModifyButton");
    RevertButton_ = new QPushButton(tr("&Revert"));
    RevertButton_->setObjectName("RevertButton");
    // The buttons stay disabled until the first caret analysis.
    ModifyButton_->setEnabled(false);
    RevertButton_->setEnabled(false);
    CurrentSelectionInfoLabel_ = new QLabel(QStringLiteral("-"));
    CurrentSelectionInfoLabel_->setObjectName("CurrentSelectionInfoLabel");
    connect(ModifyButton_, &QPushButton::clicked, this, [this] { ModifyButtonClick(); });
    connect(RevertButton_, &QPushButton::clicked, this, [this] { RevertButtonClick(); });

    ErrMsgMemo_ = new QPlainTextEdit;
    ErrMsgMemo_->setObjectName("ErrMsgMemo");
    ErrMsgMemo_->setReadOnly(true);
    ErrMsgMemo_->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    ErrMsgMemo_->installEventFilter(this);
    ErrMsgMemo_->viewport()->installEventFilter(this);
    // The panel and the memo are the same widget, hidden until a rendering fails.
    ErrMsgPanel_ = ErrMsgMemo_;
    ErrMsgPanel_->hide();

    TopPanel_ = TextAndErrors(HvkMemo_, ModifyButton_, RevertButton_, CurrentSelectionInfoLabel_,
                              ErrMsgPanel_);
    TopPanel_->setObjectName("TopPanel");

    SequencePanel_ = new rendering::PicturePanel(rendering::PictureKind::kSequence, {});
    MoleculePanel_ = new rendering::PicturePanel(rendering::PictureKind::kMolecule, {});
    SequencePanel_->setObjectName("SeqPage");
    MoleculePanel_->setObjectName("MolPage");
    MolOneThreeLetterButton_ = new QToolButton;
    MolOneThreeLetterButton_->setObjectName("MolOneThreeLetterButton");
    MolOneThreeLetterButton_->setToolTip(
        tr("Show condensed residues with one- or three-letter codes."));
    connect(MolOneThreeLetterButton_, &QToolButton::clicked, this,
            &TMainForm::MolOneThreeLetterButtonClick);
    MoleculePanel_->AddToButtonColumn(MolOneThreeLetterButton_);
    GraphicsPages_ = new QTabWidget;
    GraphicsPages_->setObjectName("GraphicsPages");
    GraphicsPages_->addTab(SequencePanel_, tr("Sequence"));
    GraphicsPages_->addTab(MoleculePanel_, tr("Molecule"));

    MainSplitter_ = new QSplitter(Qt::Vertical);
    MainSplitter_->addWidget(TopPanel_);
    MainSplitter_->addWidget(GraphicsPages_);
    // The picture tabs take the extra height.
    MainSplitter_->setStretchFactor(1, 1);
    MainSplitter_->setChildrenCollapsible(false);
    setCentralWidget(MainSplitter_);
}

void TMainForm::build_actions() {
    SaveAction_ = new QAction(tr("&Save"), this);
    SaveAction_->setObjectName("SaveAction");
    SaveAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveAction_->setStatusTip(tr("Save your changes to disk."));
    SaveAction_->setToolTip(tr("Save your changes to disk."));
    // Whether Save is enabled also serves as the unsaved flag that Unsaved reads.
    SaveAction_->setEnabled(false);
    connect(SaveAction_, &QAction::triggered, this, [this] { SaveActionExecute(); });
    SaveAsAction_ = new QAction(tr("Save &As..."), this);
    SaveAsAction_->setObjectName("SaveAsAction");
    SaveAsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(SaveAsAction_, &QAction::triggered, this, [this] { SaveAsActionExecute(); });
    CopyAction_ = new QAction(tr("&Copy"), this);
    CopyAction_->setObjectName("CopyAction");
    CopyAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(CopyAction_, &QAction::triggered, this, &TMainForm::CopyActionExecute);
    PasteAction_ = new QAction(tr("&Paste"), this);
    PasteAction_->setObjectName("PasteAction");
    PasteAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    connect(PasteAction_, &QAction::triggered, HvkMemo_, &QPlainTextEdit::paste);
    // Copy and Paste follow the widget that has the focus.
    connect(qApp, &QApplication::focusChanged, this, &TMainForm::UpdateActions);

    QToolBar* tools = addToolBar(tr("Tools"));
    tools->setObjectName("ToolRow");
    tools->setMovable(false);
    tools->addAction(SaveAction_);

    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(SaveAction_);
    file->addAction(SaveAsAction_);
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->addAction(CopyAction_);
    edit->addAction(PasteAction_);
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(tr("HVK editor User's Guide (PDF)"), this,
                    [this] { guarded([this] { UsersGuideMenuItemClick(); }); });
    help->addAction(tr("&About..."), this, &TMainForm::HelpAboutMenuItemClick);
}

void TMainForm::Start(const QStringList& arguments) {
    std::vector<std::string> texts;
    for (const QString& argument : arguments) {
        texts.push_back(argument.toStdString());
    }
    const std::string file_name = FileNameArgument(texts);
    if (!file_name.empty()) {
        // Under guarded, an unreadable file shows a box and the editor goes on with an empty text.
        guarded([&] { open_file(file_name); });
    }
    const std::string folder = FolderArgument(texts);
    if (!folder.empty()) {
        dialogs_.ShowMessage(this, windowTitle(),
                             tr("\"%1\" is a folder, not a file: the editor starts with an empty "
                                "text, and Save asks for the file to write it to.")
                                 .arg(QString::fromStdString(folder)),
                             rendering::TUserDialogs::Icon::kWarning);
    }
    for (const std::string& argument : texts) {
        // The null check keeps a repeated switch from opening a second console.
        if (IsDebugConsoleSwitch(argument) && DebugForm_ == nullptr) {
            DebugForm_ = new TDebugForm(this);
            DebugForm_->show();
        }
    }
    // Loading the file set the text and enabled Save; a text just opened counts as saved.
    SaveAction_->setEnabled(false);
    // The box of a settings file that cannot be read waits for the user, while the pictures of
    // the opened file may have come: kept, and drawn with the settings' residue codes.
    dialogs_.ShowErrorsOf(this, client::kSettingsReadErrorTitle, [this] { LoadEditorSettings(); });
    // The render info may already be filled when the timer ran while a settings box waited; it is
    // drawn again with the codes the settings chose.
    SequencePanel_->SetRenderInfo(sequence_render_info_, false);
    MoleculePanel_->SetRenderInfo(molecule_render_info_, one_letter_residues_);
    UpdateOneThreeLetterGlyph();
}

void TMainForm::open_file(const std::string& file_name) {
    std::string bytes;
    try {
        // Only a missing file counts as new; any other system error is thrown again to guarded.
        bytes = client::ReadRegularFile(file_name, kMaxFileBytes);
    } catch (const std::system_error& error) {
        if (error.code() != std::errc::no_such_file_or_directory) {
            throw;
        }
        // A new file: Save creates it.
        file_name_ = QFileInfo(QString::fromStdString(file_name)).absoluteFilePath();
        file_form_ = NewFileForm();
        return;
    }
    // FileTextOf throws on a NUL before the memo, the form or the name change, so a refused file
    // leaves the editor as it was.
    FileText file = FileTextOf(bytes, file_name);
    HvkMemo_->setPlainText(QString::fromStdString(file.text));
    file_form_ = std::move(file.form);
    file_name_ = QFileInfo(QString::fromStdString(file_name)).absoluteFilePath();
}

bool TMainForm::Unsaved() const {
    return SaveAction_->isEnabled();
}

std::string TMainForm::memo_text() const {
    // The raw text: the plain text would give a no-break space as a blank.
    QString text = HvkMemo_->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
        .replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text.toStdString();
}

void TMainForm::HvkMemoChange() {
    // Runs for every change, including loading a file and ApplyEdit.
    SaveAction_->setEnabled(true);
    UpdateRenderingsTimer_->start();
    RestartSelectionInfoTimer();
}

void TMainForm::RestartSelectionInfoTimer() {
    UpdateSelectionInfoTimer_->start();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Caret moves fire no textChanged, so keys and mouse releases restart the caret analysis here.
    if ((watched == HvkMemo_ && type == QEvent::KeyPress) ||
        (watched == HvkMemo_->viewport() && type == QEvent::MouseButtonRelease)) {
        RestartSelectionInfoTimer();
    } else if ((watched == ErrMsgMemo_->viewport() &&
                (type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick)) ||
               (watched == ErrMsgMemo_ && type == QEvent::FocusIn)) {
        // After the widget has handled the event, so that the focus it took goes to the text.
        QTimer::singleShot(0, this, &TMainForm::JumpToErrorPosition);
    }
    // The event is never consumed; the widgets still handle it.
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::select_bytes(std::size_t begin, std::size_t length) {
    const std::string text = memo_text();
    QTextCursor cursor = HvkMemo_->textCursor();
    // The cursor counts UTF-16 units, so both byte offsets are converted; the anchor stays at
    // begin and the cursor ends at begin + length.
    cursor.setPosition(static_cast<int>(Utf16OffsetOfUtf8(text, begin)));
    cursor.setPosition(static_cast<int>(Utf16OffsetOfUtf8(text, begin + length)),
                       QTextCursor::KeepAnchor);
    HvkMemo_->setTextCursor(cursor);
}

void TMainForm::UpdateSelectionInfoTimerTimer() {
    // Stopped because FlushSelectionInfo may call this while the timer is still pending.
    UpdateSelectionInfoTimer_->stop();
    const std::string text = memo_text();
    const auto selection_start = static_cast<std::size_t>(HvkMemo_->textCursor().selectionStart());
    // The selection start counts UTF-16 units, which CaretTarget converts to the target for the
    // text's bytes.
    const TextPos target = CaretTarget(text, selection_start);
    const TCaretInfo info = AnalyseCaretPosition(text, target);
    const TextRange range = CaretItemRange(text, info);
    const std::string_view item = std::string_view(text).substr(range.offset, range.length);
    ModifyButton_->setEnabled(CanModify(info, item));
    RevertButton_->setEnabled(CanRevert(item));
    CurrentSelectionInfoLabel_->setText(QString::fromStdString(CaretItemLabel(info, item)));
    last_caret_ = info;
    // The text analysed is kept, so FlushSelectionInfo can tell when last_caret_ no longer fits
    // the text.
    last_caret_text_ = text;
    if (DebugForm_ != nullptr) {
        DebugForm_->Report(text, target, info);
    }
}

void TMainForm::FlushSelectionInfo() {
    // A change in the last 100 ms: the kept item would describe a text that is gone.
    if (memo_text() != last_caret_text_) {
        UpdateSelectionInfoTimerTimer();
    }
}

void TMainForm::SelectCurrentItem() {
    // The range is recomputed from last_caret_ against the current text, which matches only after
    // FlushSelectionInfo has run.
    const TextRange range = CaretItemRange(memo_text(), last_caret_);
    select_bytes(range.offset, range.length);
}

void TMainForm::ApplyEdit(const TextEdit& edit) {
    // insertText replaces the selection just made; its textChanged enables Save and restarts both
    // timers.
    select_bytes(edit.range.offset, edit.range.length);
    // One undo step, as if typed.
    HvkMemo_->textCursor().insertText(QString::fromStdString(edit.replacement));
    HvkMemo_->setFocus();
}

void TMainForm::UpdateRenderingsTimerTimer() {
    UpdateRenderingsTimer_->stop();
    // Both pictures come from one call each; if either fails, both are cleared, so the two tabs
    // never show different texts.
    auto busy = client::NewCursorGuard();
    const std::string text = TextWithLineEnds(memo_text());
    try {
        if (IsBlankText(text)) {
            // The library would call a few line ends a text too short for a protein.
            throw client::ClientError("The text is empty.");
        }
        sequence_render_info_ =
            library_.CoreUnaryProteinFunc(text, VNTLDSK_SEQUENCE_RENDER_INFO, "");
        molecule_render_info_ =
            library_.CoreUnaryProteinFunc(text, VNTLDSK_MOLECULE_RENDER_INFO, kMoleculeOptions);
        ErrMsgPanel_->hide();
    } catch (const std::exception& error) {
        sequence_render_info_.clear();
        molecule_render_info_.clear();
        // The reader names its stream; to the user it read the text typed above.
        ErrMsgMemo_->setPlainText(QString::fromStdString(
            client::WithReadSourceNamed(shown_error_text(error.what()), "the text")));
        ErrMsgPanel_->show();
    }
    SequencePanel_->SetRenderInfo(sequence_render_info_, false);
    MoleculePanel_->SetRenderInfo(molecule_render_info_, one_letter_residues_);
}

void TMainForm::JumpToErrorPosition() {
    const int position =
        GetErrorCharPosition(ErrMsgMemo_->toPlainText().remove(QLatin1Char('\n')).toStdString());
    if (position >= 0) {
        const TextRange range = ErrorCharRange(memo_text(), position);
        select_bytes(range.offset, range.length);
        HvkMemo_->setFocus();
    }
    // The selection may have changed, so the caret label is brought up to date either way.
    RestartSelectionInfoTimer();
}

void TMainForm::ModifyButtonClick() {
    guarded([this] {
        FlushSelectionInfo();
        if (Picker_ == nullptr) {
            // Made on the first click and kept for later ones.
            Picker_ = std::make_unique<TSelectModificationForm>(library_, this);
        }
        Picker_->move(
            PickerTopLeft(QRect(ModifyButton_->mapToGlobal(QPoint(0, 0)), ModifyButton_->size())));
        // The item is selected before the picker opens, so it stays visible while the picker has
        // the focus.
        SelectCurrentItem();
        Picker_->SetTerminalKind(last_caret_.TerminalKind == 'N' || last_caret_.TerminalKind == 'C'
                                     ? last_caret_.TerminalKind
                                     : ' ');
        if (Picker_->Execute()) {
            // The edit is built from the text as it is when the picker closes, with the item kept
            // before it opened.
            ApplyEdit(ModifyEdit(memo_text(), last_caret_, Picker_->SelectedName().toStdString()));
        }
    });
}

void TMainForm::RevertButtonClick() {
    guarded([this] {
        TextEdit edit;
        std::string item;
        {
            // The busy cursor ends with this block, before the question waits for the user.
            auto busy = client::NewCursorGuard();
            FlushSelectionInfo();
            SelectCurrentItem();
            const std::string text = memo_text();
            // RevertEdit throws ClientError when the item has nothing to revert to, and guarded
            // shows it.
            edit = RevertEdit(text, last_caret_, [this](const std::string& name) {
                return UnmodifiedResidueCode(library_, name);
            });
            item = text.substr(edit.range.offset, edit.range.length);
        }
        if (dialogs_.AskYesNo(this, tr("Revert modification"),
                              QString::fromStdString(RevertQuestion(item, edit.replacement)),
                              rendering::TUserDialogs::Icon::kWarning)) {
            ApplyEdit(edit);
        }
    });
}

bool TMainForm::save_to(const QString& file_name) {
    const std::string text = memo_text();
    std::string bytes;
    std::string missing;
    // On false the text needs UTF-8. The retry keeps the byte order mark and line ends and changes
    // only the encoding.
    if (!FileBytesOf(text, file_form_, bytes, missing)) {
        // Windows-1252 text, which has no byte for a character typed since.
        if (!dialogs_.AskYesNo(
                this, tr("Save as UTF-8"),
                tr("The file is Windows-1252 text, which cannot hold \"%1\". Save it as UTF-8 "
                   "text instead?")
                    .arg(QString::fromStdString(missing)),
                rendering::TUserDialogs::Icon::kWarning)) {
            return false;
        }
        TextFileForm utf8 = file_form_;
        utf8.windows_1252 = false;
        FileBytesOf(text, utf8, bytes, missing);
    }
    try {
        // Where a link leads, the target is replaced; a device or a FIFO is refused; on a full
        // disk the old file stays whole.
        client::WriteTextFile(bytes, file_name.toStdString());
    } catch (const client::FileRefusedError& error) {
        dialogs_.ShowError(this, QString::fromUtf8(error.what()) + "\n\n" + kSaveElsewhere);
        // A failed save returns false and leaves Save enabled.
        return false;
    } catch (const client::ClientError& error) {
        dialogs_.ShowError(this, QString::fromUtf8(error.what()));
        return false;
    }
    file_name_ = QFileInfo(file_name).absoluteFilePath();
    // The form is read again from the bytes written, so later saves follow what the file now
    // holds, for example UTF-8 after the conversion.
    file_form_ = FileTextOf(bytes, file_name.toStdString()).form;
    SaveAction_->setEnabled(false);
    return true;
}

bool TMainForm::SaveActionExecute() {
    // With no file yet (no argument, or a folder), Save asks for a name.
    if (file_name_.isEmpty()) {
        return SaveAsActionExecute();
    }
    return save_to(file_name_);
}

bool TMainForm::SaveAsActionExecute() {
    const QString chosen = rendering::ChooseFileToSaveWithExtension(
        dialogs_, this, tr("Save HVK text as"), kHvkFilter, file_name_, ".hvk");
    // An empty choice means the dialog was cancelled.
    if (chosen.isEmpty()) {
        return false;
    }
    return save_to(chosen);
}

void TMainForm::UpdateActions() {
    // The focus widget is null when the application has no focus, and then both actions are
    // disabled.
    QWidget* focus = QApplication::focusWidget();
    const bool on_pages = focus != nullptr && GraphicsPages_->isAncestorOf(focus);
    CopyAction_->setEnabled(focus == HvkMemo_ || focus == ErrMsgMemo_ || focus == GraphicsPages_ ||
                            on_pages);
    PasteAction_->setEnabled(focus == HvkMemo_);
}

void TMainForm::CopyActionExecute() {
    QWidget* focus = QApplication::focusWidget();
    if (focus == HvkMemo_) {
        HvkMemo_->copy();
    } else if (focus == ErrMsgMemo_) {
        // The error panel copies its whole text, not just a selection.
        ErrMsgMemo_->selectAll();
        ErrMsgMemo_->copy();
    } else if (focus != nullptr &&
               (focus == GraphicsPages_ || GraphicsPages_->isAncestorOf(focus))) {
        // Index 0 is the Sequence tab, added first in build_widgets.
        GraphicsPages_->currentIndex() == 0 ? SequencePanel_->Copy() : MoleculePanel_->Copy();
    }
}

void TMainForm::MolOneThreeLetterButtonClick() {
    one_letter_residues_ = !one_letter_residues_;
    UpdateOneThreeLetterGlyph();
    // Only the molecule picture uses the residue codes, so the sequence picture is not redrawn.
    MoleculePanel_->SetRenderInfo(molecule_render_info_, one_letter_residues_);
}

void TMainForm::UpdateOneThreeLetterGlyph() {
    QPixmap glyph(16, 16);
    glyph.fill(palette().color(QPalette::Window));
    {
        QPainter painter(&glyph);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRect(5, 0, 11, 13), Qt::AlignLeft | Qt::AlignBottom,
                         one_letter_residues_ ? QStringLiteral("1") : QStringLiteral("3"));
        for (const int left : {1, 6, 11}) {
            painter.drawLine(left, 13, left + 3, 13);
        }
    }
    MolOneThreeLetterButton_->setIcon(QIcon(glyph));
}

void TMainForm::UsersGuideMenuItemClick() {
    const QString folder = QCoreApplication::applicationDirPath();
    // The doc folder beside the program's folder is tried first, then the program's own folder.
    for (const QString& candidate :
         {folder + "/../doc/" + kUsersGuide, folder + "/" + QString(kUsersGuide)}) {
        if (QFileInfo(candidate).isFile()) {
            // Named in a message should no program open it: the path without "..".
            client::ShellOpen(QFileInfo(candidate).canonicalFilePath().toStdString());
            return;
        }
    }
    // Reached only when neither candidate is a file; the caller wraps it in guarded.
    throw client::ClientError(std::string("Unable to locate the User's Guide \"") + kUsersGuide +
                              "\".");
}

void TMainForm::HelpAboutMenuItemClick() {
    if (AboutBox_ == nullptr) {
        AboutBox_ = new TAboutBox(library_, this);
    }
    AboutBox_->exec();
}

void TMainForm::LoadEditorSettings() {
    const std::unique_ptr<client::SettingsFile> settings =
        client::OpenSettingsFile(EditorSettingsPath());
    // The first window geometry on the available screen supplies the values that the settings do
    // not hold.
    const EditorSettings values =
        ReadEditorSettings(*settings, client::FirstWindowGeometry(client::AvailableScreen()));
    rendering::PlaceSplitWindow(*this, QRect(values.left, values.top, values.width, values.height),
                                *MainSplitter_, values.top_panel_height);
    one_letter_residues_ = values.mol_one_letter_residue_codes;
    SequencePanel_->SetSequenceFontSize(client::SequenceFontSizeOfZoom(values.sequence_zoom));
    // Zoom is stored as a percentage, so 150 gives a factor of 1.5.
    MoleculePanel_->SetMoleculeZoom(values.molecule_zoom / 100.0);
    GraphicsPages_->setCurrentIndex(values.active_rendering_panel);
    // The values are applied before the refusal is thrown, so the window is placed when the error
    // box appears.
    if (!settings->Refusal().empty()) {
        throw client::ClientError(settings->Refusal());
    }
}

void TMainForm::SaveEditorSettings() {
    EditorSettings values;
    values.left = x();
    values.top = y();
    values.width = width();
    values.height = height();
    values.top_panel_height = TopPanel_->height();
    values.mol_one_letter_residue_codes = one_letter_residues_;
    values.sequence_zoom = client::SequenceZoomPercent(SequencePanel_->SequenceFontSize());
    // The molecule zoom factor is turned back into the percentage that LoadEditorSettings divides
    // by 100.
    values.molecule_zoom = client::MoleculeZoomPercent(MoleculePanel_->MoleculeZoom());
    values.active_rendering_panel = GraphicsPages_->currentIndex();
    const std::unique_ptr<client::SettingsFile> settings =
        client::OpenSettingsFile(EditorSettingsPath());
    WriteEditorSettings(*settings, values);
    // A refusal was told at the start.
    settings->SaveUnlessRefused();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Only asks when Save is enabled; refusing keeps the window open.
    if (Unsaved() && !dialogs_.AskYesNo(this, tr("You have unsaved changes"),
                                        tr("Discard unsaved changes and close editor ?"),
                                        rendering::TUserDialogs::Icon::kWarning)) {
        event->ignore();
        return;
    }
    // Settings are saved only when the close goes ahead; an error shows in a box, and the window
    // still closes.
    dialogs_.ShowErrorsOf(this, client::kSettingsSaveErrorTitle, [this] { SaveEditorSettings(); });
    event->accept();
}

}  // namespace quorvane::editor
