/*
 * Runs an outside structure editor on a molfile and takes its save back. EditorSession owns one
 * editor process and a private temporary folder holding the transfer file. TEditorLinkForm writes
 * the lines handed to it by Setup, starts the session in Run, then polls the file's stamp and the
 * process state on a timer until a save has settled or the editor has gone. Finish or a cancel
 * then hands the session to End, which deletes it later together with its folder.
 * RunEditorExchange wraps the dialog: it makes sure an editor is chosen, converts "FOR" before and
 * "BCK" after, and sends an unsettable result back to the editor if the user asks.
 */
#include "clients/admin/structure_editor_link.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <optional>

#include "clients/admin/abstract_data_module.h"
#include "clients/admin/admin_settings.h"
#include "clients/admin/editor_command.h"
#include "clients/admin/options_form.h"
#include "clients/rendering/user_dialogs.h"
#include "clients/shared/client_error.h"
#include "clients/shared/cursor_guard.h"
#include "clients/shared/regular_file.h"
#include "clients/shared/sd_file_reader.h"

namespace quorvane::admin {

using client::ClientError;

// One run of an editor: its process and the folder of its transfer file. It outlives the
// dialog's part in it: asked to end, it waits for the editor to go (killing it after the grace
// time) and then deletes itself, and its folder with it.
class EditorSession : public QObject {
  public:
    // The XXXXXX in the template is replaced by a unique name, so each session has a folder of its
    // own. The process is a child, so it is deleted with the session.
    explicit EditorSession(QObject* parent)
        : QObject(parent),
          folder_(QDir::tempPath() + "/vantrel-structure-XXXXXX"),
          process_(new QProcess(this)) {
        if (!folder_.isValid()) {
            throw ClientError("Cannot create a folder for the structure editor's file: " +
                              folder_.errorString().toStdString());
        }
        // Only the path is fixed here; the file is created by WriteFile.
        file_ = folder_.filePath(TEditorLinkForm::kTransferFileName);
        // The editor's output goes where ours goes, so a talkative editor never fills a pipe.
        process_->setProcessChannelMode(QProcess::ForwardedChannels);
        // The editor reads from the null device, so it never waits on or consumes this program's
        // input.
        process_->setStandardInputFile(QProcess::nullDevice());
    }

    const QString& File() const { return file_; }

    // A new file that nobody else can read or replace.
    void WriteFile(const std::vector<std::string>& lines) {
        // NewOnly makes the open fail when something already exists at the path. The owner-only
        // permissions give the file mode 600.
        QFile file(file_);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            throw ClientError("Cannot write \"" + file_.toStdString() +
                              "\": " + file.errorString().toStdString());
        }
        const std::string text = LinesText(lines);
        // A short write or a failed flush is reported here rather than lost when the file closes.
        if (file.write(text.data(), static_cast<qint64>(text.size())) !=
                static_cast<qint64>(text.size()) ||
            !file.flush()) {
            throw ClientError("Cannot write \"" + file_.toStdString() +
                              "\": " + file.errorString().toStdString());
        }
    }

    // The whole file; nullopt when it cannot be read, is no regular file or is larger than a
    // molfile of an SD record may be.
    std::optional<std::string> ReadFile() const {
        try {
            // The read is capped at the longest molfile part. Any failure becomes nullopt, which
            // Finish treats as no change.
            return client::ReadRegularFile(file_.toStdString(),
                                           client::TSDFileReader::max_part_length);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // The folder itself goes only when the session is deleted in End.
    void RemoveFile() { QFile::remove(file_); }

    // The first word is the program and the rest are its arguments, with the transfer file
    // appended last. An empty command starts an empty program name, which fails to start and
    // throws.
    void Start(const std::vector<std::string>& command) {
        QStringList arguments;
        for (std::size_t i = 1; i < command.size(); ++i) {
            arguments << QString::fromStdString(command[i]);
        }
        arguments << file_;
        process_->start(command.empty() ? QString() : QString::fromStdString(command.front()),
                        arguments);
        if (!process_->waitForStarted()) {
            // The message repeats the whole command line, transfer file included, so the user sees
            // exactly what was tried.
            std::vector<std::string> words = command;
            words.push_back(file_.toStdString());
            throw ClientError("Error \"" + process_->errorString().toStdString() + "\".\n\n" +
                              "Tried to execute \"" + CommandLineText(words) + "\".");
        }
    }

    // A process that is still starting counts as running.
    bool Running() const { return process_->state() != QProcess::NotRunning; }

    // Asks the editor to end and kills it when it is still there after the grace time.
    void End(std::chrono::milliseconds grace) {
        // Deletion waits for the process to finish. The kill timer uses the session as its
        // context, so it cannot fire after the session is deleted. After a kill, finished still
        // arrives and deletes the session.
        if (!Running()) {
            deleteLater();
            return;
        }
        connect(process_, &QProcess::finished, this, &QObject::deleteLater);
        process_->terminate();
        QTimer::singleShot(grace, this, [this] { process_->kill(); });
    }

  private:
    QTemporaryDir folder_;
    QString file_;
    QProcess* process_;
};

// A failed stat gives the default stamp (exists false, zeros). The time is seconds times 10^9 plus
// nanoseconds, so 5 s and 20 ns give 5000000020.
FileStamp StampOf(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return {};
    }
    return {true,
            static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec,
            static_cast<long long>(status.st_size)};
}

// CR, LF and CRLF each end one line, and a final line without a break is kept. A break at the very
// end adds no empty line, so "a\n" and "a" both give {"a"}; empty text gives no lines.
std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        // A CRLF pair ends a single line, so its LF is skipped.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        lines.push_back(std::move(line));
        line.clear();
    }
    if (!line.empty()) {
        lines.push_back(std::move(line));
    }
    return lines;
}

// Every line gets a "\n", so TextLines gives these lines back: {"a", ""} becomes "a\n\n" and
// returns {"a", ""}.
std::string LinesText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// completeBaseName cuts only at the last dot: "/usr/bin/my.editor.sh" gives "my.editor". An empty
// command gives an empty name.
QString EditorDisplayName(const std::vector<std::string>& editor_command) {
    if (editor_command.empty()) {
        return {};
    }
    return QFileInfo(QString::fromStdString(editor_command.front())).completeBaseName();
}

TEditorLinkForm::TEditorLinkForm(QWidget* parent) : QDialog(parent) {
    setObjectName("EditorLinkForm");
    status_label_ = new QLabel(this);
    status_label_->setObjectName("StatusLabel");
    status_label_->setWordWrap(true);
    QFont font = status_label_->font();
    font.setBold(true);
    font.setItalic(true);
    status_label_->setFont(font);
    cancel_button_ = new QPushButton("&Cancel", this);
    cancel_button_->setObjectName("CancelButton");
    monitor_timer_ = new QTimer(this);
    monitor_timer_->setObjectName("EditorMonitorTimer");
    // The timer is only configured here; Run starts it.
    monitor_timer_->setInterval(kMonitorInterval);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_button_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_label_, 1);
    layout->addLayout(buttons);
    // The dialog is fixed at 308×83 or larger when the layout needs more.
    setFixedSize(QSize(308, 83).expandedTo(sizeHint()));

    // Cancel goes through the overridden reject, so the editor is ended as well.
    connect(cancel_button_, &QPushButton::clicked, this, &TEditorLinkForm::reject);
    connect(monitor_timer_, &QTimer::timeout, this, &TEditorLinkForm::MonitorTick);
}

TEditorLinkForm::~TEditorLinkForm() = default;

// Run uses what is stored here. Clearing the result keeps a reused form from returning a text from
// an earlier run.
void TEditorLinkForm::Setup(const std::vector<std::string>& editor_command,
                            const std::string& molfile) {
    editor_command_ = editor_command;
    molfile_lines_ = TextLines(molfile);
    result_lines_.clear();
}

void TEditorLinkForm::Describe(const QString& item_name, const QString& editor_display_name) {
    setWindowTitle(editor_display_name + " structure link");
    status_label_->setText("Editing \"" + item_name + "\" in " + editor_display_name + "...");
}

// StartSession throws before the timer starts, so no tick ever runs without a session. exec
// returns when Finish or reject closes the dialog.
int TEditorLinkForm::Run() {
    StartSession();
    monitor_timer_->start();
    return exec();
}

// The session is a child of the form. On any failure it is deleted at once, which removes its
// folder, and the error is rethrown for the caller.
void TEditorLinkForm::StartSession() {
    session_ = new EditorSession(this);
    try {
        session_->WriteFile(molfile_lines_);
        // The stamp right after writing is the baseline that ticks compare with. The counters are
        // reset because the form is reused for each edit.
        handed_over_ = StampOf(session_->File().toStdString());
        if (!handed_over_.exists) {
            throw ClientError("Error reading timestamp of \"" + session_->File().toStdString() +
                              "\".");
        }
        last_seen_ = handed_over_;
        unchanged_ticks_ = 0;
        session_->Start(editor_command_);
    } catch (...) {
        delete session_;
        session_ = nullptr;
        throw;
    }
}

// While the stamp equals the handed-over one, nothing was saved, and the dialog finishes only once
// the editor has exited. Any other stamp goes to SaveSettled.
void TEditorLinkForm::MonitorTick() {
    if (session_ == nullptr) {
        monitor_timer_->stop();
        return;
    }
    const bool running = session_->Running();
    const FileStamp now = StampOf(session_->File().toStdString());
    if (now == handed_over_ ? !running : SaveSettled(now, running)) {
        Finish();
    }
}

// An editor may write its file in several steps; the file is taken only after it stayed the
// same for a while, so a half-written save is never read. A file that vanished is waited for
// while the editor runs, since some editors save by replacing the file.
bool TEditorLinkForm::SaveSettled(const FileStamp& now, bool editor_running) {
    // With 2 ticks of 100 ms, a stamp first seen at tick n resets the count to 0. It is 1 at n+1
    // and 2 at n+2, so a save is taken after about 200 ms unchanged. A missing file still counts
    // its ticks here.
    if (now == last_seen_) {
        ++unchanged_ticks_;
    } else {
        last_seen_ = now;
        unchanged_ticks_ = 0;
    }
    if (!now.exists) {
        return !editor_running;
    }
    return unchanged_ticks_ >= kSettledTicks;
}

// The file is read before it is removed and before the editor is ended. An unreadable file falls
// back to the handed-over lines and so counts as unchanged. A save with the same lines is
// rejected.
void TEditorLinkForm::Finish() {
    monitor_timer_->stop();
    const std::optional<std::string> saved = session_->ReadFile();
    session_->RemoveFile();
    CloseEditor();
    result_lines_ = saved ? TextLines(*saved) : molfile_lines_;
    raise();
    activateWindow();
    if (result_lines_ != molfile_lines_) {
        accept();
    } else {
        // The base reject is called because the timer is already stopped and the editor already
        // handed to End.
        QDialog::reject();
    }
}

// End deletes the session later. Clearing the pointer makes any later tick stop the timer and a
// second close do nothing.
void TEditorLinkForm::CloseEditor() {
    if (session_ != nullptr) {
        session_->End(grace_time_);
        session_ = nullptr;
    }
}

void TEditorLinkForm::reject() {
    monitor_timer_->stop();
    CloseEditor();
    QDialog::reject();
}

std::string TEditorLinkForm::GetResult() const {
    return LinesText(result_lines_);
}

// Run may throw, and then the molfile is left as it was.
bool EditInExternalEditor(TEditorLinkForm& form, const QString& item_name,
                          const std::vector<std::string>& editor_command, std::string& molfile) {
    form.Describe(item_name, EditorDisplayName(editor_command));
    form.Setup(editor_command, molfile);
    if (form.Run() != QDialog::Accepted) {
        return false;
    }
    molfile = form.GetResult();
    return true;
}

std::string ConvertForEditor(const TOptionsForm& options, TAbstractDataModule& data,
                             const std::string& molfile, const std::string& direction) {
    if (!options.MapSpecialAtoms()) {
        return molfile;
    }
    return data.TransformStructure(molfile, options.SpecialAtomList(), direction);
}

namespace {

const char* const kNoEditorMessage =
    "No structure editor selected. The Options window will now open so you can select a "
    "structure editor.";

// True when an editor is set, after sending the user to the options dialog when none was.
bool EditorChosen(QWidget* parent, const EditorExchangeContext& context, bool select_options_page) {
    // The options dialog runs modally. The result is true only when it is accepted and an editor
    // command is then set; without select_options_page, the dialog keeps the page it was on.
    if (!context.options.EditorCommand().empty()) {
        return true;
    }
    context.dialogs.ShowMessage(parent, QString::fromLatin1(kProgramName), kNoEditorMessage,
                                rendering::TUserDialogs::Icon::kInformation);
    if (select_options_page) {
        context.options.SelectStructureEditorPage();
    }
    return context.options.exec() == QDialog::Accepted && !context.options.EditorCommand().empty();
}

// The reason loses its error class and names the edited molecule as its read source, then is
// framed as a yes/no question.
QString ReadFailureQuestion(const char* reason) {
    return QString("The edited molecule could not be read:\n\n") +
           QString::fromStdString(client::WithReadSourceNamed(client::WithoutErrorClass(reason),
                                                              "the edited molecule")) +
           "\n\nWould you like to go back to the editor and continue your work on the "
           "molecule ?";
}

}  // namespace

bool RunEditorExchange(QWidget* parent, const EditorExchangeContext& context,
                       const EditorExchangeRequest& request) {
    if (!EditorChosen(parent, context, request.select_options_page)) {
        return false;
    }
    // The guard keeps the busy cursor for the whole exchange, editor runs included.
    const auto busy = client::NewCursorGuard();
    const std::vector<std::string> command = CommandLineWords(context.options.EditorCommand());
    std::string text = ConvertForEditor(context.options, context.data, request.molfile, "FOR");
    // After a failed set, text still holds the editor's unconverted output. The next run hands it
    // over as it is, without a second "FOR" conversion. Errors from starting the editor are not
    // caught here and reach the caller.
    while (EditInExternalEditor(context.link, request.item_name, command, text)) {
        try {
            request.set_structure(ConvertForEditor(context.options, context.data, text, "BCK"));
            return true;
        } catch (const std::exception& error) {
            if (!context.dialogs.AskYesNo(parent, "Error reading edited molecule",
                                          ReadFailureQuestion(error.what()),
                                          rendering::TUserDialogs::Icon::kWarning)) {
                return false;
            }
        }
    }
    return false;
}

}  // namespace quorvane::admin
