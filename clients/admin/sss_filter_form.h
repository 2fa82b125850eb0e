#pragma once
// The dialog in which the user sets the substructure query: a structure frame of its own, so
// the query can be pasted, loaded or drawn in the outside structure editor.

#include <QDialog>
#include <string>

#include "clients/rendering/user_dialogs.h"

class QLabel;

namespace quorvane::admin {

class TAbstractDataModule;
class TOptionsForm;
class TStructureEditorFrame;

class TEditSssFilterForm : public QDialog {
    Q_OBJECT

  public:
    // The options dialog is the program's own: the frame's editor link reads the structure
    // editor from it and sends the user there when none is chosen.
    TEditSssFilterForm(rendering::TUserDialogs& dialogs, TOptionsForm& options,
                       TAbstractDataModule& data, QWidget* parent = nullptr);

    // A text the core library cannot draw throws ClientError and leaves the query as it was.
    void SetQuery(const std::string& molfile);
    const std::string& GetQuery() const;
    TStructureEditorFrame* Frame() const { return frame_; }
    QLabel* SearchingLabel() const { return searching_label_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void accept_query();

    TStructureEditorFrame* frame_ = nullptr;
    QLabel* searching_label_ = nullptr;
};

}  // namespace quorvane::admin
