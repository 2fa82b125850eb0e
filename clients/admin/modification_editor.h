#pragma once
// The modification editor: a new modification or a stored one with its name, whether it
// modifies a residue (and which) or a terminal, its structure (drawn, and exchanged with the
// clipboard, molfiles and a structure editor), a unique key that lets a duplicate structure be
// stored, its UniProt and GPMAW names, comments and flags. OK refuses a structure that
// duplicates a standard residue, a terminal or a stored modification unless the unique key
// is filled in.

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "clients/admin/record_editor.h"
#include "clients/admin/structure_frame.h"
#include "clients/rendering/molecule_renderer.h"

class QComboBox;
class QLabel;
class QRadioButton;
class QTimer;

namespace quorvane::admin {

// The built-in molfiles, lines ending in CR LF.
extern const char kNTerminalTemplate[];
extern const char kCTerminalTemplate[];

// The special-atom mapping of the options: whether attachment points and R-group atoms travel
// to and from structure editors as the listed special atoms.
struct SpecialAtomMapping {
    bool map = true;
    std::string atom_list = "Lu Lr Tm";
};

// A structure drawn with the molecule renderer, filling the widget with a margin; a
// double-click runs on_double_click.
class TStructurePicture : public QWidget {
  public:
    explicit TStructurePicture(QWidget* parent = nullptr);
    void SetRenderInfo(std::string render_info);
    const std::string& RenderInfo() const { return render_info_; }
    std::function<void()> on_double_click;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    rendering::TMoleculeRenderer renderer_;
    std::string render_info_;
};

class TEditModForm : public TRecordEditor {
    Q_OBJECT

  public:
    // The editor's own form of a structure ("FOR") and back ("BCK"), for the clipboard, files
    // and structure editors.
    enum class Direction { kForEditor, kBack };
    // Hands the structure (in the editor's form) and the item's name to a structure editor;
    // the edited molfile, or nothing when the user gave none.
    using StructureEditor = std::function<std::optional<std::string>(const std::string& molfile,
                                                                     const std::string& item_name)>;

    TEditModForm(TAbstractDataModule& data, TUserDialogs& dialogs,
                 std::function<SpecialAtomMapping()> special_atoms, QWidget* parent = nullptr);

    void PrepareNew();
    // The current row of the table (ModDataSet).
    void LoadFromDataSet(const TRecordTable& table);
    // A structure for the record; chosen when it came from the user rather than from the
    // type's default.
    void SetStructure(const std::string& molfile, bool chosen);
    std::string ConvertForEditor(const std::string& molfile, Direction direction);
    // Replaces the way "&Edit..." reaches a structure editor (by default a molfile chosen in
    // a file dialog).
    void SetStructureEditor(StructureEditor editor) { structure_editor_ = std::move(editor); }

    // Called with the form before a stored modification is written.
    std::function<void(TEditModForm&)> BeforeUpdate;

    const std::string& Molfile() const { return molfile_; }
    bool StructureIsChosen() const { return structure_is_chosen_; }
    const TStructurePicture* Picture() const { return picture_; }
    // True when a chooser item's three-letter code is the name, in any letter case.
    bool IsStandardResidueName(const QString& name) const;

  public slots:
    void accept() override;
    void CopyStructure();
    void PasteStructure();
    void EditStructure();
    void LoadStructure();
    void SaveStructure();
    void EnableUniqueKey();

  protected:
    QLineEdit* FirstBox() const override { return name_edit_; }
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* MakeTypeGroup();
    QWidget* MakeStructurePanel();
    QWidget* MakeNamesPanel();
    void ResidueClicked();
    void ChooserChanged();
    void TerminalClicked(const char* template_molfile);
    void SetChosenStructure(const std::string& molfile);
    void DisableUniqueKey();
    // The text of the duplicate message; empty when the structure is no duplicate.
    QString DuplicateFinding(const client::DuplicateNames& found) const;
    ModificationValues Values(const std::string& residue_code,
                              const std::string& terminal_endpoint) const;

    std::function<SpecialAtomMapping()> special_atoms_;
    StructureEditor structure_editor_;
    std::string molfile_;
    bool structure_is_chosen_ = false;

    QLineEdit* name_edit_;
    QRadioButton* residue_button_;
    QComboBox* residue_code_chooser_;
    QRadioButton* n_term_button_;
    QRadioButton* c_term_button_;
    TStructurePicture* picture_;
    QLabel* unique_key_label_;
    QLineEdit* unique_key_edit_;
    QLabel* uniprot_name_label_;
    QLineEdit* uniprot_name_edit_;
    QLabel* uniprot_dform_name_label_;
    QLineEdit* uniprot_dform_name_edit_;
    QLineEdit* gpmaw_name_edit_;
};

}  // namespace quorvane::admin
