// markdown_pdf: turns a Markdown document into a PDF file, as the build makes the user's guide
// and the release notes.
//   markdown_pdf INPUT.md OUTPUT.pdf TITLE
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <iostream>

namespace {

constexpr int kResolution = 300;  // dots per inch of the page layout
constexpr qreal kMarginMm = 20;
constexpr int kFontPoints = 10;

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    if (argc != 4) {
        std::cerr << "usage: markdown_pdf INPUT.md OUTPUT.pdf TITLE\n";
        return 2;
    }
    QFile input(QString::fromLocal8Bit(argv[1]));
    if (!input.open(QIODevice::ReadOnly)) {
        std::cerr << "markdown_pdf: cannot read " << argv[1] << "\n";
        return 1;
    }
    QTextDocument document;
    document.setDefaultFont(QFont("Liberation Sans", kFontPoints));
    document.setMarkdown(QString::fromUtf8(input.readAll()));

    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    writer.setTitle(QString::fromUtf8(argv[3]));
    writer.setCreator("Vantrel");
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                     QPageLayout::Millimeter));
    document.print(&writer);
    return 0;
}
