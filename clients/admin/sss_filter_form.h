#pragma once
// The dialog in which the user sets the substructure query: the query structure, taken from a
// molfile or the clipboard, drawn as the grid draws structures.

#include <QDialog>
#include <functional>
#include <string>
#include "clients/admin/user_dialogs.h"

class QLabel;

namespace quorvane::admin {

class TEditSssFilterForm : public QDialog {
    Q_OBJECT

  public:
    // render_info turns a molfile into render info; it may throw (the picture stays empty).
    using RenderInfoSource = std::function<std::string(const std::string& molfile)>;

    TEditSssFilterForm(TUserDialogs& dialogs, RenderInfoSource render_info,
                       QWidget* parent = nullptr);

    void SetQuery(const std::string& molfile);
    const std::string& GetQuery() const { return molfile_; }
    QLabel* SearchingLabel() const { return searching_label_; }

    // Reads the query from a molfile the user chooses, or from the clipboard's text.
    void OpenMolfile();
    void PasteMolfile();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void accept_query();

    TUserDialogs& dialogs_;
    RenderInfoSource render_info_;
    std::string molfile_;
    QWidget* picture_ = nullptr;
    QLabel* searching_label_ = nullptr;
};

}  // namespace quorvane::admin
