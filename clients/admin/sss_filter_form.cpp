#include "clients/admin/sss_filter_form.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "clients/admin/grid_pictures.h"
#include "clients/admin/user_dialogs.h"

namespace quorvane::admin {
namespace {

// The query structure, drawn to fit.
class QueryPicture : public QWidget {
  public:
    explicit QueryPicture(QWidget* parent) : QWidget(parent) {
        setObjectName("QueryPicture");
        setMinimumSize(200, 150);
    }
    void SetRenderInfo(std::string info) {
        info_ = std::move(info);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        DrawStructureCell(info_, CellPictureMode::kOnBackground, painter, rect(), palette().base());
    }

  private:
    std::string info_;
};

}  // namespace

TEditSssFilterForm::TEditSssFilterForm(TUserDialogs& dialogs, RenderInfoSource render_info,
                                       QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), render_info_(std::move(render_info)) {
    setWindowTitle("Edit substructure query");
    setObjectName("EditSssFilterForm");
    resize(424, 311);

    auto* item = new QLabel("SSS query");
    item->setObjectName("ItemNameLabel");
    picture_ = new QueryPicture(this);
    auto* open = new QPushButton("&Open molfile...");
    open->setObjectName("OpenMolfileButton");
    auto* paste = new QPushButton("&Paste molfile");
    paste->setObjectName("PasteMolfileButton");
    connect(open, &QPushButton::clicked, this, &TEditSssFilterForm::OpenMolfile);
    connect(paste, &QPushButton::clicked, this, &TEditSssFilterForm::PasteMolfile);

    searching_label_ = new QLabel("Searching... please wait...");
    searching_label_->setObjectName("SearchingLabel");
    QFont bold = searching_label_->font();
    bold.setBold(true);
    searching_label_->setFont(bold);
    auto* ok = new QPushButton("&OK");
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("CancelButton");
    connect(ok, &QPushButton::clicked, this, &TEditSssFilterForm::accept_query);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* sources = new QHBoxLayout;
    sources->addWidget(item);
    sources->addStretch();
    sources->addWidget(open);
    sources->addWidget(paste);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(searching_label_);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sources);
    layout->addWidget(picture_, 1);
    layout->addLayout(buttons);
}

void TEditSssFilterForm::SetQuery(const std::string& molfile) {
    molfile_ = molfile;
    std::string info;
    if (!molfile.empty()) {
        try {
            info = render_info_(molfile);
        } catch (const std::exception&) {
            info.clear();  // an empty picture
        }
    }
    static_cast<QueryPicture*>(picture_)->SetRenderInfo(std::move(info));
}

void TEditSssFilterForm::OpenMolfile() {
    const QString name = dialogs_.ChooseFileToOpen(this, "Open query structure",
                                                   "Molfiles (*.mol);;All files (*)", "");
    if (name.isEmpty()) {
        return;
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        dialogs_.ShowError(this, "Unable to open file \"" + name + "\".");
        return;
    }
    SetQuery(file.readAll().toStdString());
}

void TEditSssFilterForm::PasteMolfile() {
    SetQuery(QApplication::clipboard()->text().toStdString());
}

void TEditSssFilterForm::showEvent(QShowEvent* event) {
    searching_label_->hide();
    QDialog::showEvent(event);
}

void TEditSssFilterForm::accept_query() {
    // The search runs while the grid filters, after the dialog has closed.
    searching_label_->show();
    repaint();
    accept();
}

}  // namespace quorvane::admin
