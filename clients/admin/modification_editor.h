#pragma once
// The modification editor: a new modification or a stored one with its name, whether it
// modifies a residue (and which) or a terminal, its structure (drawn, and exchanged with the
// clipboard, molfiles and a structure editor), a unique key that lets a duplicate structure be
// stored, its UniProt and GPMAW names, comments and flags. OK refuses a structure that
// duplicates a standard residue, a terminal or a stored modification unless the unique key
// is filled in.

#include <string>

#include "clients/admin/editor_decisions.h"
#include "clients/admin/record_editor.h"

class QComboBox;
class QLabel;
class QRadioButton;
class QTimer;

namespace quorvane::admin {

class TOptionsForm;
class TPluginValuesForm;
class TStructureEditorFrame;

// The templates of a new terminal modification, lines ending in CR LF.
extern const char kNTerminalTemplate[];
extern const char kCTerminalTemplate[];

class TEditModForm : public TRecordEditor {
    Q_OBJECT

  public:
    // The options dialog names the structure editor and how structures travel to it.
    TEditModForm(TAbstractDataModule& data, rendering::TUserDialogs& dialogs, TOptionsForm& options,
                 QWidget* parent = nullptr);

    void PrepareNew();
    // The current row of the table (ModDataSet).
    void LoadFromDataSet(const TRecordTable& table);
    // A structure for the record; chosen when it came from the user rather than from the
    // type's default.
    void SetStructure(const std::string& molfile, bool chosen);

    // Called with the form before a stored modification is written.
    std::function<void(TEditModForm&)> BeforeUpdate;

    // The pKa values window, when the plug-in host is installed: 20 ms after each change of
    // the structure it shows the structure's values; it stands beside the editor while the
    // editor is shown.
    void SetPluginValuesForm(TPluginValuesForm* values);
    QTimer* PluginUpdateTimer() const { return plugin_update_timer_; }

    const std::string& Molfile() const;
    bool StructureIsChosen() const { return structure_is_chosen_; }
    // The structure's picture, its buttons and its link to the structure editor.
    TStructureEditorFrame* StructureFrame() const { return structure_frame_; }
    // True when a chooser item's three-letter code is the name, in any letter case.
    bool IsStandardResidueName(const QString& name) const;

  public slots:
    void accept() override;
    void EnableUniqueKey();

  protected:
    QLineEdit* FirstBox() const override { return name_edit_; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QWidget* MakeTypeGroup();
    QWidget* MakeStructureFrame(TOptionsForm& options);
    QWidget* MakeNamesPanel();
    void ResidueClicked();
    void ChooserChanged();
    void TerminalClicked(const char* template_molfile);
    // After a type button's click: a change of kind checks the structure at once.
    void KindChosen();
    void StructureSupplied();
    void FileLoaded(const QString& base_name);
    // The name box without a change of the record; the structure link names the item by it.
    void SetNameQuietly(const QString& name);
    void DisableUniqueKey();
    void PlacePluginWindow();
    // The kind the type buttons choose.
    ModificationKind Kind() const;
    ModificationValues Values(const std::string& residue_code,
                              const std::string& terminal_endpoint) const;
    // The structure the user supplied, turned the way the drawings of proteins expect it.
    std::string OrientedMolfile(const std::string& terminal_endpoint);

    bool structure_is_chosen_ = false;
    TPluginValuesForm* plugin_values_ = nullptr;
    QTimer* plugin_update_timer_ = nullptr;
    // Paste, load or the structure editor gave a structure since the form was prepared.
    bool structure_supplied_ = false;
    // The kind the type buttons held when the form was prepared or last changed kind.
    ModificationKind shown_kind_ = ModificationKind::kNone;

    QLineEdit* name_edit_;
    QRadioButton* residue_button_;
    QComboBox* residue_code_chooser_;
    QRadioButton* n_term_button_;
    QRadioButton* c_term_button_;
    TStructureEditorFrame* structure_frame_;
    QLabel* unique_key_label_;
    QLineEdit* unique_key_edit_;
    QLabel* uniprot_name_label_;
    QLineEdit* uniprot_name_edit_;
    QLabel* uniprot_dform_name_label_;
    QLineEdit* uniprot_dform_name_edit_;
    QLineEdit* gpmaw_name_edit_;
};

}  // namespace quorvane::admin
