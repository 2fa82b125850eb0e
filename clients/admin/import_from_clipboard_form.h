#pragma once
// The import of modifications that line-notation text on the clipboard defines inline: the
// definitions are shown in an editable grid with their structure pictures, checked for names
// that must not be stored, written to a private temporary SD file and imported from there
// with the log and the accept or discard decision of the file import.

#include <QDialog>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "clients/admin/clipboard_modifications.h"
#include "clients/admin/import_driver.h"

class QPushButton;
class QStandardItemModel;
class QTableView;
class QTextEdit;
class QTimer;

namespace quorvane::admin {

class TAbstractDataModule;

inline constexpr char kStatusOk[] = "OK.";
// Gives every record without an id a new one and sets each status; the number of records
// whose status is not "OK.".
int CheckClipboardModifications(std::vector<ClipboardModification>& records);

class TImportFromClipboardForm : public QDialog {
    Q_OBJECT

  public:
    // The grid's columns, in order.
    enum Column {
        kId,
        kPrimaryName,
        kMolfile,
        kUniqueExtraKey,
        kResidueCode,
        kTerminalEndpoint,
        kComments,
        kStatus,
        kColumnCount
    };

    TImportFromClipboardForm(client::CoreLibrary& core, TAbstractDataModule& data,
                             TUserDialogs& dialogs, QWidget* parent = nullptr);
    ~TImportFromClipboardForm() override;

    bool Accepted() const { return accepted_; }

    QTableView* Grid() const { return grid_; }
    QStandardItemModel* Records() const { return records_; }
    QPushButton* ImportButton() const { return import_button_; }
    QPushButton* CancelButton() const { return cancel_button_; }
    QPushButton* AcceptButton() const { return accept_button_; }
    QPushButton* DiscardButton() const { return discard_button_; }
    QPushButton* CloseButton() const { return close_button_; }
    QTextEdit* Log() const { return log_; }
    TImportDriver& Driver() { return *driver_; }

    // Reads the clipboard into the grid; closes the dialog with the error box on a failure.
    void LoadClipboard();
    void Import();

  public slots:
    void reject() override;

  signals:
    // The clipboard has been read (or the dialog closed on a failure).
    void ClipboardLoaded();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::vector<ClipboardModification> grid_records() const;
    void show_records(const std::vector<ClipboardModification>& records);
    void show_status(int row, const std::string& status);
    std::string write_import_file(const std::vector<ClipboardModification>& records);

    client::CoreLibrary& core_;
    TUserDialogs& dialogs_;
    QTableView* grid_ = nullptr;
    QStandardItemModel* records_ = nullptr;
    QTextEdit* log_ = nullptr;
    QPushButton* import_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QPushButton* accept_button_ = nullptr;
    QPushButton* discard_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
    QTimer* show_timer_ = nullptr;
    TImportDriver* driver_ = nullptr;
    std::unique_ptr<QTemporaryDir> import_folder_;  // holds the SD file while it is imported
    bool accepted_ = false;
};

}  // namespace quorvane::admin
