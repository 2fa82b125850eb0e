#pragma once
// An SVG picture whose texts are drawn as glyph outlines, so that it looks the same wherever
// it is shown, whatever fonts that machine has. Paint on it with a QPainter, then save it.
// Measured and drawn at 96 dots per inch, like the other pictures.

#include <QBuffer>
#include <QByteArray>
#include <QPaintDevice>
#include <QSize>
#include <QString>
#include <QSvgGenerator>
#include <memory>

namespace quorvane::rendering {

class OutlinedSvg : public QPaintDevice {
  public:
    // Batched: the drawings of one style are gathered into few paths (see shape_batches.h),
    // which a viewer reads many times faster. One per drawing: each drawing an element of its
    // own, as the generator writes it; what a batched picture must look like.
    enum class Shapes { Batched, OnePerDrawing };

    explicit OutlinedSvg(QSize size, Shapes shapes = Shapes::Batched);
    ~OutlinedSvg() override;
    OutlinedSvg(const OutlinedSvg&) = delete;
    OutlinedSvg& operator=(const OutlinedSvg&) = delete;

    QPaintEngine* paintEngine() const override;
    QSize size() const { return size_; }
    // The picture's <desc>, what it shows in words; set before painting.
    void set_description(const QString& text) { generator_.setDescription(text); }

    // The SVG text once the painter has ended.
    const QByteArray& data() const { return data_; }
    // Writes the SVG text under a temporary name and renames it, so that a reader never sees
    // half a picture and a failed write leaves an older file as it was. False on failure, with
    // the reason in `error`.
    bool save(const QString& file_name, QString* error) const {
        return save(data_, file_name, error);
    }
    // Writes any SVG text so.
    static bool save(const QByteArray& svg, const QString& file_name, QString* error);

  protected:
    int metric(PaintDeviceMetric metric) const override;

  private:
    class Engine;

    QSize size_;
    QByteArray data_;
    QBuffer buffer_;
    QSvgGenerator generator_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace quorvane::rendering
