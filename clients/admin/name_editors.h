#pragma once
// The editors of the two kinds of name records that hang off modifications: an alternative
// name of one modification (optionally naming its D-form), and a UniProt terminal name, the
// name UniProt gives a terminal modification combined with a residue or a residue
// modification. The data module checks the values; a refusal keeps the dialog open.

#include <string>

#include "clients/admin/record_editor.h"

class QComboBox;

namespace quorvane::admin {

class TEditAltNameForm : public TRecordEditor {
    Q_OBJECT

  public:
    TEditAltNameForm(TAbstractDataModule& data, rendering::TUserDialogs& dialogs,
                     QWidget* parent = nullptr);

    // A new name of the modification with the id.
    void PrepareNew(const std::string& modification_id, const QString& modification_name);
    // The current row of the table (AltNameDataSet), a name of the named modification.
    void LoadFromDataSet(const TRecordTable& table, const QString& modification_name);

    QLineEdit* NameEdit() const { return name_edit_; }
    QCheckBox* DFormCheckBox() const { return dform_check_box_; }

  public slots:
    void accept() override;

  protected:
    QLineEdit* FirstBox() const override { return name_edit_; }

  private:
    std::string modification_id_;
    QLineEdit* name_edit_;
    QCheckBox* dform_check_box_;
};

class TEditUniTermForm : public TRecordEditor {
    Q_OBJECT

  public:
    TEditUniTermForm(TAbstractDataModule& data, rendering::TUserDialogs& dialogs,
                     QWidget* parent = nullptr);

    void PrepareNew();
    // The current row of the table (UniTermDataSet).
    void LoadFromDataSet(const TRecordTable& table);

    QLineEdit* NameEdit() const { return name_edit_; }
    QLineEdit* TerminalModNameEdit() const { return terminal_mod_name_edit_; }
    QComboBox* TerminalEndPointComboBox() const { return terminal_end_point_combo_box_; }
    QComboBox* ResidueCodeChooser() const { return residue_code_chooser_; }
    QLineEdit* ResidueModNameEdit() const { return residue_mod_name_edit_; }
    QCheckBox* DFormCheckBox() const { return dform_check_box_; }

  public slots:
    void accept() override;

  protected:
    QLineEdit* FirstBox() const override { return name_edit_; }

  private:
    void ResidueCodeChosen();
    void ResidueModNameEdited();

    QLineEdit* name_edit_;
    QLineEdit* terminal_mod_name_edit_;
    QComboBox* terminal_end_point_combo_box_;
    QComboBox* residue_code_chooser_;
    QLineEdit* residue_mod_name_edit_;
    QCheckBox* dform_check_box_;
};

}  // namespace quorvane::admin
