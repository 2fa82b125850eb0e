#pragma once
// The picture panels of the editor and the preview window: a sequence or a molecule picture on
// a paint panel with scroll bars that come when the picture does not fit, a column of buttons
// (zoom in, zoom out, fit to window, copy) and a zoom label. Copy puts a PNG and an SVG of the
// whole picture on the clipboard.
//
// The arithmetic (ranges, offsets, zoom steps and limits) lives in
// clients/shared/paint_panel_geometry.h; this is the widget around it.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "clients/rendering/molecule_renderer.h"
#include "clients/rendering/protein_renderer.h"

class QLabel;
class QMimeData;
class QScrollBar;
class QToolButton;
class QVBoxLayout;

namespace quorvane::rendering {

// A panel that paints itself plainly (its background) and then calls its paint handler.
class TPaintPanel : public QWidget {
  public:
    using PaintHandler = std::function<void(TPaintPanel& panel, QPainter& painter)>;
    explicit TPaintPanel(QWidget* parent = nullptr);
    void SetPaintHandler(PaintHandler handler) { handler_ = std::move(handler); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PaintHandler handler_;
};

enum class PictureKind { kSequence, kMolecule };

// What differs between the programs.
struct PicturePanelStyle {
    // Antialiased drawing on the window colour (the preview window); else plain drawing.
    bool antialiased = false;
    // The molecule zoom at start, and the factor Fit measures at: the editor 1.2 (its fitted
    // picture then takes about 1/1.2 of the room), the preview window 1.0 (it fills the room).
    double molecule_start_zoom = 1.2;
    double molecule_fit_measure_zoom = 1.2;
    // The preview window lowers a fitted sequence font further until the picture fits.
    bool shrink_sequence_fit = false;
    // Tell the user when only the SVG went to the clipboard (the editor does).
    bool tell_when_bitmap_refused = true;
    QString copy_hint = QStringLiteral("Copy graphics");
};

// Which pictures a copy offers.
struct CopyFormats {
    bool bitmap = true;  // "image/png" (and the platform's image type)
    bool svg = true;     // "image/svg+xml"
};

class PicturePanel : public QWidget {
    Q_OBJECT
  public:
    PicturePanel(PictureKind kind, PicturePanelStyle style, QWidget* parent = nullptr);
    ~PicturePanel() override;

    PictureKind Kind() const { return kind_; }
    // The render-info text to show and its residue codes; shows the picture again after
    // ShowCaption and repaints.
    void SetRenderInfo(std::string text, bool one_letter_residues);
    const std::string& RenderInfo() const { return render_info_; }
    // Hides the picture and shows the text in its place (a file that could not be read).
    void ShowCaption(const QString& text);
    bool PictureShown() const;

    // Zoom state: the sequence font size (8 is 100 %) and the molecule factor (1.0 is 100 %),
    // each kept within the zoom limits. Setting one updates the label and repaints.
    int SequenceFontSize() const { return sequence_font_size_; }
    void SetSequenceFontSize(int font_size);
    double MoleculeZoom() const { return molecule_zoom_; }
    void SetMoleculeZoom(double factor);
    // The label's number.
    int ZoomPercent() const;

    void ZoomIn();
    void ZoomOut();
    // Fits the picture to the panel; an empty picture changes nothing.
    void Fit();

    // The picture's right and bottom edge at the current zoom.
    QSize PictureSize() const;
    // Where the picture is drawn now, from the scroll bars.
    QPoint ScrollOffset() const;

    // Copy button: the formats of CopyFormats() on the clipboard. A bitmap beyond 10000 x 5000
    // pixels is cropped after asking; refused, only the SVG goes.
    void Copy();
    // The clipboard's contents of a copy, without asking (the bitmap cropped when too large);
    // nullptr when no format is wanted.
    std::unique_ptr<QMimeData> PictureData(CopyFormats formats, bool bitmap_allowed) const;
    void SetCopyFormats(CopyFormats formats) { copy_formats_ = formats; }
    CopyFormats Formats() const { return copy_formats_; }

    // A button of the program's own below the copy button.
    void AddToButtonColumn(QWidget* button);

    TPaintPanel* Canvas() const { return canvas_; }
    QScrollBar* HorizontalBar() const { return horizontal_bar_; }
    QScrollBar* VerticalBar() const { return vertical_bar_; }
    QWidget* HorizontalStrip() const { return strip_; }
    QLabel* ZoomLabel() const { return zoom_label_; }
    QToolButton* ZoomInButton() const { return zoom_in_button_; }
    QToolButton* ZoomOutButton() const { return zoom_out_button_; }
    QToolButton* FitButton() const { return fit_button_; }
    QToolButton* CopyButton() const { return copy_button_; }

  signals:
    void ZoomChanged();

  private:
    void paint_picture(TPaintPanel& panel, QPainter& painter);
    QRect measure(QPainter& painter, double molecule_zoom) const;
    QRect measure_scratch(int font_size, double molecule_zoom) const;
    void draw(QPainter& painter, const QRect& rect, bool antialiased) const;
    int margin() const;
    void update_zoom_label();

    PictureKind kind_;
    PicturePanelStyle style_;
    std::string render_info_;
    int sequence_font_size_;
    double molecule_zoom_;
    CopyFormats copy_formats_;
    std::function<bool(const QString&)> ask_crop_;
    // Drawing changes the renderers' remembered values only.
    mutable TProteinRenderer protein_renderer_;
    mutable TMoleculeRenderer molecule_renderer_;
    // The scroll bars' maxima as the arithmetic sees them; Qt's range is 0..max - page size.
    int horizontal_maximum_ = 100;
    int vertical_maximum_ = 100;

    TPaintPanel* canvas_;
    QLabel* caption_;
    QScrollBar* vertical_bar_;
    QScrollBar* horizontal_bar_;
    QWidget* strip_;
    QWidget* spacer_;
    QLabel* zoom_label_;
    QToolButton* zoom_in_button_;
    QToolButton* zoom_out_button_;
    QToolButton* fit_button_;
    QToolButton* copy_button_;
    QVBoxLayout* buttons_;
};

}  // namespace quorvane::rendering
