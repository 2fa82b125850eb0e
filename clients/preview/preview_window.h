#pragma once
// The preview window: the sequence picture above, the structure picture below (a splitter
// between them) and the information line along the bottom, all read from a preview file. It
// reads the file at start and on a reload request, never watching it.

#include <QString>
#include <QWidget>
#include <functional>

#include "clients/preview/single_instance.h"
#include "clients/rendering/paint_panel.h"

#include <QTextEdit>

class QAction;
class QMenu;
class QSettings;
class QSplitter;

namespace quorvane::preview {

// The information line: the whole text, wrapped where it is longer than the window is wide (a
// long file name breaks anywhere), as high as its lines, and selectable for copying.
class InfoLine : public QTextEdit {
  public:
    InfoLine();
    QString text() const { return toPlainText(); }
    void SetText(const QString& text, bool as_error);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fit_height();
};

class PreviewWindow : public QWidget {
  public:
    // The information line shows at most this many characters of a longer line, and an ellipsis.
    static constexpr int kMaxInfoCharacters = 1000;

    // file_name may be empty: the window then opens empty.
    explicit PreviewWindow(QString file_name, QWidget* parent = nullptr);

    // Reads the preview file again; a file that cannot be read hides the pictures and shows why.
    void LoadPreviewFile();
    // A later start's request: reload and come to the front, or close.
    void HandleRequest(PreviewRequest request);

    rendering::PicturePanel* ProteinPanel() const { return protein_panel_; }
    rendering::PicturePanel* MoleculePanel() const { return molecule_panel_; }
    InfoLine* InfoLabel() const { return info_label_; }
    QMenu* CopyOptionsMenu() const { return copy_options_menu_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void load_settings();
    void save_settings();
    void save_copy_options();
    // Writes through `write` into the settings file; a message box says when it cannot.
    void write_settings(const std::function<void(QSettings&)>& write);
    void show_info(const QString& text, bool as_error);

    QString file_name_;
    rendering::PicturePanel* protein_panel_;
    rendering::PicturePanel* molecule_panel_;
    QSplitter* splitter_;
    InfoLine* info_label_;
    QMenu* copy_options_menu_;
    QAction* copy_bitmap_action_;
    QAction* copy_svg_action_;
};

}  // namespace quorvane::preview
