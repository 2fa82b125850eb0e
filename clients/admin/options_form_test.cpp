/*
 * Drives a shown TOptionsForm the way a user would, with QTest mouse clicks and key presses on
 * controls found by their object names, then checks both the controls and what ends up in the
 * settings file. Each test gets a TestUser, whose paths hold the settings file, the program folder
 * and any desktop files the test writes. Each test also gets a ScriptedDialogs that answers file
 * and folder choosers from queued answers and records each message. Answers must be queued before
 * the click that opens a chooser. The last test uses the real Qt dialogs and closes the modal box
 * with a timer.
 */
#include "clients/admin/options_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "clients/admin/admin_settings.h"
#include "clients/admin/admin_test_support.h"
#include "clients/admin/editor_command.h"

namespace quorvane::admin {
namespace {

using rendering::test::ScriptedDialogs;
using test::file_text;
using test::TestUser;
using test::write_file;

// Makes an executable shell script, creating its folders first; mode 0755 is what lets the form's
// executable check accept it.
void make_program(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    write_file(path, "#!/bin/sh\n");
    chmod(path.c_str(), 0755);
}

// Reads what is on disk, independently of the form's controls.
OptionsSettings stored_options() {
    return ReadOptionsSettings(*OpenSettings());
}

class OptionsDialog : public ::testing::Test {
  protected:
    // The widget application must exist before any widget is made.
    OptionsDialog() { test::ensure_widget_application(); }

    // The dialog as the program makes it, shown.
    std::unique_ptr<TOptionsForm> show_form(rendering::TUserDialogs& dialogs) {
        // The program folder is user_/bin, which is where the bridge test places its program.
        auto form = std::make_unique<TOptionsForm>(dialogs, QString::fromStdString(user_ / "bin"));
        form->show();
        // Waits until the window is exposed so that the synthetic clicks reach it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get(), test::kPatienceMs));
        return form;
    }
    template <class W>
    static W* control(TOptionsForm& form, const char* name) {
        // Looks controls up by object name, so renaming a control in the form breaks these tests;
        // a missing control fails the test and yields null.
        W* found = form.findChild<W*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void click(TOptionsForm& form, const char* button) {
        QTest::mouseClick(control<QAbstractButton>(form, button), Qt::LeftButton);
    }
    static void type_into(QWidget* widget, const QString& text) {
        // Ctrl+A followed by Delete clears the widget first, so the typed text replaces the old
        // value instead of being appended to it.
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(widget, Qt::Key_Delete);
        QTest::keyClicks(widget, text);
    }
    std::vector<QString> message_texts() const {
        std::vector<QString> texts;
        for (const auto& message : dialogs_.messages) {
            texts.push_back(message.text);
        }
        return texts;
    }

    TestUser user_;
    rendering::test::ScriptedDialogs dialogs_;
};

TEST_F(OptionsDialog, StoresWhatTheUserTypesOnOk) {
    auto form = show_form(dialogs_);
    EXPECT_EQ(form->windowTitle(), "Options");
    auto* map = control<QCheckBox>(*form, "DoMapCheckBox");
    auto* atoms = control<QLineEdit>(*form, "SpecialAtomListEdit");
    auto* backup = control<QCheckBox>(*form, "BackupEnabledCheckbox");
    auto* interval = control<QSpinBox>(*form, "BackupIntervalSpinEdit");
    // The defaults, with the backup controls off while backup is.
    EXPECT_TRUE(map->isChecked());
    EXPECT_EQ(atoms->text(), "Lu Lr Tm");
    EXPECT_FALSE(backup->isChecked());
    EXPECT_EQ(interval->value(), 7);
    EXPECT_FALSE(interval->isEnabled());

    type_into(control<QLineEdit>(*form, "EditorExeEdit"), "/opt/moled --edit");
    type_into(atoms, "Lu Tm");
    // The box starts checked, so this click turns mapping off and disables the list field.
    click(*form, "DoMapCheckBox");
    EXPECT_FALSE(atoms->isEnabled());
    // Switches to the backup tab so that its controls are visible to the clicks.
    control<QTabWidget>(*form, "PageControl")->setCurrentIndex(1);
    click(*form, "BackupEnabledCheckbox");
    EXPECT_TRUE(interval->isEnabled());
    type_into(interval, "400");  // beyond the range: the box keeps its last valid value
    EXPECT_LE(interval->value(), 365);
    type_into(interval, "30");
    std::filesystem::create_directories(user_ / "backups");
    // Queued before the click, because the chooser takes the next answer when it opens.
    dialogs_.folder_answers.push_back(QString::fromStdString(user_ / "backups"));
    click(*form, "BrowseBackupFolderButton");
    EXPECT_EQ(dialogs_.dialog_titles, std::vector<QString>{"Backup to directory..."});
    EXPECT_EQ(control<QLineEdit>(*form, "BackupDestDirEdit")->text().toStdString(),
              user_ / "backups/");

    click(*form, "OkButton");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // No message means the save went through without a warning or an error.
    EXPECT_TRUE(dialogs_.messages.empty());
    const OptionsSettings stored = stored_options();
    EXPECT_EQ(stored.editor_command, "/opt/moled --edit");
    EXPECT_FALSE(stored.use_special_atoms);
    EXPECT_EQ(stored.special_atom_list, "Lu Tm");
    EXPECT_TRUE(stored.backup_enabled);
    EXPECT_EQ(stored.backup_interval_days, 30);
    EXPECT_EQ(stored.backup_destination, user_ / "backups/");
    // What the editors read.
    EXPECT_EQ(form->EditorCommand(), "/opt/moled --edit");
    EXPECT_FALSE(form->MapSpecialAtoms());
}

TEST_F(OptionsDialog, CancelPutsTheStoredValuesBack) {
    {
        const auto settings = OpenSettings();
        // Positional values in OptionsSettings order: editor, mapping on, list, backup off, 9
        // days, destination.
        WriteOptionsSettings(*settings, {"/usr/bin/stored", true, "Lr", false, 9, "/srv/b"});
        SaveSettings(*settings);
    }
    // Snapshot of the file, used later to show that Cancel writes nothing.
    const std::string before = file_text(user_.settings_path());
    auto form = show_form(dialogs_);
    auto* editor = control<QLineEdit>(*form, "EditorExeEdit");
    EXPECT_EQ(editor->text(), "/usr/bin/stored");
    // A folder without its trailing slash gets one.
    EXPECT_EQ(control<QLineEdit>(*form, "BackupDestDirEdit")->text(), "/srv/b/");
    type_into(editor, "/usr/bin/other");
    // Changes the list only in the form; Cancel must bring back the stored Lr.
    click(*form, "RestoreDefaultListButton");
    EXPECT_EQ(form->SpecialAtomList(), "Lu Lr Tm");
    click(*form, "CancelButton");
    EXPECT_EQ(form->result(), QDialog::Rejected);
    // Cancel reloaded the file, so both the field and the getter show the stored command again.
    EXPECT_EQ(editor->text(), "/usr/bin/stored");
    EXPECT_EQ(form->EditorCommand(), "/usr/bin/stored");
    EXPECT_EQ(form->SpecialAtomList(), "Lr");
    EXPECT_EQ(file_text(user_.settings_path()), before);
}

TEST_F(OptionsDialog, BackupNeedsAnExistingFolder) {
    auto form = show_form(dialogs_);
    auto* pages = control<QTabWidget>(*form, "PageControl");
    click(*form, "BackupEnabledCheckbox");
    // With backup on and no destination, OK keeps the dialog open and creates no settings file.
    click(*form, "OkButton");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(pages->currentWidget()->objectName(), "BackupOptionsPage");
    EXPECT_FALSE(std::filesystem::exists(user_.settings_path()));

    // Moves to the other tab to show that a failed check switches back to the backup page.
    pages->setCurrentIndex(0);
    std::filesystem::create_directories(user_ / "gone");
    dialogs_.folder_answers.push_back(QString::fromStdString(user_ / "gone"));
    click(*form, "BrowseBackupFolderButton");
    // Removing the folder after choosing it leaves the field non-empty but no longer a directory,
    // which gives the second message.
    std::filesystem::remove(user_ / "gone");
    click(*form, "OkButton");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(pages->currentWidget()->objectName(), "BackupOptionsPage");
    EXPECT_EQ(message_texts(),
              (std::vector<QString>{"You must select a backup destination directory.",
                                    "You must select a valid backup destination directory."}));
    EXPECT_EQ(dialogs_.messages[0].icon, rendering::TUserDialogs::Icon::kError);

    // Recreating the folder makes the same field valid, so OK now closes the dialog and stores the
    // folder with its slash.
    std::filesystem::create_directories(user_ / "gone");
    click(*form, "OkButton");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(stored_options().backup_destination, user_ / "gone/");
}

TEST_F(OptionsDialog, TakesTheDesktopsMolfileEditor) {
    auto form = show_form(dialogs_);
    auto* editor = control<QLineEdit>(*form, "EditorExeEdit");
    type_into(editor, "/usr/bin/before");
    // No program for molfiles: the box keeps its text.
    click(*form, "UseMolEditorButton");
    EXPECT_EQ(editor->text(), "/usr/bin/before");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].title, "No .MOL editor registered");
    EXPECT_EQ(dialogs_.messages[0].text,
              "There is no application associated with .MOL files on your system.");
    EXPECT_EQ(dialogs_.messages[0].icon, rendering::TUserDialogs::Icon::kError);

    const std::string program = user_ / "programs/moled";
    make_program(program);
    // Associates molfiles with a desktop entry whose Exec line carries a quoted argument and a %f
    // placeholder.
    write_file(user_ / ".config/mimeapps.list",
               "[Default Applications]\nchemical/x-mdl-molfile=moled.desktop\n");
    write_file(user_ / ".local/share/applications/moled.desktop",
               "[Desktop Entry]\nType=Application\nName=Mol editor\nExec=" + program +
                   " --edit \"new window\" %f\n");
    click(*form, "UseMolEditorButton");
    // The quoted argument stays one word, and the %f placeholder does not appear in the command.
    EXPECT_EQ(CommandLineWords(editor->text().toStdString()),
              (std::vector<std::string>{program, "--edit", "new window"}));
    // Still only one message, because the successful lookup shows none.
    EXPECT_EQ(dialogs_.messages.size(), 1u);
}

TEST_F(OptionsDialog, TakesTheBridgeBesideTheProgram) {
    auto form = show_form(dialogs_);
    auto* editor = control<QLineEdit>(*form, "EditorExeEdit");
    click(*form, "UseIsisDrawHelperButton");
    // Without the bridge the field stays empty and only the error appears.
    EXPECT_EQ(editor->text(), "");
    EXPECT_EQ(message_texts(),
              std::vector<QString>{"The ISIS/Draw helper cannot be found. It should be located "
                                   "in the same directory as VantrelAdmin. Your Vantrel "
                                   "installation may be corrupt."});
    make_program(user_ / "bin/structure_editor_bridge");
    click(*form, "UseIsisDrawHelperButton");
    EXPECT_EQ(editor->text().toStdString(), user_ / "bin/structure_editor_bridge");

    // A path with a space, to check that the browsed program is kept as a single word.
    dialogs_.file_answers.push_back(QString::fromStdString(user_ / "my editor"));
    click(*form, "BrowseEditorButton");
    EXPECT_EQ(dialogs_.dialog_titles.back(), "Locate structure editor...");
    EXPECT_EQ(CommandLineWords(editor->text().toStdString()),
              std::vector<std::string>{user_ / "my editor"});
}

// A settings file that can be read but not replaced, and a name that holds no settings file.
TEST_F(OptionsDialog, ClosesWithOkWhenTheSettingsCannotBeSaved) {
    // Each case turns the settings path into something that cannot be saved and gives the title of
    // the one message expected.
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* title;
    } cases[] = {
        {"a file with another name, which a new file would not replace",
         [](const std::string& path) {
             // This case expects the save itself to fail and to be reported under the save-error
             // title.
             write_file(path, "[Backup]\nIntervalDays=9\n");
             std::filesystem::create_hard_link(path, path + ".other");
         },
         "Error saving settings"},
        {"a folder", [](const std::string& path) { std::filesystem::create_directories(path); },
         "Options not kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path path = user_.settings_path();
        // Clears whatever the previous case left at the path.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path.parent_path());
        c.make(path);
        // A fresh recorder for each case keeps the message counts separate.
        ScriptedDialogs dialogs;
        auto form = show_form(dialogs);
        type_into(control<QLineEdit>(*form, "EditorExeEdit"), "/opt/moled");
        click(*form, "OkButton");
        // In both cases OK closes the dialog and the typed command stays in effect.
        EXPECT_EQ(form->result(), QDialog::Accepted);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].title.toStdString(), c.title);
        EXPECT_EQ(form->EditorCommand(), "/opt/moled");
    }
}

TEST_F(OptionsDialog, ShowsARealMessageBox) {
    rendering::TQtUserDialogs dialogs;
    auto form = show_form(dialogs);
    click(*form, "BackupEnabledCheckbox");
    QString shown;
    QString title;
    // The message box is modal and blocks the click below, so a timer checks every 20 ms for the
    // active modal box, records its text and title and presses Ok.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            title = box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start(20);
    click(*form, "OkButton");
    answer.stop();
    EXPECT_EQ(shown, "You must select a backup destination directory.");
    EXPECT_EQ(title, "VantrelAdmin");
    // Closing the message leaves the dialog open, because the backup check failed.
    EXPECT_TRUE(form->isVisible());
}

}  // namespace
}  // namespace quorvane::admin
