#pragma once
// The HVK editor's main window: the text on top, the Modify and Revert buttons with the caret
// label below it, the core library's error text when the text does not read, and on two tab
// pages the sequence and the structure picture of the text. The caret label follows 100 ms
// after the last click, key or change; the pictures 250 ms after the last change, computed by
// the core library and drawn by the renderers.
//
// Nothing the user typed is lost silently: Save without a file name asks for one, saving
// replaces the file in one step (the file a link leads to; never a device or a FIFO), a failed
// save keeps the old file and the text marked unsaved, and closing with unsaved text asks first.
// Nor is anything the user did not type changed: saving writes the file in its own encoding (UTF-8,
// or Windows-1252 read as such) with its own line ends.

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

#include "clients/editor/caret_analysis.h"
#include "clients/editor/editor_text.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;

namespace quorvane::rendering {
class PicturePanel;
class TUserDialogs;
}  // namespace quorvane::rendering

namespace quorvane::client {
class CoreLibrary;
}  // namespace quorvane::client

namespace quorvane::editor {

class TAboutBox;
class TDebugForm;
class TSelectModificationForm;

class TMainForm : public QMainWindow {
  public:
    TMainForm(client::CoreLibrary& library, rendering::TUserDialogs& dialogs,
              QWidget* parent = nullptr);
    ~TMainForm() override;

    // The command line (without the program): the first argument, unless it is a switch or a
    // folder, becomes the file name, and is loaded when it exists (a new file is made by Save;
    // a file that cannot be read as text is refused with a message, and no file name kept);
    // "/show_debug_console" in any case and place opens the debug console. Then the settings.
    void Start(const QStringList& arguments);

    // The memo's text as the core library reads it; the file name; whether it is unsaved.
    QString FileName() const { return file_name_; }
    bool Unsaved() const;
    QPlainTextEdit* HvkMemo() const { return HvkMemo_; }
    QPlainTextEdit* ErrMsgMemo() const { return ErrMsgMemo_; }
    QLabel* CurrentSelectionInfoLabel() const { return CurrentSelectionInfoLabel_; }
    QPushButton* ModifyButton() const { return ModifyButton_; }
    QPushButton* RevertButton() const { return RevertButton_; }
    QTabWidget* GraphicsPages() const { return GraphicsPages_; }
    QWidget* TopPanel() const { return TopPanel_; }
    rendering::PicturePanel* SequencePanel() const { return SequencePanel_; }
    rendering::PicturePanel* MoleculePanel() const { return MoleculePanel_; }
    QToolButton* MolOneThreeLetterButton() const { return MolOneThreeLetterButton_; }
    QAction* SaveAction() const { return SaveAction_; }
    QAction* CopyAction() const { return CopyAction_; }
    QAction* PasteAction() const { return PasteAction_; }
    QTimer* UpdateSelectionInfoTimer() const { return UpdateSelectionInfoTimer_; }
    QTimer* UpdateRenderingsTimer() const { return UpdateRenderingsTimer_; }
    TDebugForm* DebugForm() const;
    // The picker, made at the first Modify.
    TSelectModificationForm* Picker() const { return Picker_.get(); }
    // The last caret item, for Modify and Revert.
    const TCaretInfo& LastCaretItem() const { return last_caret_; }

    // The handlers, as the widgets call them.
    void UpdateSelectionInfoTimerTimer();
    void UpdateRenderingsTimerTimer();
    void JumpToErrorPosition();
    void ModifyButtonClick();
    void RevertButtonClick();
    // Save: to the file name, or to a file the user names when there is none. Save as: always
    // to a file the user names. True when the text was written.
    bool SaveActionExecute();
    bool SaveAsActionExecute();
    void CopyActionExecute();
    void MolOneThreeLetterButtonClick();
    void UsersGuideMenuItemClick();
    void HelpAboutMenuItemClick();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build_widgets();
    void build_actions();
    void HvkMemoChange();
    void RestartSelectionInfoTimer();
    void FlushSelectionInfo();
    void SelectCurrentItem();
    // Replaces the edit's range of the text, as one undo step.
    void ApplyEdit(const TextEdit& edit);
    void UpdateActions();
    void UpdateOneThreeLetterGlyph();
    void LoadEditorSettings();
    void SaveEditorSettings();
    // Reads the file into the memo, refusing what is not a regular text file of at most
    // kMaxFileBytes (ClientError and the system's errors); a file that does not exist is new.
    void open_file(const std::string& file_name);
    bool save_to(const QString& file_name);
    // The memo's text in UTF-8, as the caret analysis and the core library count it.
    std::string memo_text() const;
    // Selects the memo's UTF-8 bytes [begin, begin + length).
    void select_bytes(std::size_t begin, std::size_t length);
    // Runs the handler; an error goes to the program's error box, a damaged database told as
    // such.
    template <class F>
    void guarded(F&& handler);
    // A failure's text as the user is shown it: without error classes, and a damaged
    // modification database named and called damaged.
    std::string shown_error_text(const char* error) const;

    client::CoreLibrary& library_;
    rendering::TUserDialogs& dialogs_;
    QString file_name_;
    // How the file was written, which saving keeps.
    TextFileForm file_form_ = NewFileForm();
    std::string sequence_render_info_;
    std::string molecule_render_info_;
    TCaretInfo last_caret_;
    // The memo text the last caret item was found in.
    std::string last_caret_text_;

    QPlainTextEdit* HvkMemo_ = nullptr;
    QWidget* TopPanel_ = nullptr;
    QWidget* ErrMsgPanel_ = nullptr;
    QPlainTextEdit* ErrMsgMemo_ = nullptr;
    QPushButton* ModifyButton_ = nullptr;
    QPushButton* RevertButton_ = nullptr;
    QLabel* CurrentSelectionInfoLabel_ = nullptr;
    QSplitter* MainSplitter_ = nullptr;
    QTabWidget* GraphicsPages_ = nullptr;
    rendering::PicturePanel* SequencePanel_ = nullptr;
    rendering::PicturePanel* MoleculePanel_ = nullptr;
    QToolButton* MolOneThreeLetterButton_ = nullptr;
    QAction* SaveAction_ = nullptr;
    QAction* SaveAsAction_ = nullptr;
    QAction* CopyAction_ = nullptr;
    QAction* PasteAction_ = nullptr;
    QTimer* UpdateSelectionInfoTimer_ = nullptr;
    QTimer* UpdateRenderingsTimer_ = nullptr;
    std::unique_ptr<TSelectModificationForm> Picker_;
    QPointer<TAboutBox> AboutBox_;
    QPointer<TDebugForm> DebugForm_;
    bool one_letter_residues_ = false;
};

}  // namespace quorvane::editor
