// The core library's own render-info texts of a few proteins (made by
// tools/make_render_info_fixtures.py) drawn and compared with reference pictures that were
// checked by eye: a disulfide-bridged peptide and a two-chain protein with bridges between its
// chains, a cyclic peptide, one with D residues, a 298-residue protein with an unexpressed
// propeptide.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <string>

#include "clients/rendering/molecule_renderer.h"
#include "clients/rendering/picture_files.h"
#include "clients/rendering/protein_renderer.h"
#include "clients/rendering/render_test_support.h"
#include "testlib/file_text.h"

namespace quorvane::rendering {
namespace {

// Paths relative to the working directory. Each text's reference picture has the same base name
// with ".png".
const QString kTexts = "testdata/core";
const QString kReferences = "testdata/reference";

// Pixels that differ in some channel by more than a faint shade.
int differing_pixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            // A pixel counts when any of its red, green or blue channels is more than 48 apart;
            // alpha is not compared.
            if (std::abs(p.red() - q.red()) > 48 || std::abs(p.green() - q.green()) > 48 ||
                std::abs(p.blue() - q.blue()) > 48) {
                ++count;
            }
        }
    }
    return count;
}

QStringList texts() {
    // Sorted by name, so the texts always run in the same order.
    return QDir(kTexts).entryList({"*.txt"}, QDir::Files, QDir::Name);
}

TEST(ReferencePictures, TheCoreLibrarysTextsDrawWithoutError) {
    // At least 13 texts must be found, so a missing or empty directory cannot pass with nothing
    // checked.
    ASSERT_GE(texts().size(), 13);
    test::drawn_image(2000, 2000, 10, [](QPainter& painter) {
        for (const QString& name : texts()) {
            const std::string text = quorvane::test::file_text((kTexts + "/" + name).toStdString());
            std::string error;
            // Sequence texts go to the protein renderer, once with each residue code style; all
            // others go to the molecule renderer.
            if (render_info_kind(text) == RenderInfoKind::kSequence) {
                for (bool one_letter : {false, true}) {
                    TProteinRenderer renderer;
                    renderer.SetOneLetterResidues(one_letter);
                    renderer.Render(painter, QRect(0, 0, 2000, 2000), text);
                    EXPECT_EQ(renderer.LastError(), "") << name.toStdString();
                }
            } else {
                TMoleculeRenderer renderer;
                renderer.Render(painter, QRect(0, 0, 2000, 2000), text, 1);
                EXPECT_EQ(renderer.LastError(), "") << name.toStdString();
            }
        }
    });
}

TEST(ReferencePictures, PicturesMatchTheirReferences) {
    test::ensure_gui_application();
    for (const QString& name : texts()) {
        // Drops the ".txt" extension.
        const QString base = name.chopped(4);
        const QImage picture = render_info_image(
            quorvane::test::file_text((kTexts + "/" + name).toStdString()), PictureStyle());
        const QImage reference(kReferences + "/" + base + ".png");
        ASSERT_FALSE(reference.isNull()) << base.toStdString();
        // A picture is saved there only when it fails, so what was drawn can be looked at.
        const QString actual = QDir::temp().filePath("vantrel_rendering_" + base + ".png");
        if (picture.size() != reference.size()) {
            picture.save(actual);
        }
        ASSERT_EQ(picture.size(), reference.size())
            << base.toStdString() << " (drawn into " << actual.toStdString() << ")";
        // Half a percent of the pixels may differ: a 400 by 300 picture allows 600.
        const int allowed = picture.width() * picture.height() / 200;
        // Both are converted to one 32-bit RGB format, so pixels compare alike however each image
        // was loaded or drawn.
        const int differing = differing_pixels(picture.convertToFormat(QImage::Format_RGB32),
                                               reference.convertToFormat(QImage::Format_RGB32));
        if (differing > allowed) {
            picture.save(actual);
        }
        EXPECT_LE(differing, allowed)
            << base.toStdString() << " (drawn into " << actual.toStdString() << ")";
    }
}

}  // namespace
}  // namespace quorvane::rendering
