#pragma once
// The import of a modification file set from disk: the user names one file of the set, the
// window shows which of the three files will be imported, runs the import with its log and
// keeps the database transaction open until the user accepts or discards the changes.
// Suggested alternative names for refused duplicates are offered as a file of their own.

#include "clients/admin/import_dialog.h"

class QCheckBox;
class QLineEdit;

namespace quorvane::admin {

// The three files of the set that the chosen file belongs to, each empty when it does not
// exist: x.sdf, x.altnames.tsv and x.uniterms.tsv whichever of them was chosen.
ImportFileSet DeriveImportFileSet(const QString& chosen);
// The name of a file of the set: the chosen name when it ends with the extension, else the
// chosen name with its last extension dropped and the one before (if any) replaced.
QString DerivedFileName(const QString& chosen, const QString& extension);

class TImportForm : public TImportDialog {
    Q_OBJECT

  public:
    TImportForm(client::CoreLibrary& core, rendering::TUserDialogs& dialogs,
                QWidget* parent = nullptr);

    // Clears the accepted flag; call before each showing.
    void Prepare();

    QLineEdit* FileNameEdit() const { return file_name_edit_; }
    QCheckBox* StructuresCheckBox() const { return check_boxes_[0]; }
    QCheckBox* AltNamesCheckBox() const { return check_boxes_[1]; }
    QCheckBox* UniTermsCheckBox() const { return check_boxes_[2]; }

    void Browse();
    void Import();

  private:
    void show_file_set();
    void after_import();
    void save_suggestions();

    QLineEdit* file_name_edit_ = nullptr;
    QCheckBox* check_boxes_[3] = {};
    ImportFileSet files_;
};

}  // namespace quorvane::admin
