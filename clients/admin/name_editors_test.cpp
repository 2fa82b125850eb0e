/*
 * Drives both editors as a user would, through QTest clicks, keystrokes and arrow keys, against a
 * TSqLiteDataModuleV5 opened on the test database and a ScriptedDialogs that collects messages in
 * its messages list. Each test checks the dialog state, the messages, and the rows in the database
 * file read back with direct queries, so a refusal shows both as a message and as an unchanged
 * file. The fixture opens the file and its data sets in its constructor. The helpers find widgets
 * by object name, so the editors' names for buttons and check boxes must stay as they are.
 */
#include "clients/admin/name_editors.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "clients/admin/admin_test_support.h"
#include "clients/admin/sqlite_data_module_v5.h"

namespace quorvane::admin {
namespace {

using test::database_path;
using test::query;

class NameEditors : public ::testing::Test {
  protected:
    // A widget application must exist before any form is built, and the database file is opened
    // before the data sets that read it.
    NameEditors() {
        test::ensure_widget_application();
        test::core_home();
        data_.OpenDatabaseFile(database_path());
        data_.OpenDataSets();
    }

    static void click(QWidget& form, const char* name) {
        auto* button = form.findChild<QAbstractButton*>(name);
        // An ASSERT in a helper ends only the helper, not the test that called it.
        ASSERT_NE(button, nullptr) << name;
        // A check box takes clicks on its box and caption, at its left.
        const QPoint where = qobject_cast<QCheckBox*>(button) != nullptr
                                 ? QPoint(8, button->height() / 2)
                                 : button->rect().center();
        QTest::mouseClick(button, Qt::LeftButton, {}, where);
    }
    static void type(QLineEdit* edit, const QString& text) {
        // Selecting all and pressing Delete clears the edit by key. Each typed character then
        // emits textEdited as real typing does, which the residue modification edit relies on.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // Moves through the list with the keys, as a user does.
    static void choose(QComboBox* chooser, const QString& item) {
        chooser->setFocus();
        const int target = chooser->findText(item);
        ASSERT_GE(target, 0) << item.toStdString();
        // With no item selected, a first Down selects item 0, and the steps are counted from
        // there; going from "N" to "C" in the end point box is one Down. Key presses emit
        // activated, which setCurrentIndex would not, so the editors' connections run.
        if (chooser->currentIndex() < 0) {
            QTest::keyClick(chooser, Qt::Key_Down);
        }
        const int steps = target - chooser->currentIndex();
        for (int i = 0; i < std::abs(steps); ++i) {
            QTest::keyClick(chooser, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
        }
        ASSERT_EQ(chooser->currentText(), item);
    }

    static std::string id_of(const std::string& name) {
        // Takes the first row's first cell; at throws when no modification has that name.
        return *query(database_path(), "select id from modifications where primary_name = ?",
                      {name})
                    .at(0)
                    .at(0);
    }
    void make_current(const char* table_name, const char* field, const QString& value) {
        TRecordTable& table = data_.FindDataSet(table_name);
        // FindRow gives a negative row when nothing matches, and the current row is what
        // LoadFromDataSet reads.
        const int row = table.FindRow(field, value);
        ASSERT_GE(row, 0) << value.toStdString();
        table.SetCurrentRow(row);
    }

    test::TestUser user_;
    TSqLiteDataModuleV5 data_;
    rendering::test::ScriptedDialogs dialogs_;
};

// The column order is the order of every expected row compared with this query.
const char kAltNameColumns[] =
    "select alternative_name, modification_id, transform, comments, is_local_edit, is_enabled "
    "from alt_mod_names where alternative_name = ?";

TEST_F(NameEditors, AnAlternativeNameIsAddedToItsModificationAndEdited) {
    const std::string lys_me = id_of("Lys(Me)");
    TEditAltNameForm form(data_, dialogs_);
    form.PrepareNew(lys_me, "Lys(Me)");
    form.show();
    EXPECT_EQ(form.windowTitle(), "New alternative name for \"Lys(Me)\".");
    // A new record can be saved before any change, and both flags start checked.
    EXPECT_TRUE(form.OkButton()->isEnabled());
    EXPECT_TRUE(form.LocalEditFlag()->isChecked());
    EXPECT_TRUE(form.EnabledFlag()->isChecked());
    EXPECT_EQ(form.focusWidget(), form.NameEdit());

    // A refused name keeps the dialog and writes nothing.
    type(form.NameEdit(), "._inline_Kme");
    click(form, "OkButton");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_NE(dialogs_.messages[0].text.indexOf("Modification names starting with '._inline_' "
                                                "are not allowed to be registered."),
              -1);
    EXPECT_TRUE(form.isVisible());
    // An empty result means no row with that name was written.
    EXPECT_TRUE(query(database_path(), kAltNameColumns, {"._inline_Kme"}).empty());

    type(form.NameEdit(), "ProbeKme");
    click(form, "DFormCheckBox");
    click(form, "OkButton");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(query(database_path(), kAltNameColumns, {"ProbeKme"}),
              (std::vector<test::Row>{{"ProbeKme", lys_me, "d", std::nullopt, "Y", "Y"}}));

    // Opened again: nothing changed, nothing to save.
    data_.SelectModification(
        data_.FindDataSet("ModDataSet").FindRow("ID", QString::fromStdString(lys_me)));
    make_current("AltNameDataSet", "ALTERNATIVE_NAME", "ProbeKme");
    form.LoadFromDataSet(data_.FindDataSet("AltNameDataSet"), "Lys(Me)");
    form.show();
    EXPECT_EQ(form.windowTitle(), "Edit alternative name for \"Lys(Me)\".");
    EXPECT_TRUE(form.DFormCheckBox()->isChecked());
    EXPECT_FALSE(form.OkButton()->isEnabled());
    click(form, "LocalEditFlag");
    EXPECT_FALSE(form.LocalEditFlag()->isChecked());  // the user's own choice stays
    // A later change of a field checks the local edit flag again.
    click(form, "DFormCheckBox");
    EXPECT_TRUE(form.LocalEditFlag()->isChecked());
    QTest::keyClicks(form.CommentsMemo(), "methylated lysine");
    click(form, "OkButton");
    // Unchecking the D-form stores NULL, which the data set reads back as an empty text.
    EXPECT_EQ(query(database_path(), kAltNameColumns, {"ProbeKme"}),
              (std::vector<test::Row>{
                  {"ProbeKme", lys_me, std::nullopt, "methylated lysine", "Y", "Y"}}));
    EXPECT_EQ(data_.FindDataSet("AltNameDataSet").CurrentText("TRANSFORM"), "");

    // Comments read back and saved again stay as they were: no line break is added per save.
    form.LoadFromDataSet(data_.FindDataSet("AltNameDataSet"), "Lys(Me)");
    form.show();
    // The D-form click only makes a change to save; the comments are saved as loaded.
    click(form, "DFormCheckBox");
    click(form, "OkButton");
    EXPECT_EQ(query(database_path(), kAltNameColumns, {"ProbeKme"}).at(0).at(3),
              "methylated lysine");
}

// An alternative name that is another enabled modification's name would lead texts to either;
// it is refused naming that modification, a disabled one is taken, and enabling it is refused.
TEST_F(NameEditors, AnAlternativeNameOfAnotherModificationIsRefused) {
    const std::string lys_me = id_of("Lys(Me)");
    // The formula is read from the file, so the expected message does not depend on its value.
    const std::string lys_ac_formula =
        *query(database_path(), "select fmla from modifications where primary_name = 'Lys(Ac)'")
             .at(0)
             .at(0);
    const QString message = QString::fromStdString(
        "The name 'KAC' already names the Lys residue modification 'Lys(Ac)' (" + lys_ac_formula +
        "; its alternative name). Protein texts could not tell the two apart: choose another "
        "name, or disable that modification first.");
    TEditAltNameForm form(data_, dialogs_);
    form.PrepareNew(lys_me, "Lys(Me)");
    form.show();
    type(form.NameEdit(), "KAC");
    click(form, "OkButton");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, message);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(query(database_path(), kAltNameColumns, {"KAC"}).empty());

    // Unchecking Enabled makes the same name acceptable, and the row is stored with is_enabled
    // "N".
    click(form, "EnabledFlag");
    click(form, "OkButton");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(query(database_path(), kAltNameColumns, {"KAC"}),
              (std::vector<test::Row>{{"KAC", lys_me, std::nullopt, std::nullopt, "Y", "N"}}));

    data_.SelectModification(
        data_.FindDataSet("ModDataSet").FindRow("ID", QString::fromStdString(lys_me)));
    make_current("AltNameDataSet", "ALTERNATIVE_NAME", "KAC");
    form.LoadFromDataSet(data_.FindDataSet("AltNameDataSet"), "Lys(Me)");
    form.show();
    click(form, "EnabledFlag");
    // Cleared so that the size check counts only the refusal of the re-enabled name.
    dialogs_.messages.clear();
    click(form, "OkButton");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, message);
    EXPECT_EQ(query(database_path(),
                    "select is_enabled from alt_mod_names where "
                    "alternative_name = 'KAC'"),
              (std::vector<test::Row>{{"N"}}));
}

TEST_F(NameEditors, CancellingEitherEditorLeavesTheFileAsItWas) {
    // The whole file's text is compared, so any write by either editor would show.
    const std::string before = test::file_text(database_path());
    TEditAltNameForm alt_name(data_, dialogs_);
    alt_name.PrepareNew(id_of("Lys(Me)"), "Lys(Me)");
    alt_name.show();
    type(alt_name.NameEdit(), "NeverStored");
    click(alt_name, "CancelButton");
    EXPECT_EQ(alt_name.result(), QDialog::Rejected);

    TEditUniTermForm uni_term(data_, dialogs_);
    make_current("UniTermDataSet", "NAME", "N-acetylvaline");
    uni_term.LoadFromDataSet(data_.FindDataSet("UniTermDataSet"));
    uni_term.show();
    type(uni_term.NameEdit(), "NeverStored");
    click(uni_term, "CancelButton");
    EXPECT_EQ(uni_term.result(), QDialog::Rejected);
    EXPECT_TRUE(test::file_text(database_path()) == before);
    EXPECT_TRUE(dialogs_.messages.empty());
}

// The left join matches only a non-empty residue_mod_id, so an empty id gives NULL for the residue
// modification's name while the id column still shows "".
const char kUniTermColumns[] =
    "select t.name, m.primary_name, m.terminal_endpoint, t.residue_code, r.primary_name, "
    "t.residue_mod_id, t.residue_transform, t.comments, t.is_local_edit, t.is_enabled "
    "from uniprot_terminal_names t join modifications m on m.id = t.terminal_mod_id "
    "left join modifications r on r.id = t.residue_mod_id and r.id <> '' where t.name = ?";

TEST_F(NameEditors, AUniProtTerminalNameIsCheckedStoredAndEdited) {
    TEditUniTermForm form(data_, dialogs_);
    form.PrepareNew();
    form.show();
    EXPECT_EQ(form.windowTitle(), "New Uniprot terminal name");
    EXPECT_EQ(form.TerminalEndPointComboBox()->currentText(), "N");
    EXPECT_EQ(form.ResidueCodeChooser()->currentIndex(), -1);
    EXPECT_EQ(form.ResidueCodeChooser()->count(), 21);
    EXPECT_EQ(form.ResidueCodeChooser()->findText("X / Xaa"), -1);

    // The data module's checks, one after the other, as a user fills the form in.
    const auto refused = [&](const QString& message) {
        dialogs_.messages.clear();
        click(form, "OkButton");
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        EXPECT_EQ(dialogs_.messages[0].text, message);
        EXPECT_TRUE(form.isVisible());
    };
    // The checks come in this order: a blank name first, then the terminal modification, then the
    // residue.
    refused("UniProt terminal names cannot be blank.");
    type(form.NameEdit(), "N-probe-acetylasparagine");
    type(form.TerminalModNameEdit(), "NoSuchTerminal");
    refused("Invalid N-terminal name \"NoSuchTerminal\".");
    type(form.TerminalModNameEdit(), "Ac");
    refused(
        "Either a residue modification name or a one-letter residue code must be "
        "specified.");
    type(form.ResidueModNameEdit(), "NoSuchResidueMod");
    refused("Invalid residue modification name \"NoSuchResidueMod\".");

    // A residue code and a residue modification exclude each other.
    choose(form.ResidueCodeChooser(), "N / Asn");
    // Choosing a code emptied the modification name; typing a modification name below deselects
    // the code.
    EXPECT_EQ(form.ResidueModNameEdit()->text(), "");
    type(form.ResidueModNameEdit(), "Lys(Me)");
    EXPECT_EQ(form.ResidueCodeChooser()->currentIndex(), -1);
    choose(form.ResidueCodeChooser(), "N / Asn");
    EXPECT_EQ(form.ResidueModNameEdit()->text(), "");
    // Accepted with the code N alone: terminal Ac at the N end and no residue modification.
    click(form, "OkButton");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // A residue code without a residue modification stores an empty id, not NULL.
    EXPECT_EQ(query(database_path(), kUniTermColumns, {"N-probe-acetylasparagine"}),
              (std::vector<test::Row>{{"N-probe-acetylasparagine", "Ac", "N", "N", std::nullopt, "",
                                       "", std::nullopt, "Y", "Y"}}));

    // Edited: the residue modification in place of the code, in D-form, at the other end.
    make_current("UniTermDataSet", "NAME", "N-probe-acetylasparagine");
    form.LoadFromDataSet(data_.FindDataSet("UniTermDataSet"));
    form.show();
    EXPECT_EQ(form.windowTitle(), "Edit Uniprot terminal name");
    EXPECT_EQ(form.ResidueCodeChooser()->currentText(), "N / Asn");
    // Loaded unchanged, the form has nothing to save.
    EXPECT_FALSE(form.OkButton()->isEnabled());
    // A change of the end point alone can be saved, and is checked like the other fields.
    choose(form.TerminalEndPointComboBox(), "C");
    EXPECT_TRUE(form.OkButton()->isEnabled());
    // The refusal comes from the changed end point alone, since Ac was taken at the N end.
    refused("Invalid C-terminal name \"Ac\".");
    type(form.TerminalModNameEdit(), "NH2");
    // Typing the modification name deselects the code, so the stored residue code below is empty.
    type(form.ResidueModNameEdit(), "Lys(Me)");
    click(form, "DFormCheckBox");
    click(form, "OkButton");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(query(database_path(), kUniTermColumns, {"N-probe-acetylasparagine"}),
              (std::vector<test::Row>{{"N-probe-acetylasparagine", "NH2", "C", "", "Lys(Me)",
                                       id_of("Lys(Me)"), "d", std::nullopt, "Y", "Y"}}));
    // After the save, the data set's current row holds the new terminal modification.
    EXPECT_EQ(data_.FindDataSet("UniTermDataSet").CurrentText("TERMINAL_MOD_NAME"), "NH2");
}

// A UniProt terminal name alike another in use would make UniProt texts mean either: "[For]-V..."
// written as UniProt would read back as "[Ac]-V...". New, renamed or enabled, it is refused
// naming the other record, and the file is left as it was.
TEST_F(NameEditors, AUniProtTerminalNameOfAnotherRecordIsRefused) {
    const std::string acetyl_formula =
        *query(database_path(), "select fmla from modifications where primary_name = 'Ac'")
             .at(0)
             .at(0);
    // The message repeats the name as typed, case included.
    const auto refusal = [&](const std::string& name) {
        return QString::fromStdString(
            "The name '" + name + "' already names the N-terminal modification 'Ac' (" +
            acetyl_formula +
            "; its UniProt terminal name with Val). Protein texts could not tell the two apart: "
            "choose another name, or disable that UniProt terminal name first.");
    };
    TEditUniTermForm form(data_, dialogs_);
    // A refusal must leave the dialog open and the file byte for byte as it was.
    const auto refused = [&](const QString& message) {
        const std::string before = test::file_text(database_path());
        dialogs_.messages.clear();
        click(form, "OkButton");
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        EXPECT_EQ(dialogs_.messages[0].text, message);
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(test::file_text(database_path()) == before);
    };
    // Matches names without regard to case, ordered by terminal modification so that the expected
    // rows come in a fixed order.
    const char* const named =
        "select m.primary_name, t.residue_code, t.is_enabled from uniprot_terminal_names t "
        "join modifications m on m.id = t.terminal_mod_id where upper(t.name) = upper(?) "
        "order by m.primary_name";

    // File > New > UniProt terminal naming.
    form.PrepareNew();
    form.show();
    type(form.NameEdit(), "N-acetylvaline");
    type(form.TerminalModNameEdit(), "For");
    choose(form.ResidueCodeChooser(), "V / Val");
    // For with V under the name that the stored Ac with V already holds is refused.
    refused(refusal("N-acetylvaline"));
    EXPECT_EQ(query(database_path(), named, {"N-acetylvaline"}),
              (std::vector<test::Row>{{"Ac", "V", "Y"}}));

    // Disabled, it names nothing and is stored; enabled again, it is refused.
    click(form, "EnabledFlag");
    click(form, "OkButton");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(query(database_path(), named, {"N-acetylvaline"}),
              (std::vector<test::Row>{{"Ac", "V", "Y"}, {"For", "V", "N"}}));
    // The current row of UniTermDataSet is now the record just stored, as its terminal
    // modification For shows.
    form.LoadFromDataSet(data_.FindDataSet("UniTermDataSet"));
    form.show();
    EXPECT_EQ(form.TerminalModNameEdit()->text(), "For");
    click(form, "EnabledFlag");
    refused(refusal("N-acetylvaline"));

    // Another stored name renamed to it, in another case.
    make_current("UniTermDataSet", "NAME", "N-formylglycine");
    form.LoadFromDataSet(data_.FindDataSet("UniTermDataSet"));
    form.show();
    // Renaming another record to the name in another case is refused as well, and that record
    // keeps its name.
    type(form.NameEdit(), "n-ACETYLVALINE");
    refused(refusal("n-ACETYLVALINE"));
    EXPECT_EQ(query(database_path(), named, {"N-formylglycine"}),
              (std::vector<test::Row>{{"For", "G", "Y"}}));
}

// UniProt texts read one UniProt terminal name for a terminal modification with its residue,
// and "D-" with a residue's name as that residue's D form before any UniProt terminal name. A
// second name for the amide on Phe, or "D-alanine", would be stored and never read: each is
// refused, naming what holds that reading, and the file is left as it was. The D form of Phe
// with the amide has no name yet, and takes one.
TEST_F(NameEditors, AUniProtTerminalNameThatWouldNeverBeReadIsRefused) {
    const std::string amide_formula =
        *query(database_path(), "select fmla from modifications where primary_name = 'NH2'")
             .at(0)
             .at(0);
    TEditUniTermForm form(data_, dialogs_);
    const auto refused = [&](const std::string& message) {
        const std::string before = test::file_text(database_path());
        dialogs_.messages.clear();
        click(form, "OkButton");
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        EXPECT_EQ(dialogs_.messages[0].text.toStdString(), message);
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(test::file_text(database_path()) == before);
    };
    form.PrepareNew();
    form.show();
    type(form.NameEdit(), "Phe amide");
    type(form.TerminalModNameEdit(), "NH2");
    choose(form.TerminalEndPointComboBox(), "C");
    choose(form.ResidueCodeChooser(), "F / Phe");
    // The stored name for NH2 with Phe makes a second name for that pairing unreadable.
    refused(
        "The name 'Phe amide' would never be read: the UniProt terminal name 'Phenylalanine "
        "amide' already names the C-terminal modification 'NH2' (" +
        amide_formula +
        ") with Phe, and UniProt texts read and write one name for a terminal modification "
        "with its residue. Use that name, or disable it first.");

    // A name made of "D-" and the residue's name is read as the residue's D form.
    type(form.NameEdit(), "D-alanine");
    choose(form.ResidueCodeChooser(), "A / Ala");
    refused(
        "The name 'D-alanine' would never be read as a UniProt terminal name: UniProt texts "
        "read it as the D form of alanine (Ala) first. Choose another name.");

    type(form.NameEdit(), "D-phenylalanine amide");
    choose(form.ResidueCodeChooser(), "F / Phe");
    // With the D-form checked, the pairing differs from the stored Phe amide and the name is
    // taken; its transform is stored as "d" beside the stored "".
    click(form, "DFormCheckBox");
    click(form, "OkButton");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(query(database_path(),
                    "select t.name, t.residue_code, t.residue_transform from "
                    "uniprot_terminal_names t join modifications m on m.id = t.terminal_mod_id "
                    "where m.primary_name = 'NH2' and t.residue_code = 'F' order by t.name"),
              (std::vector<test::Row>{{"D-phenylalanine amide", "F", "d"},
                                      {"Phenylalanine amide", "F", ""}}));
}

TEST_F(NameEditors, EachEditorAnswersARealMessageBox) {
    // Real Qt dialogs here; answers collects the texts and titles of the message boxes they show.
    rendering::TQtUserDialogs dialogs;
    test::MessageBoxAnswers answers;
    TEditUniTermForm uni_term(data_, dialogs);
    uni_term.PrepareNew();
    uni_term.show();
    // The blank terminal name form is refused first, then the alternative name, so the texts come
    // in that order.
    click(uni_term, "OkButton");
    TEditAltNameForm alt_name(data_, dialogs);
    alt_name.PrepareNew(id_of("Lys(Me)"), "Lys(Me)");
    alt_name.show();
    type(alt_name.NameEdit(), "._inline_x");
    click(alt_name, "OkButton");
    ASSERT_EQ(answers.texts.size(), 2u);
    EXPECT_EQ(answers.titles[0], "VantrelAdmin");
    EXPECT_EQ(answers.texts[0], "UniProt terminal names cannot be blank.");
    EXPECT_NE(answers.texts[1].indexOf("._inline_"), -1);
    // Each refusal through a real message box still leaves its dialog open.
    EXPECT_TRUE(uni_term.isVisible());
    EXPECT_TRUE(alt_name.isVisible());
}

}  // namespace
}  // namespace quorvane::admin
