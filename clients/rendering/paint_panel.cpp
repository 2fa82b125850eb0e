/*
 * Shows a sequence or molecule picture in a panel with its own scroll bars and a column of zoom,
 * fit and copy buttons. TPaintPanel is the canvas, and its paint handler calls paint_picture. That
 * function sets the picture font, measures the picture, has the shared geometry functions lay out
 * the bars and derive scroll offsets from them, then draws through the protein or molecule
 * renderer. PictureKind chooses the renderer, the zoom value and the margin throughout: sequences
 * zoom by font size, molecules by a factor. Fit and the clipboard measure on a 1×1 scratch image
 * rather than on the screen. Copy puts a PNG bitmap, an SVG drawn through OutlinedSvg, or both on
 * the clipboard.
 */
#include "clients/rendering/paint_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "clients/rendering/outlined_svg.h"
#include "clients/rendering/picture_files.h"
#include "clients/rendering/render_canvas.h"
#include "clients/rendering/scaled_font.h"
#include "clients/shared/cursor_guard.h"
#include "clients/shared/paint_panel_geometry.h"

namespace quorvane::rendering {

namespace {

// 96 dots per inch is 96 / 0.0254 ≈ 3779.5 dots per metre, rounded to 3780.
constexpr int kDotsPerMeter = 3780;  // 96 dpi, as the picture files
// The page step the bars start with, before apply_bar gives them the layout's page size.
constexpr int kLargeChange = 10;

// The square under the vertical bar at the end of the horizontal strip.
class HatchedSpacer : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    // A button-coloured fill with a diagonal hatch over it, in the mid colour.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().button());
        painter.fillRect(rect(), QBrush(palette().mid().color(), Qt::BDiagPattern));
    }
};

// A white 96 dpi image, so drawing and measuring on it use the same resolution as the picture
// files.
QImage picture_image(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    image.fill(Qt::white);
    return image;
}

// An auto-raised button with text and tooltip, owned by parent.
QToolButton* tool_button(const QString& text, const QString& hint, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}

// The geometry functions need the full maximum, which the bar's own range no longer holds, so the
// caller keeps it and passes it in with the thickness.
client::ScrollBarState bar_state(const QScrollBar* bar, int maximum, int thickness) {
    return {.Shown = !bar->isHidden(),
            .Position = bar->value(),
            .Maximum = maximum,
            .PageSize = bar->pageStep(),
            .Thickness = thickness};
}

// Shows or hides a bar and gives it its range; Qt's range ends where the page reaches the end.
void apply_bar(QScrollBar* bar, const client::ScrollBarLayout& layout, int& maximum) {
    // setVisible is called only when visibility actually changes.
    if (bar->isHidden() == layout.Shown) {
        bar->setVisible(layout.Shown);
    }
    if (!layout.Shown) {
        return;
    }
    // The full maximum is stored for bar_state, since the bar's range keeps only the part that
    // scrolls.
    maximum = layout.Range.Maximum;
    bar->setPageStep(layout.Range.PageSize);
    // For example, a maximum of 500 with a page of 120 gives the range 0 to 380; a page larger
    // than the maximum gives 0 to 0.
    bar->setRange(0, std::max(0, layout.Range.Maximum - layout.Range.PageSize));
}

}  // namespace

TPaintPanel::TPaintPanel(QWidget* parent) : QWidget(parent) {
    // Painting fills the whole panel itself; the buffered backing store keeps it from flickering.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The dirty area is filled first because the panel is opaque and nothing else clears it; the
// handler then paints over it.
void TPaintPanel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().window());
    if (handler_) {
        handler_(*this, painter);
    }
}

// The zoom from the style is clamped before first use.
PicturePanel::PicturePanel(PictureKind kind, PicturePanelStyle style, QWidget* parent)
    : QWidget(parent),
      kind_(kind),
      style_(std::move(style)),
      sequence_font_size_(client::kSequenceFontSizeAt100),
      molecule_zoom_(client::ClampMoleculeZoom(style_.molecule_start_zoom)) {
    // The picture fonts are installed before any measuring or drawing uses them.
    install_picture_fonts();
    protein_renderer_.SetUseGdiPlus(style_.antialiased);
    molecule_renderer_.SetUseGdiPlus(style_.antialiased);
    // The question returns true only for Yes; No is the default button.
    ask_crop_ = [this](const QString& question) {
        return QMessageBox::warning(this, tr("Bitmap too large for clipboard"), question,
                                    QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    };

    // The canvas paints through paint_picture, which also lays out the scroll bars each time.
    canvas_ = new TPaintPanel(this);
    canvas_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    canvas_->setSizeIncrement(1, 1);
    canvas_->setMinimumSize(1, 1);
    canvas_->SetPaintHandler(
        [this](TPaintPanel& panel, QPainter& painter) { paint_picture(panel, painter); });
    // The caption shares the canvas's grid cell; ShowCaption and SetRenderInfo show one of the two
    // and hide the other.
    caption_ = new QLabel(this);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setWordWrap(true);
    caption_->hide();

    vertical_bar_ = new QScrollBar(Qt::Vertical, this);
    horizontal_bar_ = new QScrollBar(Qt::Horizontal, this);
    for (QScrollBar* bar : {vertical_bar_, horizontal_bar_}) {
        bar->setPageStep(kLargeChange);
        bar->hide();
        // Scrolling only repaints; paint_picture reads the bars' values to place the picture.
        connect(bar, &QScrollBar::valueChanged, canvas_, qOverload<>(&QWidget::update));
    }
    strip_ = new QWidget(this);
    spacer_ = new HatchedSpacer(strip_);
    // The corner square is as thick as a vertical bar, so the strip's end lines up under it.
    const int thickness = vertical_bar_->sizeHint().width();
    spacer_->setFixedSize(thickness, thickness);
    auto* strip_layout = new QHBoxLayout(strip_);
    strip_layout->setContentsMargins(0, 0, 0, 0);
    strip_layout->setSpacing(0);
    strip_layout->addWidget(horizontal_bar_);
    strip_layout->addWidget(spacer_);
    strip_->hide();

    auto* picture = new QGridLayout;
    picture->setContentsMargins(0, 0, 0, 0);
    picture->setSpacing(0);
    picture->addWidget(canvas_, 0, 0);
    picture->addWidget(caption_, 0, 0);
    picture->addWidget(vertical_bar_, 0, 1);
    // The strip holds the horizontal bar and the spacer, and spans both columns under the canvas
    // and the vertical bar.
    picture->addWidget(strip_, 1, 0, 1, 2);

    zoom_in_button_ = tool_button(QStringLiteral("+"), tr("Zoom in"), this);
    zoom_out_button_ = tool_button(QStringLiteral("\u2212"), tr("Zoom out"), this);
    fit_button_ = tool_button(QStringLiteral("\u2922"), tr("Fit to window"), this);
    copy_button_ = tool_button(tr("Copy"), style_.copy_hint, this);
    zoom_label_ = new QLabel(this);
    zoom_label_->setAlignment(Qt::AlignCenter);
    connect(zoom_in_button_, &QToolButton::clicked, this, &PicturePanel::ZoomIn);
    connect(zoom_out_button_, &QToolButton::clicked, this, &PicturePanel::ZoomOut);
    connect(fit_button_, &QToolButton::clicked, this, &PicturePanel::Fit);
    connect(copy_button_, &QToolButton::clicked, this, &PicturePanel::Copy);
    buttons_ = new QVBoxLayout;
    buttons_->setContentsMargins(2, 2, 2, 2);
    for (QWidget* widget : std::initializer_list<QWidget*>{
             zoom_in_button_, zoom_out_button_, fit_button_, copy_button_, zoom_label_}) {
        buttons_->addWidget(widget);
    }
    // The stretch keeps the buttons at the top; AddToButtonColumn relies on it and the zoom label
    // being the last two items.
    buttons_->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(picture, 1);
    layout->addLayout(buttons_);
    // Shows the starting zoom before the first paint.
    update_zoom_label();
}

PicturePanel::~PicturePanel() = default;

// For example, with the four buttons, the label and the stretch, count() is 6, so the new button
// goes in at 4, just above the label.
void PicturePanel::AddToButtonColumn(QWidget* button) {
    // Before the zoom label and the stretch below it.
    buttons_->insertWidget(buttons_->count() - 2, button);
}

// New text brings the canvas back even if a caption was shown.
void PicturePanel::SetRenderInfo(std::string text, bool one_letter_residues) {
    render_info_ = std::move(text);
    protein_renderer_.SetOneLetterResidues(one_letter_residues);
    molecule_renderer_.SetOneLetterResidues(one_letter_residues);
    caption_->hide();
    canvas_->show();
    canvas_->update();
}

// The bars are hidden with the canvas, since they only scroll the picture.
void PicturePanel::ShowCaption(const QString& text) {
    caption_->setText(text);
    canvas_->hide();
    vertical_bar_->hide();
    strip_->hide();
    caption_->show();
}

bool PicturePanel::PictureShown() const {
    return !canvas_->isHidden();
}

// Clamped to the sequence font range, then the label, canvas and ZoomChanged follow.
void PicturePanel::SetSequenceFontSize(int font_size) {
    sequence_font_size_ =
        std::clamp(font_size, client::kMinSequenceFontSize, client::kMaxSequenceFontSize);
    update_zoom_label();
}

void PicturePanel::SetMoleculeZoom(double factor) {
    molecule_zoom_ = client::ClampMoleculeZoom(factor);
    update_zoom_label();
}

// A sequence's zoom follows its font size, a molecule's its factor.
int PicturePanel::ZoomPercent() const {
    return kind_ == PictureKind::kSequence ? client::SequenceZoomPercent(sequence_font_size_)
                                           : client::MoleculeZoomPercent(molecule_zoom_);
}

void PicturePanel::update_zoom_label() {
    zoom_label_->setText(QString::number(ZoomPercent()) + QLatin1Char('%'));
    canvas_->update();
    emit ZoomChanged();
}

void PicturePanel::ZoomIn() {
    if (kind_ == PictureKind::kSequence) {
        SetSequenceFontSize(client::SequenceZoomIn(sequence_font_size_));
    } else {
        SetMoleculeZoom(client::MoleculeZoomIn(molecule_zoom_));
    }
}

void PicturePanel::ZoomOut() {
    if (kind_ == PictureKind::kSequence) {
        SetSequenceFontSize(client::SequenceZoomOut(sequence_font_size_));
    } else {
        SetMoleculeZoom(client::MoleculeZoomOut(molecule_zoom_));
    }
}

// Fitting picks a new zoom from the picture's measured size and the canvas size; when the geometry
// functions give no value, the zoom stays.
void PicturePanel::Fit() {
    // Nothing to fit; the renderers measure an empty text as a pixel or as the previous text.
    if (render_info_.empty()) {
        return;
    }
    const client::PanelSize panel{canvas_->width(), canvas_->height()};
    if (kind_ == PictureKind::kMolecule) {
        // A molecule is measured at the style's fit zoom; the font size argument is unused for
        // molecules.
        const QRect box = measure_scratch(0, style_.molecule_fit_measure_zoom);
        if (auto factor = client::MoleculeFitZoom({box.width(), box.height()}, panel)) {
            SetMoleculeZoom(*factor);
        }
        return;
    }
    // Room is the canvas with any shown bars' space given back, since a fitted picture needs no
    // bars.
    const client::PanelSize room = client::RoomWithoutScrollBars(
        panel, bar_state(horizontal_bar_, horizontal_maximum_, strip_->height()),
        bar_state(vertical_bar_, vertical_maximum_, vertical_bar_->width()));
    const QRect box = measure_scratch(sequence_font_size_, molecule_zoom_);
    auto font_size =
        client::SequenceFitFontSize(sequence_font_size_, {box.width(), box.height()}, room);
    if (!font_size) {
        return;
    }
    // The optional shrink step measures again at each size it tries, through the callback.
    if (style_.shrink_sequence_fit) {
        *font_size = client::ShrinkSequenceFontToFit(*font_size, room, [this](int size) {
            const QRect measured = measure_scratch(size, molecule_zoom_);
            return client::PictureBox{measured.width(), measured.height()};
        });
    }
    SetSequenceFontSize(*font_size);
}

int PicturePanel::margin() const {
    // Only molecules are drawn inside a margin.
    return kind_ == PictureKind::kMolecule ? client::kMoleculeMargin : 0;
}

// Uses the painter's current font, so callers set the picture font first.
QRect PicturePanel::measure(QPainter& painter, double molecule_zoom) const {
    if (kind_ == PictureKind::kSequence) {
        return protein_renderer_.BoundingBox(painter, render_info_);
    }
    return molecule_renderer_.BoundingBox(painter, render_info_, molecule_zoom);
}

// Measures on a 96 dpi scratch image at the sequence font size (or, for a molecule, the font
// that follows the factor).
QRect PicturePanel::measure_scratch(int font_size, double molecule_zoom) const {
    // A one-pixel image is enough, since only measuring happens on it.
    QImage scratch = picture_image(QSize(1, 1));
    QPainter painter(&scratch);
    painter.setFont(picture_font(kSansFamily, kind_ == PictureKind::kSequence
                                                  ? font_size
                                                  : client::MoleculeFontSize(molecule_zoom)));
    return measure(painter, molecule_zoom);
}

// Antialiased drawing goes through the renderers' bitmap paths; the plain paths draw directly on
// the painter, which is what the SVG needs.
void PicturePanel::draw(QPainter& painter, const QRect& rect, bool antialiased) const {
    if (kind_ == PictureKind::kSequence) {
        if (antialiased) {
            protein_renderer_.RenderAsBitmap(painter, rect, render_info_);
        } else {
            protein_renderer_.Render(painter, rect, render_info_);
        }
    } else if (antialiased) {
        molecule_renderer_.RenderAsBitmap(painter, rect, render_info_, molecule_zoom_);
    } else {
        molecule_renderer_.Render(painter, rect, render_info_, molecule_zoom_);
    }
}

void PicturePanel::paint_picture(TPaintPanel& panel, QPainter& painter) {
    // The font is set before measuring, so the box matches what is drawn.
    painter.setFont(picture_font(kSansFamily, kind_ == PictureKind::kSequence
                                                  ? sequence_font_size_
                                                  : client::MoleculeFontSize(molecule_zoom_)));
    const QRect box = measure(painter, molecule_zoom_);
    const client::PictureBox picture{box.width(), box.height()};
    const client::PanelSize size{panel.width(), panel.height()};
    const int m = margin();
    // The bars are laid out on every paint, from the picture's size at the current zoom.
    const client::ScrollBarsLayout bars = client::UpdateScrollBars(picture, m, size);
    // The strip is shown or hidden together with the horizontal bar it holds.
    if (strip_->isHidden() == bars.Horizontal.Shown) {
        strip_->setVisible(bars.Horizontal.Shown);
    }
    apply_bar(horizontal_bar_, bars.Horizontal, horizontal_maximum_);
    apply_bar(vertical_bar_, bars.Vertical, vertical_maximum_);
    // Offsets are read after the bars take their new ranges and values.
    const client::ScrollOffsets offsets = client::GetScrollOffsets(
        picture, bar_state(horizontal_bar_, horizontal_maximum_, strip_->height()),
        bar_state(vertical_bar_, vertical_maximum_, vertical_bar_->width()), m, size);
    // Antialiased drawing first covers the whole panel in the canvas's window colour.
    if (style_.antialiased) {
        painter.fillRect(panel.rect(), RenderCanvas::window_colour());
    }
    painter.setPen(Qt::black);
    // The target starts at the scroll offsets, moved in by the margin for a molecule, with the
    // panel's size.
    const QRect target = kind_ == PictureKind::kSequence
                             ? QRect(offsets.Dx, offsets.Dy, panel.width(), panel.height())
                             : QRect(offsets.Dx + m, offsets.Dy + m, panel.width(), panel.height());
    draw(painter, target, style_.antialiased);
}

// Measured on the scratch image, so the result does not depend on a paint having happened.
QSize PicturePanel::PictureSize() const {
    const QRect box = measure_scratch(sequence_font_size_, molecule_zoom_);
    return {box.width(), box.height()};
}

// The same offsets that paint_picture draws at, worked out from the bars as they stand.
QPoint PicturePanel::ScrollOffset() const {
    const QSize picture = PictureSize();
    const client::ScrollOffsets offsets = client::GetScrollOffsets(
        {picture.width(), picture.height()},
        bar_state(horizontal_bar_, horizontal_maximum_, strip_->height()),
        bar_state(vertical_bar_, vertical_maximum_, vertical_bar_->width()), margin(),
        {canvas_->width(), canvas_->height()});
    return {offsets.Dx, offsets.Dy};
}

std::unique_ptr<QMimeData> PicturePanel::PictureData(CopyFormats formats,
                                                     bool bitmap_allowed) const {
    // A bitmap is made only when asked for and allowed; with no SVG asked for either, nothing is
    // returned.
    const bool bitmap = formats.bitmap && bitmap_allowed;
    if (!bitmap && !formats.svg) {
        return nullptr;
    }
    // An empty picture is widened to 1×1 so the image and the SVG have a valid size.
    const QSize picture = PictureSize().expandedTo(QSize(1, 1));
    const QRect rect(QPoint(0, 0), picture);
    const QFont font = picture_font(kSansFamily, kind_ == PictureKind::kSequence
                                                     ? sequence_font_size_
                                                     : client::MoleculeFontSize(molecule_zoom_));
    auto data = std::make_unique<QMimeData>();
    if (bitmap) {
        const client::ClipboardBitmapSize size =
            client::PrepareClipboardBitmap(picture.width(), picture.height());
        // The image takes the size PrepareClipboardBitmap returns, while drawing uses the full
        // picture rect, so anything outside the image is left off.
        QImage image = picture_image(QSize(size.Width, size.Height));
        {
            // The painter's scope ends before the image is used, so all drawing is finished by
            // then.
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(Qt::black);
            draw(painter, rect, style_.antialiased);
        }
        // The same image goes on as PNG bytes and as Qt's image data.
        data->setData(QStringLiteral("image/png"), screen_png(image));
        data->setImageData(image);
    }
    if (formats.svg) {
        // Drawn unantialiased, so the renderers paint shapes rather than a bitmap. The painter
        // must end before data() is read, since the engine writes the SVG text only when it ends.
        OutlinedSvg svg(picture);
        {
            QPainter painter(&svg);
            painter.setFont(font);
            painter.setPen(Qt::black);
            draw(painter, rect, false);
        }
        data->setData(QStringLiteral("image/svg+xml"), svg.data());
    }
    return data;
}

void PicturePanel::Copy() {
    try {
        // The busy cursor lasts until the guard leaves scope, on every way out of the try block.
        auto busy = quorvane::client::NewCursorGuard();
        const QSize picture = PictureSize();
        bool bitmap_allowed = true;
        // The user is asked only when a bitmap is wanted and its size calls for asking first;
        // refusing leaves the SVG alone.
        if (copy_formats_.bitmap &&
            client::PrepareClipboardBitmap(picture.width(), picture.height()).AskFirst) {
            bitmap_allowed = ask_crop_(QString::fromStdString(
                client::ClipboardBitmapQuestion(picture.width(), picture.height())));
        }
        // Null when no format remains; the clipboard is then left as it was.
        std::unique_ptr<QMimeData> data = PictureData(copy_formats_, bitmap_allowed);
        if (!data) {
            return;
        }
        // The clipboard takes ownership of the mime data, hence release().
        QApplication::clipboard()->setMimeData(data.release());
        // The note is shown only when a bitmap was wanted and refused, and the style asks for it.
        if (copy_formats_.bitmap && !bitmap_allowed && style_.tell_when_bitmap_refused) {
            QMessageBox::information(
                this, tr("No bitmap"),
                tr("Only an SVG version of the image has been put on the clipboard"));
        }
    } catch (const std::exception& error) {
        // Any standard exception from building or placing the data is shown to the user instead of
        // escaping the slot.
        QMessageBox::critical(this, tr("Error"), QString::fromUtf8(error.what()));
    }
}

}  // namespace quorvane::rendering
