// The renderers on the core library's own render info of large proteins: the all-atom
// molecule picture of 3000 residues (about 25,000 atoms, 50 residues a row) into an image,
// plain and antialiased, and into SVG; the sequence picture of 30,000 residues (60 a row).
// Targets: image under 0.5 s, SVG under 1 s, sequence under 0.2 s. And a failing text of
// megabytes, which the picture shows as its error and the text's start. The molecule of 300
// to 30,000 residues shrunk into an SVG of 800 by 600 pixels: it must grow linearly
// (bench/growth.py, limit 1.1 from 3000 to 30,000 residues). The spreadsheet cell pictures of 3000
// residues (SVG files, text as outlines): the all-atom molecule, the molecule with residues as
// circles and the sequence; targets under 2 s and 20 MB each. A small molecule's PNG, the
// clipboard's bitmap format, beside RDKit's (bench/peer_ratios.py).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <string>

#include "bench/peptide_texts.h"
#include "clients/rendering/cell_pictures.h"
#include "clients/rendering/molecule_renderer.h"
#include "clients/rendering/picture_files.h"
#include "clients/rendering/protein_renderer.h"
#include "clients/rendering/scaled_font.h"
#include "core/api/vantrel_desktop.h"

namespace {

void ensure_gui_application() {
    static int argc = 1;
    static char name[] = "renderers_bench";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        new QGuiApplication(argc, argv);
    }
}

std::string render_info(int residues, int code, const char* options) {
    const std::string protein = bench::peptide(residues);
    const char* result = nullptr;
    int length = 0;
    if (VntlDsk_unary_protein_func(protein.c_str(), code, options, &result, &length) != 0) {
        return VntlDsk_latest_error_message();
    }
    return std::string(result, static_cast<std::size_t>(length));
}

const std::string& molecule_text() {
    static const std::string text =
        render_info(3000, 1015, "expansion-mode=all residues-per-line=50");
    return text;
}

const std::string& sequence_text() {
    static const std::string text = render_info(30000, 1014, "60");
    return text;
}

// Pictures at zoom 1 in a 10 point font, the size of the whole drawing.
quorvane::rendering::PictureStyle style() {
    quorvane::rendering::PictureStyle style;
    style.zoom = 1;
    return style;
}

long long count_records(const std::string& text, const char* tag) {
    long long count = 0;
    for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
        ++count;
    }
    return count;
}

void count_atoms(benchmark::State& state, const std::string& text) {
    state.counters["labelled atoms"] = static_cast<double>(count_records(text, ":AT"));
    state.counters["bonds"] = static_cast<double>(count_records(text, ":BD"));
}

void molecule_image(benchmark::State& state, bool antialiased) {
    ensure_gui_application();
    quorvane::rendering::PictureStyle picture = style();
    picture.antialiased = antialiased;
    const QSize size = quorvane::rendering::render_info_picture_size(molecule_text(), picture);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        quorvane::rendering::draw_render_info(painter, molecule_text(), picture);
    }
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
    count_atoms(state, molecule_text());
}

void BM_MoleculeImage(benchmark::State& state) {
    molecule_image(state, false);
}

void BM_MoleculeImageAntialiased(benchmark::State& state) {
    molecule_image(state, true);
}

// 300 and 3000 residues: the SVG must grow linearly.
void BM_MoleculeSvg(benchmark::State& state) {
    ensure_gui_application();
    const std::string text = state.range(0) == 3000
                                 ? molecule_text()
                                 : render_info(static_cast<int>(state.range(0)), 1015,
                                               "expansion-mode=all residues-per-line=50");
    const QSize size = quorvane::rendering::render_info_picture_size(text, style());
    long long bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setResolution(quorvane::rendering::kPictureDpi);
        QPainter painter(&svg);
        quorvane::rendering::draw_render_info(painter, text, style());
        painter.end();
        bytes = buffer.size();
    }
    state.counters["SVG bytes"] = static_cast<double>(bytes);
    state.SetComplexityN(state.range(0));
}

// 300 to 30,000 residues shrunk to fit one rectangle, as a picture panel's copy or a cell
// picture is drawn: the labels crowd each other ever more densely, and the SVG must still grow
// linearly.
void BM_FittedMoleculeSvg(benchmark::State& state) {
    ensure_gui_application();
    const std::string text = state.range(0) == 3000
                                 ? molecule_text()
                                 : render_info(static_cast<int>(state.range(0)), 1015,
                                               "expansion-mode=all residues-per-line=50");
    const QRect rect(0, 0, 800, 600);
    long long bytes = 0;
    long long groups = 0;
    for (auto _ : state) {
        QBuffer buffer;
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(rect.size());
        svg.setResolution(quorvane::rendering::kPictureDpi);
        QPainter painter(&svg);
        painter.setFont(quorvane::rendering::picture_font(quorvane::rendering::kSansFamily, 10));
        quorvane::rendering::TMoleculeRenderer().RenderScaled(painter, rect, text, 3, 10, true);
        painter.end();
        bytes = buffer.size();
        groups = buffer.data().count("<g ");
    }
    state.counters["SVG bytes"] = static_cast<double>(bytes);
    // Each change of pen, brush or font starts a group of the SVG.
    state.counters["groups"] = static_cast<double>(groups);
    count_atoms(state, text);
}

// A small molecule (Leu-enkephalin, all atoms) drawn and written as PNG bytes, as a copy to
// the clipboard makes it: at zlib's default level and at the screen pictures' level.
// bench/peer_ratios.py times RDKit's drawing of the same molfile (the label) beside it.
constexpr const char* kSmallMolecule = "H-YGGFL-OH";

void small_molecule_png(benchmark::State& state, bool screen_level) {
    ensure_gui_application();
    static const std::string text = [] {
        const char* result = nullptr;
        int length = 0;
        VntlDsk_unary_protein_func(kSmallMolecule, 1015, "expansion-mode=all", &result, &length);
        return std::string(result, static_cast<std::size_t>(length));
    }();
    QByteArray png;
    QSize size;
    for (auto _ : state) {
        // At the programs' own zoom.
        const QImage image =
            quorvane::rendering::render_info_image(text, quorvane::rendering::PictureStyle{});
        size = image.size();
        if (screen_level) {
            png = quorvane::rendering::screen_png(image);
        } else {
            png.clear();
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
    }
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
    state.counters["png_bytes"] = static_cast<double>(png.size());
    // The same molecule for the peer.
    const QString molfile = QDir::temp().filePath("vantrel_small_molecule_bench.mol");
    const char* result = nullptr;
    int length = 0;
    VntlDsk_unary_protein_func(kSmallMolecule, 1013, nullptr, &result, &length);
    QFile file(molfile);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(result, length);
    }
    state.SetLabel(molfile.toStdString());
}

void BM_SmallMoleculePngDefaultLevel(benchmark::State& state) {
    small_molecule_png(state, false);
}

void BM_SmallMoleculePng(benchmark::State& state) {
    small_molecule_png(state, true);
}

void BM_SequenceImage(benchmark::State& state) {
    ensure_gui_application();
    quorvane::rendering::PictureStyle picture = style();
    picture.one_letter_residues = true;
    const QSize size = quorvane::rendering::render_info_picture_size(sequence_text(), picture);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        quorvane::rendering::draw_render_info(painter, sequence_text(), picture);
    }
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
}

// A text of megabytes that fails at its end: drawn as the error and the start of the text.
void BM_FailureEcho(benchmark::State& state) {
    ensure_gui_application();
    const std::string& good = molecule_text();
    const std::string text = good.substr(0, good.size() - 3) + ":XX:ED";
    QImage image(900, 60, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        quorvane::rendering::TMoleculeRenderer renderer;
        renderer.Render(painter, QRect(0, 0, 900, 60), text, 1);
    }
    state.counters["text bytes"] = static_cast<double>(text.size());
}

const std::string& residue_molecule_text() {
    static const std::string text = render_info(3000, 1015, "");
    return text;
}

const std::string& cell_sequence_text() {
    static const std::string text = render_info(3000, 1014, "");
    return text;
}

void cell_picture(benchmark::State& state, const std::string& render_info) {
    ensure_gui_application();
    quorvane::rendering::CellRendering cells;
    const QString file = QDir::temp().filePath("vantrel_cell_picture_bench.svg");
    QSize size;
    for (auto _ : state) {
        size = cells.MakeCellPicture(render_info, "SEQ1", file);
    }
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
    state.counters["SVG bytes"] = static_cast<double>(QFileInfo(file).size());
    QFile::remove(file);
}

void BM_CellPictureAllAtoms(benchmark::State& state) {
    cell_picture(state, molecule_text());
}

void BM_CellPictureResidues(benchmark::State& state) {
    cell_picture(state, residue_molecule_text());
}

void BM_CellPictureSequence(benchmark::State& state) {
    cell_picture(state, cell_sequence_text());
}

}  // namespace

BENCHMARK(BM_CellPictureAllAtoms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellPictureResidues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellPictureSequence)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FailureEcho)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoleculeImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoleculeImageAntialiased)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoleculeSvg)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FittedMoleculeSvg)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallMoleculePngDefaultLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallMoleculePng)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SequenceImage)->Unit(benchmark::kMillisecond);
