#pragma once
// The import of modifications that line-notation text on the clipboard defines inline: the
// definitions are shown in an editable grid with their structure pictures, checked for names
// that must not be stored, written to a private temporary SD file and imported from there
// with the log and the accept or discard decision of the file import.

#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "clients/admin/clipboard_modifications.h"
#include "clients/admin/import_dialog.h"

class QStandardItemModel;
class QTableView;
class QTimer;

namespace quorvane::admin {

class TAbstractDataModule;

inline constexpr char kStatusOk[] = "OK.";
// Gives every record without an id a new one and sets each status; the number of records
// whose status is not "OK.".
int CheckClipboardModifications(std::vector<ClipboardModification>& records);

class TImportFromClipboardForm : public TImportDialog {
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
                             rendering::TUserDialogs& dialogs, QWidget* parent = nullptr);
    ~TImportFromClipboardForm() override;

    QTableView* Grid() const { return grid_; }
    QStandardItemModel* Records() const { return records_; }

    // Reads the clipboard into the grid; closes the dialog with the error box on a failure, and
    // with a note when the clipboard holds nothing to import.
    void LoadClipboard();
    void Import();

  signals:
    // The clipboard has been read (or the dialog closed on a failure).
    void ClipboardLoaded();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::vector<ClipboardModification> grid_records() const;
    // Fills the grid; false when there are no records.
    bool show_records(const std::vector<ClipboardModification>& records);
    // Closes the dialog, telling the user why there is nothing to import.
    void give_up(const QString& reason);
    void show_status(int row, const std::string& status);
    std::string write_import_file(const std::vector<ClipboardModification>& records);

    client::CoreLibrary& core_;
    QTableView* grid_ = nullptr;
    QStandardItemModel* records_ = nullptr;
    QTimer* show_timer_ = nullptr;
    std::unique_ptr<QTemporaryDir> import_folder_;  // holds the SD file while it is imported
};

}  // namespace quorvane::admin
