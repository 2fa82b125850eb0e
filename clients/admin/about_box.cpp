/*
 * Builds the About dialog: a painted ring logo, two read-only memos for the expected core version
 * and the one the data module reports, a credit line and a Close button. The core version is asked
 * for once, at construction. If that call throws a std::exception, its message fills the memo
 * instead, so the dialog still opens. Widgets made with new go into layouts set on the dialog,
 * which parents them.
 */
#include "clients/admin/about_box.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtMath>
#include <exception>

#include "clients/admin/start_up.h"

namespace quorvane::admin {
namespace {

// The program's mark: a ring of six atoms, a peptide's side chain as it might be drawn.
class TLogo : public QWidget {
  public:
    TLogo() { setFixedSize(64, 64); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 4));
        QPainterPath ring;
        const QPointF centre(32, 32);
        // Seven points for six corners: corner 6 lies at 390 degrees, the same place as corner 0,
        // so the last line closes the ring. Starting at 30 degrees puts corners at 90 and 270
        // degrees, one straight below and one above the centre.
        for (int corner = 0; corner <= 6; ++corner) {
            const double angle = qDegreesToRadians(60.0 * corner + 30);
            const QPointF point = centre + 24 * QPointF(std::cos(angle), std::sin(angle));
            // The first point starts the path; each later point draws an edge from the one before.
            corner == 0 ? ring.moveTo(point) : ring.lineTo(point);
        }
        painter.drawPath(ring);
        painter.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 3));
        painter.drawEllipse(centre, 11, 11);
    }
};

QPlainTextEdit* read_only_memo(const char* name, const QString& text) {
    auto* memo = new QPlainTextEdit(text);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    // Fixed at 48 pixels whatever the text's length; longer text scrolls inside the memo.
    memo->setFixedHeight(48);
    return memo;
}

}  // namespace

TAboutBox::TAboutBox(TAbstractDataModule& data, QWidget* parent) : QDialog(parent) {
    setObjectName("AboutBox");
    setWindowTitle("About");
    valid_versions_memo_ =
        read_only_memo("ValidVersionsMemo", QString::fromLatin1(kExpectedCoreVersion) + " ...");
    QString connected;
    try {
        connected = QString::fromStdString(data.GetCoreVersion());
    } catch (const std::exception& error) {
        connected = QString::fromUtf8(error.what());
    }
    server_version_memo_ = read_only_memo("ServerVersionMemo", connected);

    auto* title = new QLabel("Quorvane Vantrel admin tool for ");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* heading = new QHBoxLayout;
    heading->addWidget(new TLogo);
    // Stretch 1 gives the title all spare width, while the logo keeps its fixed 64 by 64.
    heading->addWidget(title, 1);

    auto* credit = new QLabel(
        "The substructure plug-in uses the RDKit, the open-source cheminformatics toolkit.");
    credit->setWordWrap(true);
    auto* buttons = new QDialogButtonBox;
    QPushButton* close = buttons->addButton("Close", QDialogButtonBox::AcceptRole);
    close->setObjectName("CloseButton");
    // The AcceptRole button emits accepted, which closes the dialog through accept.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addWidget(valid_versions_memo_);
    layout->addWidget(new QLabel("Connected to"));
    layout->addWidget(server_version_memo_);
    layout->addWidget(credit);
    layout->addWidget(buttons);
    resize(460, 300);
}

}  // namespace quorvane::admin
