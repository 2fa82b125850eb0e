#pragma once
// A structure frame: one molfile drawn as a picture, with buttons to copy it to the clipboard,
// paste it from there, edit it in the outside structure editor (also a double-click on the
// picture), load it from a file and save it to one. The substructure query dialog uses it on
// its own; the modification editor uses it in its own style (see StructureFrameStyle).

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "clients/rendering/molecule_renderer.h"
#include "clients/rendering/user_dialogs.h"

class QPushButton;

namespace quorvane::rendering {
class TPaintPanel;
}  // namespace quorvane::rendering

namespace quorvane::admin {

class TAbstractDataModule;
class TEditorLinkForm;
class TOptionsForm;

// A molfile without atoms: what a frame holds before it is given a structure.
inline constexpr char kEmptyMolfile[] =
    "\r\n  -ISIS-  02020910282D\r\n\r\n"
    "  0  0  0  0  0  0  0  0  0  0999 V2000\r\n"
    "M  END\r\n";

// Where the frame's uses differ.
struct StructureFrameStyle {
    // "Paste" and "Load..." convert the text back from the editor's form, as the modification
    // editor does; the frame on its own takes them as they are.
    bool convert_pasted_and_loaded = false;
    // With no editor chosen, "Edit..." opens the options dialog on its structure editor page.
    bool select_options_page = true;
    // A structure the core library cannot draw is kept with an empty picture; otherwise
    // SetMolfile refuses it.
    bool keep_undrawable = false;

    static StructureFrameStyle ModificationEditor() {
        return {.convert_pasted_and_loaded = true,
                .select_options_page = false,
                .keep_undrawable = true};
    }
};

class TStructureEditorFrame : public QWidget {
    Q_OBJECT

  public:
    // The options dialog holds the editor and the special-atom mapping; the data module makes
    // the pictures and converts for the editor; the dialogs ask and tell the user.
    TStructureEditorFrame(rendering::TUserDialogs& dialogs, TOptionsForm& options,
                          TAbstractDataModule& data, StructureFrameStyle style = {},
                          QWidget* parent = nullptr);
    ~TStructureEditorFrame() override;

    const std::string& Molfile() const { return molfile_; }
    // The molecule render info of the molfile; empty for the empty molfile.
    const std::string& RenderInfo() const { return render_info_; }
    // An empty text sets the empty molfile. The same molfile again changes nothing. A text the
    // core library cannot draw throws ClientError and leaves the frame as it was (unless the
    // style keeps it).
    void SetMolfile(const std::string& text);

    // In the modification editor's style: the kind of modification the structure is for, as
    // the core's structure check names it ("MOD" or "TRM"; empty for either). Asked at each
    // paste, load and edit, so that R-group atoms or attachment points of the other kind are
    // refused there.
    void SetModificationKind(std::function<std::string()> kind) {
        modification_kind_ = std::move(kind);
    }

    // The item's name in the editor link's status line.
    const QString& ItemName() const { return item_name_; }
    void SetItemName(const QString& name) { item_name_ = name; }

    // The actions of the buttons; each reports its failures in an error box.
    void Copy();
    void Paste();
    void Edit();
    void Load();
    void Save();

    rendering::TPaintPanel* DrawingPanel() const { return drawing_panel_; }
    // The editor link dialog, made on first use.
    TEditorLinkForm& EditorLink();

  signals:
    // The molfile changed (by any means).
    void MolfileChanged(const std::string& molfile);
    // The user supplied a structure through paste, load or the editor, and it was set (even
    // when it equals the one before).
    void StructureSupplied(const std::string& molfile);
    // "Load..." read a file: its name without folder and extension.
    void FileLoaded(const QString& base_name);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPushButton* AddButton(const QString& caption, const char* name,
                           void (TStructureEditorFrame::*action)());
    void PaintStructure(QWidget& panel, QPainter& painter);
    std::string MolfileFromUser(const std::string& text);
    // In the modification editor's style, the one check of every structure the user supplies:
    // R-group atoms R1 and R2 become the attachment points the stored form uses; R-group atoms
    // or attachment points that fit no modification of the kind, or that are numbered the wrong
    // way round (however they came: R-group atoms, special atoms of the structure editor, or
    // attachment points as the molfile gives them), are refused (ClientError).
    std::string AsModificationStructure(const std::string& text);
    std::string MarkupAtomsNote(const std::string& message) const;
    void Supply(const std::string& text);
    // Supply, a refusal naming the text's source (a path in quotes, "the pasted text").
    void SupplyFrom(const std::string& text, const std::string& source);

    rendering::TUserDialogs& dialogs_;
    TOptionsForm& options_;
    TAbstractDataModule& data_;
    StructureFrameStyle style_;
    std::string molfile_ = kEmptyMolfile;
    std::string render_info_;
    QString item_name_;
    rendering::TMoleculeRenderer renderer_;
    rendering::TPaintPanel* drawing_panel_;
    QWidget* button_panel_;
    TEditorLinkForm* editor_link_ = nullptr;
    std::function<std::string()> modification_kind_;
};

}  // namespace quorvane::admin
