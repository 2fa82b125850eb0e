#pragma once
// The options dialog: the structure editor and the special-atom mapping it uses, and the
// automatic backup. Made once at start; the other windows read the current structure-editor
// options from it, so Cancel puts the stored values back into its controls.

#include <QDialog>
#include <QString>
#include <string>

#include "clients/rendering/user_dialogs.h"
#include "clients/shared/settings_file.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace quorvane::admin {

struct OptionsSettings;

class TOptionsForm : public QDialog {
    Q_OBJECT

  public:
    // program_folder holds the program and its structure editor bridge.
    TOptionsForm(rendering::TUserDialogs& dialogs, const QString& program_folder,
                 QWidget* parent = nullptr);

    // The structure editor as a command line (program and arguments); empty when none is set.
    std::string EditorCommand() const;
    bool MapSpecialAtoms() const;
    std::string SpecialAtomList() const;

    void SelectStructureEditorPage();
    void SelectBackupPage();

    // Puts the stored values into the controls; unreadable settings give the defaults.
    void LoadSettings();

  public slots:
    void accept() override;
    void reject() override;

  private slots:
    void UseMolEditor();
    void UseIsisDrawHelper();
    void BrowseEditor();
    void BrowseBackupFolder();
    void RestoreDefaultList();
    void UpdateEnabledStates();

  private:
    QWidget* MakeStructureEditorPage();
    QWidget* MakeBackupPage();
    void ShowValues(const OptionsSettings& options);
    OptionsSettings ControlValues() const;
    bool BackupFolderIsValid();
    void SaveSettings(client::SettingsFile& settings);

    rendering::TUserDialogs& dialogs_;
    QString program_folder_;
    QTabWidget* pages_;
    QWidget* structure_editor_page_;
    QWidget* backup_page_;
    QLineEdit* editor_exe_edit_;
    QCheckBox* do_map_check_box_;
    QLabel* special_atom_list_label_;
    QLineEdit* special_atom_list_edit_;
    QPushButton* restore_list_button_;
    QCheckBox* backup_enabled_checkbox_;
    QSpinBox* backup_interval_spin_edit_;
    QLabel* days_label_;
    QLabel* backup_dest_dir_label_;
    QLineEdit* backup_dest_dir_edit_;
    QPushButton* backup_browse_button_;
};

}  // namespace quorvane::admin
