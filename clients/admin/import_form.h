#pragma once
// The import of a modification file set from disk: the user names one file of the set, the
// window shows which of the three files will be imported, runs the import with its log and
// keeps the database transaction open until the user accepts or discards the changes.
// Suggested alternative names for refused duplicates are offered as a file of their own.

#include <QDialog>

#include "clients/admin/import_driver.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace quorvane::admin {

// The three files of the set that the chosen file belongs to, each empty when it does not
// exist: x.sdf, x.altnames.tsv and x.uniterms.tsv whichever of them was chosen.
ImportFileSet DeriveImportFileSet(const QString& chosen);
// The name of a file of the set: the chosen name when it ends with the extension, else the
// chosen name with its last extension dropped and the one before (if any) replaced.
QString DerivedFileName(const QString& chosen, const QString& extension);

class TImportForm : public QDialog {
    Q_OBJECT

  public:
    TImportForm(client::CoreLibrary& core, TUserDialogs& dialogs, QWidget* parent = nullptr);

    // Clears the accepted flag; call before each showing.
    void Prepare();
    // True once the user accepted an import since Prepare.
    bool Accepted() const { return accepted_; }

    QLineEdit* FileNameEdit() const { return file_name_edit_; }
    QCheckBox* StructuresCheckBox() const { return check_boxes_[0]; }
    QCheckBox* AltNamesCheckBox() const { return check_boxes_[1]; }
    QCheckBox* UniTermsCheckBox() const { return check_boxes_[2]; }
    QPushButton* ImportButton() const { return import_button_; }
    QPushButton* CancelButton() const { return cancel_button_; }
    QPushButton* AcceptButton() const { return accept_button_; }
    QPushButton* DiscardButton() const { return discard_button_; }
    QPushButton* CloseButton() const { return close_button_; }
    QTextEdit* Log() const { return log_; }
    TImportDriver& Driver() { return *driver_; }

    void Browse();
    void Import();

  public slots:
    void reject() override;

  private:
    void show_file_set();
    void after_import();
    void save_suggestions();

    TUserDialogs& dialogs_;
    QLineEdit* file_name_edit_ = nullptr;
    QCheckBox* check_boxes_[3] = {};
    QPushButton* import_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QPushButton* accept_button_ = nullptr;
    QPushButton* discard_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
    QTextEdit* log_ = nullptr;
    TImportDriver* driver_ = nullptr;
    ImportFileSet files_;
    bool accepted_ = false;
};

}  // namespace quorvane::admin
