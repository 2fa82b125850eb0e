#include "clients/admin/import_form.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <filesystem>

#include "clients/admin/admin_test_support.h"
#include "clients/admin/import_export_menu.h"
#include "clients/admin/import_log.h"
#include "clients/admin/main_form.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "testlib/small_file_system.h"

namespace quorvane::admin {
namespace {

using test::database_path;
using test::file_text;
using test::kDefaultSet;
using test::query;
using test::write_file;

// One line of the log as the user sees it.
struct LogLine {
    QString text;
    QColor colour;
    bool bold;
    bool italic;
};

std::vector<LogLine> log_lines(const QPlainTextEdit& log) {
    std::vector<LogLine> lines;
    for (QTextBlock block = log.document()->begin(); block.isValid(); block = block.next()) {
        const QTextCharFormat format = block.begin().fragment().charFormat();
        lines.push_back({block.text(), format.foreground().color(),
                         format.fontWeight() == QFont::Bold, format.fontItalic()});
    }
    return lines;
}

// The lines without their time stamps.
QStringList log_texts(const QPlainTextEdit& log) {
    QStringList texts;
    for (const LogLine& line : log_lines(log)) {
        texts.append(QString(line.text).remove(
            QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - ")));
    }
    return texts;
}

// The records of an SD file, each with its "$$$$" line.
std::vector<std::string> sd_records(const std::string& text) {
    std::vector<std::string> records;
    for (std::size_t start = 0, end; (end = text.find("$$$$\r\n", start)) != std::string::npos;
         start = end + 6) {
        records.push_back(text.substr(start, end + 6 - start));
    }
    return records;
}

// The value of a data item of an SD record.
std::string item(const std::string& record, const std::string& name) {
    const std::string header = ">  <" + name + ">\r\n";
    const std::size_t start = record.find(header) + header.size();
    return record.substr(start, record.find("\r\n", start) - start);
}

// The record with a data item's value replaced.
std::string with_item(std::string record, const std::string& name, const std::string& value) {
    const std::string header = ">  <" + name + ">\r\n";
    const std::size_t start = record.find(header) + header.size();
    const std::size_t end =
        record.compare(start, 2, "\r\n") == 0 ? start : record.find("\r\n", start);
    return record.replace(start, end - start, value + (end == start ? "\r\n" : ""));
}

class ImportWindow : public ::testing::Test {
  protected:
    ImportWindow() {
        test::ensure_widget_application();
        test::core_home();
        form_.show();
    }

    // Imports the set of the chosen file and waits until the run has ended.
    void import(const std::string& chosen) {
        form_.FileNameEdit()->setText(QString::fromStdString(chosen));
        QTest::mouseClick(form_.ImportButton(), Qt::LeftButton);
        wait_for_end();
    }
    // The default set with every record's comments changed: an import that updates them all.
    std::string changed_set() {
        std::string changed;
        for (const std::string& record : sd_records(file_text(kDefaultSet + ".sdf"))) {
            changed += with_item(record, "comments", "changed");
        }
        write_file(folder_ / "changed.sdf", changed);
        return folder_ / "changed.sdf";
    }
    void wait_for_end() {
        for (int turn = 0; turn < 100000 && form_.Driver().IsRunning(); ++turn) {
            QCoreApplication::processEvents();
        }
        ASSERT_FALSE(form_.Driver().IsRunning());
    }
    // Lets the window work, turn by turn of its event loop, until the log holds more lines.
    void wait_for_lines(int lines) {
        for (int turn = 0; turn < 100000 && form_.Log()->document()->blockCount() < lines &&
                           form_.Driver().IsRunning();
             ++turn) {
            QCoreApplication::processEvents();
        }
        ASSERT_GE(form_.Log()->document()->blockCount(), lines);
    }
    // A set of many records for an import that runs for a while: two modification records (one
    // changed, one a duplicate) and `count` new alternative names of five modifications of
    // the shipped set, every 97th naming a modification that is not there. The names and ids
    // are the same for every call in a test, so that the set can be imported twice.
    std::string many_records_set(int count) {
        const std::vector<std::string> records = sd_records(file_text(kDefaultSet + ".sdf"));
        write_file(folder_ / "many.sdf",
                   with_item(records[1], "comments", "Changed by the lab") +
                       with_item(with_item(records[0], "id", "D0000000000000000000000000000001"),
                                 "primary_name", "TestDuplicate"));
        static const char* const kOwners[] = {"Lys(Ac)", "Ser(PO3H2)", "Met(O)", "Cit", "Hyp"};
        std::string names = AltNameSuggestionHeader().toStdString() + "\r\n";
        for (int k = 0; k < count; ++k) {
            char id[33];
            std::snprintf(id, sizeof id, "%032X", 0x5A000000 + k);
            names += std::string(id) + "\tMany-" + std::to_string(k) + "\t" +
                     (k % 97 == 0 ? "No such modification" : kOwners[k % 5]) + "\t \t\t\tNY\r\n";
        }
        write_file(folder_ / "many.altnames.tsv", names);
        return folder_ / "many.sdf";
    }
    void set_local_edit(const std::string& id, const std::string& flag) {
        client::core().CoreSqlPrepareStatement(1,
                                               "update modifications set is_local_edit = ? "
                                               "where id = ?;");
        client::core().CoreSqlBindString(1, 1, flag, false);
        client::core().CoreSqlBindString(1, 2, id, false);
        client::core().CoreSqlExecDml(1);
    }

    // Runs the pragma on the core library's own connection and gives back its answer.
    static std::string core_pragma(const std::string& pragma) {
        client::core().CoreSqlPrepareStatement(1, "pragma " + pragma + ";");
        client::core().CoreSqlExecSelect(1);
        const std::string value =
            client::core().CoreSqlNextRecord(1) ? client::core().CoreSqlGetString(1, 0) : "";
        client::core().CoreSqlCloseSelect(1);
        return value;
    }

    // The application and the core library's home come before any window.
    bool ready_ = (test::ensure_widget_application(), !test::core_home().empty());
    test::TestUser user_;
    test::TempFolder folder_;
    rendering::test::ScriptedDialogs dialogs_;
    TImportForm form_{client::core(), dialogs_};
};

TEST(ImportFileSet, DerivesTheThreeFilesFromAnyOfThem) {
    const struct {
        QString chosen, extension, derived;
    } cases[] = {
        {"/d/x.sdf", ".sdf", "/d/x.sdf"},
        {"/d/x.sdf", ".altnames.tsv", "/d/x.altnames.tsv"},
        {"/d/x.sdf", ".uniterms.tsv", "/d/x.uniterms.tsv"},
        {"/d/x.altnames.tsv", ".sdf", "/d/x.sdf"},
        {"/d/x.uniterms.tsv", ".altnames.tsv", "/d/x.altnames.tsv"},
        {"/d/x.UNITERMS.TSV", ".uniterms.tsv", "/d/x.UNITERMS.TSV"},
        {"/d.e/x", ".sdf", "/d.e/x.sdf"},
        {"/d/x.sd", ".sdf", "/d/x.sdf"},
    };
    for (const auto& [chosen, extension, derived] : cases) {
        EXPECT_EQ(DerivedFileName(chosen, extension), derived) << chosen.toStdString();
    }
}

TEST_F(ImportWindow, ShowsWhichFilesOfTheSetExist) {
    write_file(folder_ / "x.uniterms.tsv", "");
    write_file(folder_ / "x.sdf", "");
    form_.FileNameEdit()->setText(QString::fromStdString(folder_ / "x.uniterms.tsv"));
    EXPECT_TRUE(form_.StructuresCheckBox()->isChecked());
    EXPECT_EQ(form_.StructuresCheckBox()->text(),
              QString::fromStdString("Importing modification structures from \"" +
                                     (folder_ / "x.sdf") + "\"."));
    EXPECT_FALSE(form_.AltNamesCheckBox()->isChecked());
    EXPECT_EQ(form_.AltNamesCheckBox()->text(), "No alternative names data file.");
    EXPECT_TRUE(form_.UniTermsCheckBox()->isChecked());
    EXPECT_FALSE(form_.StructuresCheckBox()->isEnabled());
    EXPECT_TRUE(form_.ImportButton()->isEnabled());
    form_.FileNameEdit()->setText(QString::fromStdString(folder_ / "y.sdf"));
    EXPECT_EQ(form_.UniTermsCheckBox()->text(), "No UniProt terminal names data file.");
    EXPECT_FALSE(form_.ImportButton()->isEnabled());
}

// Counted in the set itself, not in the database that the import is checked against.
std::size_t residue_records_of_the_set() {
    const std::vector<std::string> records = sd_records(file_text(kDefaultSet + ".sdf"));
    return static_cast<std::size_t>(std::count_if(
        records.begin(), records.end(),
        [](const std::string& record) { return item(record, "type").ends_with("-residue"); }));
}

// The shipped set imported again into the database made from it: every record is the row it
// was, so the log says so and there is nothing to accept.
TEST_F(ImportWindow, ReimportingTheShippedSetChangesNothingAndAsksNothing) {
    const std::string before = file_text(database_path());
    import(kDefaultSet + ".altnames.tsv");
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].text.toStdString();
    const QStringList texts = log_texts(*form_.Log());
    EXPECT_EQ(texts.front(), "Import starting.");
    EXPECT_EQ(texts.back(),
              "Import completed. No record was created or updated: there is nothing to accept, "
              "and the database has not been changed.");
    // One line per record of the three files, each unchanged.
    EXPECT_EQ(texts.size(), 105 + 107 + 41 + 2);
    EXPECT_EQ(texts.filter(QRegularExpression("^.* skipped:  '.*' .* record unchanged\\.$")).size(),
              105 + 107 + 41)
        << texts.join('\n').toStdString();
    EXPECT_EQ(texts
                  .filter(QRegularExpression("^Residue skipped:  '.*' modification record "
                                             "unchanged\\.$"))
                  .size(),
              residue_records_of_the_set());
    EXPECT_TRUE(
        texts.contains("UniProt terminal skipped:  'Leucine amide' UniProt terminal "
                       "name record unchanged."));
    EXPECT_FALSE(form_.AcceptButton()->isEnabled());
    EXPECT_FALSE(form_.DiscardButton()->isEnabled());
    EXPECT_FALSE(form_.CancelButton()->isEnabled());
    EXPECT_EQ(file_text(database_path()), before);
    EXPECT_TRUE(form_.close());
    EXPECT_TRUE(dialogs_.messages.empty());
}

// A set with a change waits for the decision: no second import, no closing; discard leaves the
// database file as it was.
TEST_F(ImportWindow, AChangeWaitsForTheDecisionAndDiscardLeavesTheFileAsItWas) {
    const std::string before = file_text(database_path());
    const std::vector<std::string> records = sd_records(file_text(kDefaultSet + ".sdf"));
    write_file(folder_ / "set.sdf", with_item(records[1], "comments", "Changed by the lab"));
    import(folder_ / "set.sdf");
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].text.toStdString();
    const QStringList texts = log_texts(*form_.Log());
    ASSERT_EQ(texts.size(), 3) << texts.join('\n').toStdString();
    EXPECT_EQ(texts[1], "Residue updated:  '" +
                            QString::fromStdString(item(records[1], "primary_name")) +
                            "' modification record updated.");
    EXPECT_EQ(texts.back(),
              "Import completed. The above database changes must be accepted or discarded.");
    EXPECT_TRUE(form_.AcceptButton()->isEnabled());
    EXPECT_TRUE(form_.DiscardButton()->isEnabled());
    EXPECT_FALSE(form_.CancelButton()->isEnabled());
    // No duplicates, so no suggestions file.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "set.suggested.altnames.tsv"));

    // Waiting for a decision: no second import, no closing.
    QTest::mouseClick(form_.ImportButton(), Qt::LeftButton);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text,
              "You must accept or discard the changes of the previous import first.");
    EXPECT_FALSE(form_.close());
    EXPECT_TRUE(form_.isVisible());
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(dialogs_.messages[1].title, "Import in progress");
    EXPECT_EQ(dialogs_.messages[1].text, "You must accept or discard database changes first.");
    QTest::keyClick(&form_, Qt::Key_Escape);
    EXPECT_TRUE(form_.isVisible());

    QTest::mouseClick(form_.DiscardButton(), Qt::LeftButton);
    const LogLine last = log_lines(*form_.Log()).back();
    EXPECT_EQ(last.text, "Database changes discarded.");
    EXPECT_EQ(last.colour, QColor(Qt::red));
    EXPECT_FALSE(form_.Accepted());
    EXPECT_FALSE(form_.AcceptButton()->isEnabled());
    EXPECT_EQ(file_text(database_path()), before);
    EXPECT_TRUE(form_.close());
}

// Long log lines (a record's long name, a file deep in folders) wrap inside the log: nothing
// of them lies beyond its right edge.
TEST_F(ImportWindow, EveryLogLineIsSeenWithinTheLog) {
    const std::vector<std::string> records = sd_records(file_text(kDefaultSet + ".sdf"));
    const std::string long_name(120, 'X');
    const std::string folder = folder_ / std::string(150, 'f');
    std::filesystem::create_directories(folder);
    write_file(folder + "/set.sdf",
               with_item(with_item(records[0], "id", NewRecordId()), "primary_name", long_name));
    import(folder + "/set.sdf");
    ASSERT_GE(log_texts(*form_.Log()).size(), 3);
    EXPECT_GT(form_.Log()->fontMetrics().horizontalAdvance(log_texts(*form_.Log()).join("")),
              form_.Log()->viewport()->width());
    EXPECT_EQ(form_.Log()->horizontalScrollBar()->maximum(), 0);
    QTest::mouseClick(form_.DiscardButton(), Qt::LeftButton);
}

TEST_F(ImportWindow, SmallSetWithChangesLogsEachKindInItsColourAndAcceptCommits) {
    const std::vector<std::string> records = sd_records(file_text(kDefaultSet + ".sdf"));
    const std::string first_name = item(records[0], "primary_name");
    const std::string changed = with_item(records[1], "comments", "Changed by the lab");
    const std::string duplicate =
        with_item(with_item(records[0], "id", NewRecordId()), "primary_name", "TestDuplicate");
    const std::string local_id = item(records[2], "id");
    set_local_edit(local_id, "Y");
    write_file(folder_ / "set.sdf", records[0] + changed + records[2] + duplicate);
    const std::string alt_id = NewRecordId();
    write_file(folder_ / "set.altnames.tsv",
               "id\talt_name\tprimary_name\tprimary_name_terminal\ttransform\tcomments\tflags\r\n" +
                   alt_id + "\tTestAltName\t" + first_name + "\t \t\t\tNY\r\n");

    import(folder_ / "set.sdf");
    set_local_edit(local_id, "N");
    const std::vector<LogLine> lines = log_lines(*form_.Log());
    ASSERT_EQ(lines.size(), 8u) << log_texts(*form_.Log()).join('\n').toStdString();
    const QColor black(Qt::black), red(Qt::red), fuchsia(0xFF, 0x00, 0xFF);
    const struct {
        QString text;
        QColor colour;
        bool bold, italic;
    } expected[] = {
        {"Import starting.", black, true, false},
        {"Residue skipped:  '" + QString::fromStdString(first_name) +
             "' modification record unchanged.",
         black, false, false},
        {"Residue updated:  '" + QString::fromStdString(item(records[1], "primary_name")) +
             "' modification record updated.",
         black, false, false},
        {"Residue skipped: '" + QString::fromStdString(item(records[2], "primary_name")) +
             "' modification record has local modifications. ",
         fuchsia, true, true},
        {"Residue ERROR: Record 4, line *, \"TestDuplicate\": The " +
             QString::fromStdString(item(records[0], "type")) +
             " structure 'TestDuplicate' is a duplicate of '" + QString::fromStdString(first_name) +
             "'.",
         red, true, false},
        {"  Alternative name entry suggested.", red, true, false},
        {"Alt. name created:  'TestAltName' alternative name record created.", black, false, false},
        {"Import completed. 1 record was refused (shown in red above). The above database "
         "changes must be accepted or discarded.",
         black, true, false},
    };
    const QStringList texts = log_texts(*form_.Log());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The line number of the error depends on the records' lengths.
        EXPECT_EQ(QString(texts[i]).replace(QRegularExpression("line \\d+"), "line *"),
                  expected[i].text)
            << i;
        EXPECT_EQ(lines[i].colour, expected[i].colour) << i;
        EXPECT_EQ(lines[i].bold, expected[i].bold) << i;
        EXPECT_EQ(lines[i].italic, expected[i].italic) << i;
    }

    // The duplicate became a suggestion, saved beside the structures file.
    const std::string suggestions = folder_ / "set.suggested.altnames.tsv";
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].title, "Suggestions saved");
    EXPECT_EQ(dialogs_.messages[0].text,
              QString::fromStdString("Alternative name suggestions saved to file \"" + suggestions +
                                     "\". This file can be imported if you would like to "
                                     "resolve duplicates and D-form duplicates via alternative "
                                     "names."));
    const QStringList saved = QString::fromStdString(file_text(suggestions)).split("\r\n");
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(saved[0], AltNameSuggestionHeader());
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}\tTestDuplicate\t" +
                                   QRegularExpression::escape(QString::fromStdString(first_name)) +
                                   "\t\t\t\t$")
                    .match(saved[1])
                    .hasMatch())
        << saved[1].toStdString();

    // Nothing is in the file before the user accepts.
    EXPECT_TRUE(
        query(database_path(), "select 1 from alt_mod_names where id = ?", {alt_id}).empty());
    QTest::mouseClick(form_.AcceptButton(), Qt::LeftButton);
    EXPECT_TRUE(form_.Accepted());
    EXPECT_EQ(log_lines(*form_.Log()).back().text, "Database changes accepted.");
    EXPECT_EQ(log_lines(*form_.Log()).back().colour, QColor(0x00, 0x80, 0x00));
    EXPECT_EQ(
        query(database_path(), "select alternative_name from alt_mod_names where id = ?", {alt_id}),
        std::vector<test::Row>{{"TestAltName"}});
    EXPECT_EQ(query(database_path(), "select comments from modifications where id = ?",
                    {item(records[1], "id")}),
              std::vector<test::Row>{{"Changed by the lab"}});

    // A second run asks before it overwrites the suggestions.
    dialogs_.yes_answers = {false};
    import(folder_ / "set.sdf");
    ASSERT_EQ(dialogs_.messages.size(), 3u);
    EXPECT_EQ(dialogs_.messages[1].title, "File exists");
    EXPECT_EQ(dialogs_.messages[2].text, "Alternative name suggestions discarded.");
    EXPECT_EQ(QString::fromStdString(file_text(suggestions)).split("\r\n")[1], saved[1]);
    QTest::mouseClick(form_.DiscardButton(), Qt::LeftButton);

    // A FIFO of that name is not replaced by the suggestions: the error says why.
    std::filesystem::remove(suggestions);
    ASSERT_EQ(mkfifo(suggestions.c_str(), 0600), 0);
    dialogs_.yes_answers = {true};
    import(folder_ / "set.sdf");
    ASSERT_EQ(dialogs_.messages.size(), 5u);
    EXPECT_EQ(dialogs_.messages[3].title, "File exists");
    EXPECT_EQ(dialogs_.messages[4].text.toStdString(),
              "Cannot write the file \"" + suggestions +
                  "\": it is a FIFO (named pipe), not a regular file, and is left as it is.");
    EXPECT_TRUE(std::filesystem::is_fifo(suggestions));
    QTest::mouseClick(form_.DiscardButton(), Qt::LeftButton);
}

// A run whose every record was refused leaves nothing to accept or discard: it ends by itself
// and the window closes without asking.
TEST_F(ImportWindow, NothingToAcceptWhenEveryRecordFailed) {
    const std::string before = file_text(database_path());
    const std::vector<std::string> records = sd_records(file_text(kDefaultSet + ".sdf"));
    write_file(folder_ / "refused.sdf", with_item(records[0], "primary_name", "._inline_x") +
                                            with_item(records[1], "type", "B-terrible"));
    import(folder_ / "refused.sdf");
    const QStringList texts = log_texts(*form_.Log());
    ASSERT_EQ(texts.size(), 4) << texts.join('\n').toStdString();
    // Each refused record named, and counted at the end.
    EXPECT_TRUE(texts[1].startsWith("Residue ERROR: Record 1, line ")) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains(", \"._inline_x\": ")) << texts[1].toStdString();
    EXPECT_TRUE(texts[2].startsWith("<Unknown data type> ERROR: Record 2, line "))
        << texts[2].toStdString();
    EXPECT_TRUE(texts[2].contains(
        ", \"" + QString::fromStdString(item(records[1], "primary_name")) + "\": "))
        << texts[2].toStdString();
    EXPECT_TRUE(texts[3].endsWith(
        "Import completed. 2 records were refused (shown in red above). No record was created or "
        "updated: there is nothing to accept, and the database has not been changed."))
        << texts[3].toStdString();
    EXPECT_FALSE(form_.AcceptButton()->isEnabled());
    EXPECT_FALSE(form_.DiscardButton()->isEnabled());
    EXPECT_EQ(file_text(database_path()), before);
    EXPECT_TRUE(form_.close());
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(ImportWindow, CancelRollsBackAndSaysSoInRed) {
    const std::string before = file_text(database_path());
    int records = 0;
    QObject::connect(&form_.Driver(), &TImportDriver::RecordLogged, [&] {
        if (++records == 5) {
            QTest::mouseClick(form_.CancelButton(), Qt::LeftButton);
        }
    });
    form_.FileNameEdit()->setText(QString::fromStdString(kDefaultSet + ".sdf"));
    QTest::mouseClick(form_.ImportButton(), Qt::LeftButton);
    EXPECT_FALSE(form_.ImportButton()->isEnabled());
    EXPECT_FALSE(form_.CloseButton()->isEnabled());
    EXPECT_TRUE(form_.CancelButton()->isEnabled());
    EXPECT_FALSE(form_.close());  // the close box while the records run
    wait_for_end();
    const std::vector<LogLine> lines = log_lines(*form_.Log());
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_TRUE(
        lines.back().text.endsWith(" - Import cancelled by user. Database has not been changed."));
    EXPECT_EQ(lines.back().colour, QColor(Qt::red));
    EXPECT_TRUE(lines.back().bold);
    EXPECT_FALSE(form_.AcceptButton()->isEnabled());
    EXPECT_FALSE(form_.DiscardButton()->isEnabled());
    EXPECT_TRUE(form_.ImportButton()->isEnabled());
    EXPECT_EQ(file_text(database_path()), before);
    EXPECT_TRUE(form_.close());
}

// A long import through the window logs, line by line, what the library reports for each record,
// and stores the rows that the library's own import stores: the same run of records on two
// copies of the database, one through the library's calls, one through the window.
TEST_F(ImportWindow, ALongImportLogsAndStoresWhatTheLibraryReports) {
    const std::string chosen = many_records_set(1500);
    const std::string by_library = folder_ / "by_library.database";
    const std::string by_window = folder_ / "by_window.database";
    std::filesystem::copy_file(database_path(), by_library);
    std::filesystem::copy_file(database_path(), by_window);
    client::CoreLibrary& core = client::core();

    core.CoreSetDbFilename(by_library);
    core.CoreBeginImport(folder_ / "many.sdf", folder_ / "many.altnames.tsv", "");
    QStringList reported;
    for (bool more = true; more;) {
        char data_type = 0;
        char action = 0;
        const QString message =
            QString::fromStdString(core.CoreImportRecord(more, data_type, action));
        if (!message.isEmpty()) {
            reported.append(DataTypeWord(data_type) + " " + ActionWord(action) + ": " + message);
        }
        if (message.contains(" is a duplicate of '")) {
            reported.append("  Alternative name entry suggested.");
        }
    }
    core.CoreEndImport(true);

    core.CoreSetDbFilename(by_window);
    import(chosen);
    QTest::mouseClick(form_.AcceptButton(), Qt::LeftButton);
    core.CoreSetDbFilename(database_path());

    QStringList logged = log_texts(*form_.Log());
    ASSERT_EQ(logged.size(), reported.size() + 3);
    EXPECT_EQ(logged.takeFirst(), "Import starting.");
    EXPECT_EQ(logged.takeLast(), "Database changes accepted.");
    // The refused records counted as the library reported them.
    EXPECT_EQ(logged.takeLast(), QString("Import completed. %1 records were refused (shown in red "
                                         "above). The above database changes must be accepted or "
                                         "discarded.")
                                     .arg(reported.filter(" ERROR: ").size()));
    for (qsizetype i = 0; i < logged.size(); ++i) {
        ASSERT_EQ(logged[i], reported[i]) << "line " << i + 1;
    }
    EXPECT_EQ(reported.filter(" ERROR: ").size(), 1 + (1500 + 96) / 97);
    for (const LogLine& line : log_lines(*form_.Log())) {
        if (line.text.contains(" ERROR: ")) {
            EXPECT_EQ(line.colour, QColor(Qt::red)) << line.text.toStdString();
        }
    }
    for (const char* table : {"modifications", "alt_mod_names", "uniprot_terminal_names"}) {
        const std::string select = std::string("select * from ") + table + " order by id;";
        EXPECT_EQ(query(by_window, select), query(by_library, select)) << table;
    }
    EXPECT_EQ(query(by_window,
                    "select count(*) from alt_mod_names where alternative_name like "
                    "'Many-%';"),
              std::vector<test::Row>{{std::to_string(1500 - (1500 + 96) / 97)}});
}

// Cancel clicked while a long import runs (the window answers between the records) ends the
// import there: the lines of the records done, the cancellation, the file as it was.
TEST_F(ImportWindow, CancelClickedWhileALongImportRunsEndsItThere) {
    const std::string before = file_text(database_path());
    form_.FileNameEdit()->setText(QString::fromStdString(many_records_set(3000)));
    QTest::mouseClick(form_.ImportButton(), Qt::LeftButton);
    wait_for_lines(40);
    QTest::mouseClick(form_.CancelButton(), Qt::LeftButton);
    wait_for_end();
    const QStringList texts = log_texts(*form_.Log());
    EXPECT_LT(texts.size(), 3000);
    EXPECT_EQ(texts.back(), "Import cancelled by user. Database has not been changed.");
    EXPECT_FALSE(form_.AcceptButton()->isEnabled());
    EXPECT_EQ(file_text(database_path()), before);
    // Left where it was, the log shows its end.
    const QScrollBar* bar = form_.Log()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(form_.close());
}

// The user scrolls the log back to its start while the records still come: it stays there,
// and when the user scrolls to its end again it follows the new lines once more.
TEST_F(ImportWindow, TheLogStaysWhereTheUserScrollsItWhileRecordsArrive) {
    form_.FileNameEdit()->setText(QString::fromStdString(many_records_set(3000)));
    QTest::mouseClick(form_.ImportButton(), Qt::LeftButton);
    QScrollBar* bar = form_.Log()->verticalScrollBar();
    wait_for_lines(40);
    ASSERT_GT(bar->maximum(), 0);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    wait_for_lines(form_.Log()->document()->blockCount() + 40);
    EXPECT_EQ(bar->value(), 0);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    wait_for_lines(form_.Log()->document()->blockCount() + 40);
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QTest::mouseClick(form_.CancelButton(), Qt::LeftButton);
    wait_for_end();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(log_texts(*form_.Log()).back().startsWith("Import cancelled by user."));
}

TEST_F(ImportWindow, FailurePartWayRollsBackAndAcceptStaysOff) {
    const std::string before = file_text(database_path());
    const std::string other = folder_ / "other.database";
    std::filesystem::copy_file(database_path(), other);
    int records = 0;
    // The core library loses its connection in the middle of the import.
    QObject::connect(&form_.Driver(), &TImportDriver::RecordLogged, [&] {
        if (++records == 3) {
            client::core().CoreSetDbFilename(other);
        }
    });
    import(kDefaultSet + ".sdf");
    client::core().CoreSetDbFilename(database_path());
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_TRUE(dialogs_.messages[0].text.contains("The database was closed while importing"))
        << dialogs_.messages[0].text.toStdString();
    EXPECT_FALSE(form_.AcceptButton()->isEnabled());
    const LogLine last = log_lines(*form_.Log()).back();
    EXPECT_EQ(last.colour, QColor(Qt::red));
    EXPECT_EQ(file_text(database_path()), before);
}

// The disk fills up part way: SQLite's page limit makes it refuse to grow the file with the
// reason of a full disk. The import ends at that record with that reason (not with "No import is
// in progress"), and the file is as it was.
TEST_F(ImportWindow, AFullDiskEndsTheImportWithItsReasonAndChangesNothing) {
    const std::string before = file_text(database_path());
    std::string grown;
    for (const std::string& record : sd_records(file_text(kDefaultSet + ".sdf"))) {
        grown += with_item(record, "comments", std::string(30000, 'c'));
    }
    write_file(folder_ / "grown.sdf", grown);
    const std::string pages = core_pragma("page_count");
    const std::string no_limit = core_pragma("max_page_count");
    core_pragma("max_page_count = " + std::to_string(std::stoul(pages) + 16));
    import(folder_ / "grown.sdf");
    core_pragma("max_page_count = " + no_limit);

    ASSERT_EQ(dialogs_.messages.size(), 1u);
    const std::string told = dialogs_.messages[0].text.toStdString();
    EXPECT_NE(told.find(": database or disk is full - the import ended there; nothing of it was "
                        "committed."),
              std::string::npos)
        << told;
    const LogLine last = log_lines(*form_.Log()).back();
    EXPECT_TRUE(last.text.endsWith(" - Import failed. Database has not been changed."))
        << last.text.toStdString();
    EXPECT_EQ(last.colour, QColor(Qt::red));
    EXPECT_FALSE(form_.AcceptButton()->isEnabled());
    EXPECT_EQ(file_text(database_path()), before);
    EXPECT_EQ(query(database_path(), "pragma integrity_check;"), (std::vector<test::Row>{{"ok"}}));
}

// An Accept whose commit fails (here another program reads the database for longer than the
// wait for its lock) says why and that nothing was saved, and asks for no decision any more.
TEST_F(ImportWindow, AFailedAcceptSaysNothingWasSavedAndAsksNoMore) {
    const std::string before = file_text(database_path());
    import(changed_set());
    ASSERT_TRUE(form_.AcceptButton()->isEnabled());

    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(database_path().c_str(), &reader), SQLITE_OK);
    sqlite3_stmt* reading = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "select id from modifications;", -1, &reading, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);  // holds its lock while the statement runs
    QTest::mouseClick(form_.AcceptButton(), Qt::LeftButton);
    sqlite3_finalize(reading);
    sqlite3_close(reader);

    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_TRUE(dialogs_.messages[0].text.contains("database is locked"))
        << dialogs_.messages[0].text.toStdString();
    EXPECT_FALSE(form_.AcceptButton()->isEnabled());
    EXPECT_FALSE(form_.DiscardButton()->isEnabled());
    EXPECT_FALSE(form_.Driver().IsOpen());
    const LogLine last = log_lines(*form_.Log()).back();
    EXPECT_TRUE(last.text.endsWith(
        " - Database changes could not be saved. Database has not been changed."))
        << last.text.toStdString();
    EXPECT_EQ(last.colour, QColor(Qt::red));
    EXPECT_EQ(file_text(database_path()), before);
}

// The database on a small disk that is full when Accept commits: nothing is saved, the file is
// as it was (read by a connection of the test's own), and the window asks no more: Accept and
// Discard are off, a second click of Accept does nothing and the window closes without asking.
TEST_F(ImportWindow, AnAcceptOnAFullDiskSavesNothingAndAsksNoMore) {
    quorvane::test::SmallFileSystem disk;
    const std::string why = disk.Mount(4096);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string database = disk.Path("mod.database");
    std::filesystem::copy_file(database_path(), database);
    struct UseDatabase {
        explicit UseDatabase(const std::string& file) { client::core().CoreSetDbFilename(file); }
        ~UseDatabase() { client::core().CoreSetDbFilename(database_path()); }
    } use(database);
    const std::string before = file_text(database);
    import(changed_set());
    ASSERT_TRUE(form_.AcceptButton()->isEnabled());
    // Beside the database's folder, which the core library watches.
    std::filesystem::create_directory(disk.Path("space"));
    disk.Fill("space/filler");

    QTest::mouseClick(form_.AcceptButton(), Qt::LeftButton);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_TRUE(dialogs_.messages[0].text.contains("database or disk is full"))
        << dialogs_.messages[0].text.toStdString();
    const LogLine last = log_lines(*form_.Log()).back();
    EXPECT_TRUE(last.text.endsWith(
        " - Database changes could not be saved. Database has not been changed."))
        << last.text.toStdString();
    EXPECT_EQ(last.colour, QColor(Qt::red));
    EXPECT_FALSE(form_.AcceptButton()->isEnabled());
    EXPECT_FALSE(form_.DiscardButton()->isEnabled());
    EXPECT_FALSE(form_.Driver().IsOpen());
    QTest::mouseClick(form_.AcceptButton(), Qt::LeftButton);
    EXPECT_TRUE(form_.close());
    EXPECT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(log_lines(*form_.Log()).back().text, last.text);

    EXPECT_TRUE(file_text(database) == before);
    EXPECT_EQ(query(database, "select count(*) from modifications where comments = 'changed';"),
              (std::vector<test::Row>{{"0"}}));
    EXPECT_EQ(query(database, "pragma integrity_check;"), (std::vector<test::Row>{{"ok"}}));
}

TEST_F(ImportWindow, MainWindowShowsWhatAnAcceptedImportChanged) {
    const std::vector<std::string> records = sd_records(file_text(kDefaultSet + ".sdf"));
    const std::string id = item(records[5], "id");
    write_file(folder_ / "one.sdf", with_item(records[5], "comments", "Seen in the grid"));
    QSettings(QString::fromStdString(user_.settings_path()), QSettings::IniFormat)
        .setValue("Backup/UserReminded", true);
    TSqLiteDataModuleV5 data;
    TMainForm main(data, dialogs_, "/nonexistent");
    main.show();
    ASSERT_TRUE(main.Start({database_path()}));
    // The user imports and accepts in the modal window that the menu opens.
    QTimer::singleShot(0, [&] {
        TImportForm& form = *main.ImportExport().ImportForm();
        form.FileNameEdit()->setText(QString::fromStdString(folder_ / "one.sdf"));
        QTest::mouseClick(form.ImportButton(), Qt::LeftButton);
        while (form.Driver().IsRunning()) {
            QCoreApplication::processEvents();
        }
        QTest::mouseClick(form.AcceptButton(), Qt::LeftButton);
        QTest::mouseClick(form.CloseButton(), Qt::LeftButton);
    });
    main.ImportExport().ShowImport();
    EXPECT_FALSE(main.ImportExport().ImportForm()->isVisible());
    const TRecordTable& shown = data.FindDataSet("ModDataSet");
    EXPECT_EQ(shown.Text(shown.FindRow("ID", QString::fromStdString(id)), "COMMENTS"),
              "Seen in the grid");
    EXPECT_TRUE(dialogs_.messages.empty());
}

// RDKit writes an item with an empty value as its label, an empty value line and the empty
// line that ends it. Both terminal modifications of such a file are created, with their empty
// names and comments stored empty.
TEST_F(ImportWindow, AnSdFileAsRDKitWritesItImportsEveryRecord) {
    std::filesystem::copy_file("../shared/testdata/sd/rdkit_empty_items.sdf",
                               folder_ / "rdkit.sdf");
    import(folder_ / "rdkit.sdf");
    EXPECT_EQ(log_texts(*form_.Log()).join('\n').toStdString(),
              "Import starting.\n"
              "N-terminal created:  'Tfa' modification record created.\n"
              "C-terminal created:  'NHMe' modification record created.\n"
              "Import completed. The above database changes must be accepted or discarded.");
    QTest::mouseClick(form_.AcceptButton(), Qt::LeftButton);
    // Empty names are stored as none, as the shipped set's are.
    const test::Value none;
    const std::string select =
        "select primary_name, terminal_endpoint, uniprot_name, gpmaw_name, comments "
        "from modifications where primary_name in ('Tfa', 'NHMe') order by primary_name";
    EXPECT_EQ(query(database_path(), select),
              (std::vector<test::Row>{{"NHMe", "C", none, none, ""},
                                      {"Tfa", "N", none, none, "trifluoroacetyl"}}));
}

TEST_F(ImportWindow, MissingFileIsRefusedBeforeAnythingRuns) {
    const std::string gone = folder_ / "gone.sdf";
    EXPECT_TRUE(test::client_error_of([&] {
                    form_.Driver().Start({gone, "", ""});
                }).ends_with("Modifications SD file '" + gone + "' does not exist."));
    EXPECT_FALSE(form_.Driver().IsOpen());
    EXPECT_TRUE(form_.close());
}

TEST(ImportLog, SuggestionsReadBothNamesOfADuplicateMessage) {
    const auto plain = AltNameSuggestion(
        "Record 4, line 9: The S-residue structure 'New one' is a duplicate of 'Old'. ", "");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->section('\t', 1), "New one\tOld\t\t\t\t");
    const auto dform = AltNameSuggestion(
        "Record 1, line 1: The K-residue structure 'dK' is a duplicate of the D-form of 'K1'. "
        "Registration of D-form structures is not recommended.",
        "d");
    ASSERT_TRUE(dform);
    EXPECT_EQ(dform->section('\t', 1), "dK\tK1\t\td\t\t");
    EXPECT_FALSE(AltNameSuggestion("Record 1, line 1: no names here", ""));
}

TEST(ImportLog, WordsForKindsAndActions) {
    EXPECT_EQ(DataTypeWord('A'), "Alt. name");
    EXPECT_EQ(DataTypeWord('C'), "C-terminal");
    EXPECT_EQ(DataTypeWord('N'), "N-terminal");
    EXPECT_EQ(DataTypeWord('R'), "Residue");
    EXPECT_EQ(DataTypeWord('U'), "UniProt terminal");
    EXPECT_EQ(DataTypeWord('X'), "<Unknown data type>");
    EXPECT_EQ(ActionWord('E'), "ERROR");
    EXPECT_EQ(ActionWord('I'), "created");
    EXPECT_EQ(ActionWord('S'), "skipped");
    EXPECT_EQ(ActionWord('U'), "updated");
    EXPECT_EQ(ActionWord('?'), "<unknown action done>");
    EXPECT_EQ(LogTimeStamp(QDateTime(QDate(2024, 2, 6), QTime(7, 5, 9))), "2024-02-06 07:05:09 - ");
}

}  // namespace
}  // namespace quorvane::admin
