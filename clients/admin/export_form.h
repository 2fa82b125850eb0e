#pragma once
// The export dialog: the database as a modification file set, all of it or only the records
// that the grids show, the chosen kinds of files remembered in the settings.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>
#include "clients/rendering/user_dialogs.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quorvane::client {
class CoreLibrary;
}

namespace quorvane::admin {

// The ids of the records that the modification grid and the UniProt terminal-name grid show.
struct ShownRecords {
    std::vector<std::string> modification_ids;
    std::vector<std::string> uniprot_terminal_name_ids;
};

class TExportForm : public QDialog {
    Q_OBJECT

  public:
    TExportForm(client::CoreLibrary& core, rendering::TUserDialogs& dialogs,
                std::function<ShownRecords()> shown_records, QWidget* parent = nullptr);

    // Fills the check boxes and the record choice from the settings; call before each showing.
    void LoadSettings();

    QLineEdit* FileNameEdit() const { return file_name_edit_; }
    QCheckBox* StructuresCheckBox() const { return kinds_[0]; }
    QCheckBox* AltNamesCheckBox() const { return kinds_[1]; }
    QCheckBox* UniTermsCheckBox() const { return kinds_[2]; }
    QRadioButton* EntireDatabaseButton() const { return entire_database_; }
    QRadioButton* ShownRecordsButton() const { return shown_records_button_; }
    QPushButton* OkButton() const { return ok_button_; }

    void Browse();
    // Exports and closes; a refusal or failure leaves the dialog open.
    void Export();

  private:
    bool confirm_overwrite(const std::vector<std::string>& existing);
    void save_settings();

    client::CoreLibrary& core_;
    rendering::TUserDialogs& dialogs_;
    std::function<ShownRecords()> shown_records_;
    QLineEdit* file_name_edit_ = nullptr;
    QCheckBox* kinds_[3] = {};
    QRadioButton* entire_database_ = nullptr;
    QRadioButton* shown_records_button_ = nullptr;
    QPushButton* ok_button_ = nullptr;
};

}  // namespace quorvane::admin
