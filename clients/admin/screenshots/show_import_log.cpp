// Imports a small modification file set with changes into the database of a home folder, as a
// user would with the import window, and saves the window with its coloured log as a PNG
// picture; the import is then discarded:
//   show_import_log HOME SHIPPED_SET_BASE OUT_FOLDER
// SHIPPED_SET_BASE is the shipped set without its extensions; the changed set is made from its
// first records in a temporary folder.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "clients/admin/import_form.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "clients/rendering/screen_fitting.h"
#include "clients/rendering/screenshot_program.h"
#include "clients/rendering/user_dialogs.h"
#include "clients/shared/core_library.h"

namespace {

using namespace quorvane::admin;

// Messages go to the terminal; the picture shows the window alone.
class PrintedDialogs : public quorvane::rendering::TQtUserDialogs {
  public:
    void ShowMessage(QWidget*, const QString& title, const QString& text, Icon) override {
        std::printf("%s: %s\n", qPrintable(title), qPrintable(text));
    }
};

QByteArray read(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

QByteArray item(const QByteArray& record, const QByteArray& name) {
    const QByteArray header = ">  <" + name + ">\r\n";
    const qsizetype start = record.indexOf(header) + header.size();
    return record.mid(start, record.indexOf("\r\n", start) - start);
}

QByteArray with_item(QByteArray record, const QByteArray& name, const QByteArray& value) {
    const QByteArray header = ">  <" + name + ">\r\n";
    const qsizetype start = record.indexOf(header) + header.size();
    if (record.mid(start, 2) == "\r\n") {
        return record.insert(start, value + "\r\n");
    }
    return record.replace(start, record.indexOf("\r\n", start) - start, value);
}

// Updates, a record the lab has edited, a duplicate and a new alternative name.
QString make_changed_set(const QString& shipped, const QDir& folder) {
    QList<QByteArray> record_texts;
    const QByteArray all = read(shipped + ".sdf");
    for (qsizetype start = 0, end; (end = all.indexOf("$$$$\r\n", start)) >= 0; start = end + 6) {
        record_texts.append(all.mid(start, end + 6 - start));
    }
    auto& core = quorvane::client::core();
    core.CoreSqlPrepareStatement(1, "update modifications set is_local_edit = 'Y' where id = ?;");
    core.CoreSqlBindString(1, 1, item(record_texts[2], "id").toStdString(), false);
    core.CoreSqlExecDml(1);
    const QByteArray duplicate =
        with_item(with_item(record_texts[0], "id", QByteArray::fromStdString(NewRecordId())),
                  "primary_name", "MyPhospho");
    write(folder.filePath("changed.sdf"),
          record_texts[0] + with_item(record_texts[1], "comments", "Checked by the lab") +
              record_texts[2] + duplicate + record_texts[3]);
    write(folder.filePath("changed.altnames.tsv"),
          "id\talt_name\tprimary_name\tprimary_name_terminal\ttransform\tcomments\tflags\r\n" +
              QByteArray::fromStdString(NewRecordId()) + "\tpTyr\t" +
              item(record_texts[0], "primary_name") + "\t \t\t\tNY\r\n");
    return folder.filePath("changed.sdf");
}

int show(char** argv) {
    const QDir out(QString::fromLocal8Bit(argv[3]));
    QTemporaryDir folder;
    const QString chosen = make_changed_set(QString::fromLocal8Bit(argv[2]), QDir(folder.path()));
    PrintedDialogs dialogs;
    // As under the main window, which fits every window into the screen.
    quorvane::rendering::FitWindowsOnScreen();
    TImportForm form(quorvane::client::core(), dialogs);
    form.resize(960, 502);  // wide enough for the longest line
    form.show();
    form.FileNameEdit()->setText(chosen);
    QTest::mouseClick(form.ImportButton(), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return !form.Driver().IsRunning(); }, 20000)) {
        std::fprintf(stderr, "show_import_log: the import did not end\n");
        return 1;
    }
    const bool saved =
        quorvane::rendering::screenshots::SavePicture(form, out.filePath("import-log.png"));
    QTest::mouseClick(form.DiscardButton(), Qt::LeftButton);
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return quorvane::rendering::screenshots::RunScreenshotProgram(
        argc, argv, "show_import_log", "HOME SHIPPED_SET_BASE OUT_FOLDER", show);
}
