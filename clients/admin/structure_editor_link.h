#pragma once
// The link to an outside structure editor: any program that edits the molfile named last on its
// command line and saves it under the same name. The molfile goes to the editor through a
// transfer file in a folder of its own (readable by the user alone); a small modal dialog waits
// while the user edits, polling the editor process and the file, and takes the file back once a
// save has settled. The editor is then asked to end (and killed when it will not).
//
// The editor exchange on top of it is what the "Edit..." actions of the structure frame and of
// the modification editor run: it converts the molfile for the editor, runs the link and sets
// the converted result, offering to go back to the editor when the result cannot be read.

#include <QDialog>
#include <QString>
#include <chrono>
#include <functional>
#include <string>
#include <vector>
#include "clients/rendering/user_dialogs.h"

class QLabel;
class QPushButton;
class QTimer;

namespace quorvane::admin {

class TAbstractDataModule;
class TOptionsForm;

// What the monitor compares: a save shows as a new modification time or size.
struct FileStamp {
    bool exists = false;
    long long modified_ns = 0;
    long long size = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);

// The text as lines, whatever line ends it has: two texts with the same lines are the same
// molfile to the link.
std::vector<std::string> TextLines(const std::string& text);

// The lines, each ended by a line break.
std::string LinesText(const std::vector<std::string>& lines);

// The editor's name in captions: its program file's name without folder and extension.
QString EditorDisplayName(const std::vector<std::string>& editor_command);

class EditorSession;

class TEditorLinkForm : public QDialog {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kMonitorInterval{100};
    // A save counts once the file's stamp stayed the same over this many ticks.
    static constexpr int kSettledTicks = 2;
    static constexpr char kTransferFileName[] = "editor_transfer.mol";

    explicit TEditorLinkForm(QWidget* parent = nullptr);
    ~TEditorLinkForm() override;

    // The caption names the editor, the status line the item being edited.
    void Describe(const QString& item_name, const QString& editor_display_name);
    // The editor command (program and its own arguments; the transfer file goes last) and the
    // molfile to hand over.
    void Setup(const std::vector<std::string>& editor_command, const std::string& molfile);
    // Writes the transfer file, starts the editor and waits in the dialog. Accepted when the
    // editor saved a text with other lines than the one handed over. Throws ClientError when
    // the transfer file cannot be written or the editor cannot be started.
    int Run();
    // The lines read back, each ended by a line break.
    std::string GetResult() const;

    // How long an editor asked to end may take before it is killed.
    void SetGraceTime(std::chrono::milliseconds grace) { grace_time_ = grace; }

    QLabel* StatusLabel() const { return status_label_; }
    QPushButton* CancelButton() const { return cancel_button_; }
    QTimer* EditorMonitorTimer() const { return monitor_timer_; }

  public slots:
    // "Cancel", Escape and the window's close: ends the editor, no result.
    void reject() override;

  private slots:
    void MonitorTick();

  private:
    void StartSession();
    bool SaveSettled(const FileStamp& now, bool editor_running);
    void Finish();
    void CloseEditor();

    QLabel* status_label_;
    QPushButton* cancel_button_;
    QTimer* monitor_timer_;
    std::vector<std::string> editor_command_;
    std::vector<std::string> molfile_lines_;
    std::vector<std::string> result_lines_;
    EditorSession* session_ = nullptr;
    FileStamp handed_over_;
    FileStamp last_seen_;
    int unchanged_ticks_ = 0;
    std::chrono::milliseconds grace_time_{3000};
};

// Shows the link for one item: the caption names the editor, the status line the item. True
// with the edited molfile in `molfile`; false leaves it unchanged.
bool EditInExternalEditor(TEditorLinkForm& form, const QString& item_name,
                          const std::vector<std::string>& editor_command, std::string& molfile);

// The molfile as the editor gets it ("FOR") or as it comes back ("BCK"): with the options
// mapping ticked, transformed with the special atom list; otherwise unchanged.
std::string ConvertForEditor(const TOptionsForm& options, TAbstractDataModule& data,
                             const std::string& molfile, const std::string& direction);

// What the editor exchange works with: the options dialog holds the editor and the mapping of
// attachment points to special atoms, the data module converts, the dialogs ask.
struct EditorExchangeContext {
    rendering::TUserDialogs& dialogs;
    TOptionsForm& options;
    TAbstractDataModule& data;
    TEditorLinkForm& link;
};

struct EditorExchangeRequest {
    QString item_name;
    std::string molfile;
    // Sets the converted result as the structure; throws when it cannot.
    std::function<void(const std::string&)> set_structure;
    // With no editor chosen, the options dialog opens on its structure editor page.
    bool select_options_page = true;
};

// Runs the exchange: true when an edited structure was set. Without an editor it sends the user
// to the options dialog first. Failures to start throw ClientError for the caller's error box.
bool RunEditorExchange(QWidget* parent, const EditorExchangeContext& context,
                       const EditorExchangeRequest& request);

}  // namespace quorvane::admin
