#include "clients/admin/modification_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineF>
#include <QPlainTextEdit>
#include <QPointF>
#include <QPushButton>
#include <QRadioButton>
#include <QRectF>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "clients/admin/admin_test_support.h"
#include "clients/admin/options_form.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "clients/admin/structure_editor_link.h"
#include "clients/admin/structure_frame.h"
#include "clients/rendering/render_info/molecule_render_info_reader.h"
#include "clients/rendering/stub_clashes_test_support.h"
#include "clients/shared/core_library.h"
#include "core/api/vantrel_desktop.h"

namespace quorvane::admin {
namespace {

using rendering::test::stub_clashes;
using test::database_path;
using test::query;

const char kColumns[] =
    "select primary_name, residue_code, terminal_endpoint, fmla, fmla_delta, structure_key, "
    "structure_key_unique_extra, uniprot_name, uniprot_name_dform, gpmaw_name, comments, "
    "is_local_edit, is_enabled, mw from modifications ";

class ModificationEditor : public ::testing::Test {
  protected:
    ModificationEditor() {
        test::ensure_widget_application();
        test::core_home();
        data_.OpenDatabaseFile(database_path());
        data_.OpenDataSets();
        options_ = std::make_unique<TOptionsForm>(dialogs_, "/nonexistent");
    }

    std::unique_ptr<TEditModForm> shown_new(rendering::TUserDialogs& dialogs) {
        auto form = std::make_unique<TEditModForm>(data_, dialogs, *options_);
        form->PrepareNew();
        form->show();
        return form;
    }

    std::unique_ptr<TEditModForm> shown_stored(const QString& name) {
        TRecordTable& table = data_.FindDataSet("ModDataSet");
        table.SetCurrentRow(table.FindRow("PRIMARY_NAME", name));
        auto form = std::make_unique<TEditModForm>(data_, dialogs_, *options_);
        form->LoadFromDataSet(table);
        form->show();
        return form;
    }

    template <class T>
    static T* child(QWidget& form, const char* name) {
        T* found = form.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void click(QWidget& form, const char* name) {
        QTest::mouseClick(child<QAbstractButton>(form, name), Qt::LeftButton);
    }
    static void type(QWidget& form, const char* name, const QString& text) {
        auto* edit = child<QLineEdit>(form, name);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    static void choose(QWidget& form, const char* name, const QString& item) {
        auto* chooser = child<QComboBox>(form, name);
        chooser->setFocus();
        const int target = chooser->findText(item);
        ASSERT_GE(target, 0) << item.toStdString();
        // Keys as a user moves through the list; each one is a choice of the user.
        const int steps = target - chooser->currentIndex();
        for (int i = 0; i < std::abs(steps); ++i) {
            QTest::keyClick(chooser, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
        }
        ASSERT_EQ(chooser->currentText(), item);
    }
    static void paste(QWidget& form, const std::string& molfile) {
        QApplication::clipboard()->setText(QString::fromStdString(molfile));
        click(form, "PasteButton");
    }

    static std::string structure_of(const std::string& name) {
        return query(database_path(), "select structure from modifications where primary_name = ?",
                     {name})
            .at(0)
            .at(0)
            .value_or("");
    }
    static std::vector<test::Row> stored(const std::string& name) {
        return query(database_path(), std::string(kColumns) + "where primary_name = ?", {name});
    }
    static int count() {
        return std::stoi(
            query(database_path(), "select count(*) from modifications").at(0).at(0).value());
    }

    test::TestUser user_;
    TSqLiteDataModuleV5 data_;
    rendering::test::ScriptedDialogs dialogs_;
    // The user's options as stored: no structure editor, attachment points mapped.
    std::unique_ptr<TOptionsForm> options_;
};

const QString kStandardAdvice =
    "\n\nRegistering duplicates of standard residues or terminals is strongly discouraged. If "
    "you however still wish to force registration of this duplicate structure, enter a value "
    "(e.g. a reason) in the \"Unique key\" field to make the entry unique.";
const QString kDuplicateAdvice =
    "\n\nTo force registration of this duplicate structure anyway, enter a value (e.g. a "
    "reason) in the \"Unique key\" field to make the entry unique.";

TEST_F(ModificationEditor, ANewResidueModificationIsCheckedForDuplicatesAndStored) {
    auto form = shown_new(dialogs_);
    EXPECT_EQ(form->windowTitle(), "New modification");
    // A new modification starts as an alanine residue modification with alanine's structure.
    EXPECT_EQ(form->Molfile(), data_.GetResidueStructure('A'));
    EXPECT_FALSE(form->StructureIsChosen());
    EXPECT_FALSE(form->StructureFrame()->RenderInfo().empty());
    auto* unique_key = child<QLineEdit>(*form, "UniqueKeyEdit");
    EXPECT_EQ(unique_key->text(), "-");
    EXPECT_FALSE(unique_key->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(*form, "LocalEditFlag")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(*form, "EnabledFlag")->isChecked());
    EXPECT_TRUE(child<QLineEdit>(*form, "UniprotNameEdit")->isVisible());
    const int before = count();

    // Alanine itself is a standard residue.
    type(*form, "NameEdit", "ProbeLysZ");
    click(*form, "OkButton");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].title, "Duplicate structure");
    EXPECT_EQ(dialogs_.messages[0].icon, rendering::TUserDialogs::Icon::kWarning);
    EXPECT_EQ(dialogs_.messages[0].text,
              "Your structure is identical to a standard \"Ala\" residue." + kStandardAdvice);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(unique_key->isEnabled());
    EXPECT_EQ(form->focusWidget(), unique_key);
    EXPECT_EQ(unique_key->selectedText(), "-");
    EXPECT_EQ(count(), before);

    // Until the user supplies a structure, the residue's own follows the chooser.
    choose(*form, "ResidueCodeChooser", "K / Lys");
    EXPECT_EQ(form->Molfile(), data_.GetResidueStructure('K'));
    const std::string lys_z = structure_of("Lys(Z)");
    paste(*form, lys_z);
    EXPECT_TRUE(form->StructureIsChosen());
    click(*form, "NTermRadioButton");  // a pasted structure stays
    // It fits no terminal modification, and the click says so at once.
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(dialogs_.messages[1].text.toStdString(),
              "The structure's attachment points (1, 2) fit no terminal modification. A terminal "
              "modification has one R-group atom, R1, where the chain end joins it.");
    dialogs_.messages.pop_back();
    EXPECT_FALSE(child<QLineEdit>(*form, "UniprotNameEdit")->isVisible());
    EXPECT_FALSE(child<QComboBox>(*form, "ResidueCodeChooser")->isEnabled());
    click(*form, "ResidueModRadioButton");
    EXPECT_EQ(child<QComboBox>(*form, "ResidueCodeChooser")->currentText(), "K / Lys");

    // The same structure as a stored modification.
    unique_key->setText("-");
    click(*form, "OkButton");
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(dialogs_.messages[1].text,
              "The \"Lys(Z)\" modification in the database is identical to this structure." +
                  kDuplicateAdvice);
    EXPECT_EQ(count(), before);

    // A reason in the unique key lets it pass.
    QTest::keyClicks(unique_key, "probe reason");
    type(*form, "GpmawNameEdit", "ProbeG");
    QTest::keyClicks(child<QPlainTextEdit>(*form, "CommentsMemo"), "line one");
    click(*form, "OkButton");
    EXPECT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);

    const auto rows = stored("ProbeLysZ");
    const auto original = stored("Lys(Z)");
    ASSERT_EQ(rows.size(), 1u);
    const test::Row& row = rows[0];
    EXPECT_EQ(row[1], "K");
    EXPECT_EQ(row[2], " ");
    EXPECT_EQ(row[3], original[0][3]);  // the formula the core library computed, C14 H18 N2 O3
    EXPECT_EQ(row[3], "C14 H18 N2 O3");
    EXPECT_EQ(row[4], original[0][4]);
    EXPECT_EQ(row[5], original[0][5]);
    EXPECT_EQ(row[6], "probe reason");
    EXPECT_EQ(row[7], std::nullopt);  // empty names are NULL
    EXPECT_EQ(row[8], std::nullopt);
    EXPECT_EQ(row[9], "ProbeG");
    EXPECT_EQ(row[10], "line one");
    EXPECT_EQ(row[11], "Y");
    EXPECT_EQ(row[12], "Y");
    EXPECT_NEAR(std::stod(*row[13]), 262.304, 0.01);  // Lys(Z) residue, C14H18N2O3
    EXPECT_EQ(count(), before + 1);
    // The table shows the stored row as the current one.
    const TRecordTable& table = data_.FindDataSet("ModDataSet");
    EXPECT_EQ(table.CurrentText("PRIMARY_NAME"), "ProbeLysZ");
    EXPECT_EQ(table.CurrentText("STRUCTURE_KEY_UNIQUE_EXTRA"), "probe reason");
}

TEST_F(ModificationEditor, ANewTerminalModificationStartsFromItsTemplate) {
    auto form = shown_new(dialogs_);
    click(*form, "NTermRadioButton");
    EXPECT_EQ(form->Molfile(), kNTerminalTemplate);
    EXPECT_FALSE(form->StructureIsChosen());
    type(*form, "NameEdit", "ProbeOMe");
    click(*form, "OkButton");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text,
              "Your structure is identical to a standard N-terminal." + kStandardAdvice);
    click(*form, "CTermRadioButton");
    EXPECT_EQ(form->Molfile(), kCTerminalTemplate);
    click(*form, "OkButton");
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(dialogs_.messages[1].text,
              "Your structure is identical to a standard C-terminal." + kStandardAdvice);

    paste(*form, structure_of("OMe"));
    click(*form, "OkButton");
    ASSERT_EQ(dialogs_.messages.size(), 3u);
    EXPECT_EQ(dialogs_.messages[2].text,
              "The \"OMe\" modification in the database is identical to this structure." +
                  kDuplicateAdvice);
    type(*form, "UniqueKeyEdit", "second methyl ester");
    click(*form, "OkButton");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    const auto rows = stored("ProbeOMe");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], " ");
    EXPECT_EQ(rows[0][2], "C");
    EXPECT_EQ(rows[0][3], stored("OMe")[0][3]);
    EXPECT_EQ(rows[0][6], "second methyl ester");
    EXPECT_EQ(rows[0][10], std::nullopt);  // no comments: NULL
}

// The mirror image of a molfile: every wedge becomes a hash and the other way round.
std::string mirrored(const std::string& molfile) {
    QStringList lines = QString::fromStdString(molfile).split('\n');
    const int atoms = lines.at(3).left(3).trimmed().toInt();
    const int bonds = lines.at(3).mid(3, 3).trimmed().toInt();
    for (int i = 4 + atoms; i < 4 + atoms + bonds; ++i) {
        const QString stereo = lines[i].mid(9, 3).trimmed();
        if (stereo == "1" || stereo == "6") {
            lines[i].replace(9, 3, stereo == "1" ? "  6" : "  1");
        }
    }
    return lines.join('\n').toStdString();
}

TEST_F(ModificationEditor, TheDFormOfAStandardResidueAndOfAStoredModificationIsRefused) {
    auto form = shown_new(dialogs_);
    const std::string alanine = data_.GetResidueStructure('A');
    ASSERT_NE(mirrored(alanine), alanine) << "alanine is drawn with a wedge";
    type(*form, "NameEdit", "ProbeDAla");
    paste(*form, mirrored(alanine));
    click(*form, "OkButton");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(
        dialogs_.messages[0].text,
        "Your structure is identical to a standard \"Ala\" D-form residue." + kStandardAdvice);

    // A stored modification with a stereo centre of its own, mirrored.
    std::string chiral;
    std::string chiral_name;
    for (const auto& row :
         query(database_path(),
               "select primary_name, structure, residue_code from modifications "
               "where structure_key <> structure_key_dform and residue_code <> ' '")) {
        if (mirrored(*row[1]) != *row[1]) {
            chiral_name = *row[0];
            chiral = *row[1];
            choose(*form, "ResidueCodeChooser",
                   child<QComboBox>(*form, "ResidueCodeChooser")
                       ->itemText(child<QComboBox>(*form, "ResidueCodeChooser")
                                      ->findText(QString::fromStdString(*row[2]) + " / ",
                                                 Qt::MatchStartsWith)));
            break;
        }
    }
    ASSERT_FALSE(chiral.empty());
    paste(*form, mirrored(chiral));
    click(*form, "OkButton");
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(dialogs_.messages[1].text,
              QString::fromStdString("The D-form of the \"" + chiral_name +
                                     "\" modification in the database is identical to this "
                                     "structure.\nYou should not register D-form structures "
                                     "directly, since any L-form residue can be transformed "
                                     "into its D-form via the \"{d}\" operator.") +
                  kDuplicateAdvice);
    EXPECT_TRUE(stored("ProbeDAla").empty());
}

TEST_F(ModificationEditor, RefusedValuesKeepTheDialogOpenAndTheFileUnchanged) {
    const std::string before = test::file_text(database_path());
    auto form = shown_new(dialogs_);
    paste(*form, structure_of("Lys(Z)"));
    QTest::mouseDClick(child<QLabel>(*form, "UniqueKeyLabel"), Qt::LeftButton);
    type(*form, "UniqueKeyEdit", "refused");
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"._inline_Probe",
         "Modification names starting with '._inline_' are not allowed to be registered."},
        {"", nullptr},  // the core library's own rule for names
        // The core library's refusal, without the class of its error.
        {"Probe Blank", "Invalid character ' ' in modification name 'Probe Blank'."},
    };
    for (const auto& refused : cases) {
        dialogs_.messages.clear();
        type(*form, "NameEdit", refused.name);
        click(*form, "OkButton");
        ASSERT_EQ(dialogs_.messages.size(), 1u) << refused.name;
        EXPECT_EQ(dialogs_.messages[0].icon, rendering::TUserDialogs::Icon::kError);
        if (refused.message != nullptr) {
            EXPECT_EQ(dialogs_.messages[0].text.toStdString(), refused.message);
        }
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(child<QLineEdit>(*form, "NameEdit")->text(), refused.name);
    }
    // "Residue" with no residue chosen is refused by the residue code's check.
    dialogs_.messages.clear();
    type(*form, "NameEdit", "ProbeNoResidue");
    child<QComboBox>(*form, "ResidueCodeChooser")->setCurrentIndex(-1);
    click(*form, "OkButton");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text,
              "Internal bug: Residue code must be exactly 1 character (\"\").");
    EXPECT_TRUE(test::file_text(database_path()) == before);
}

// Two enabled modifications that a text could name alike would make the library compute
// whichever it loaded last; OK refuses such a name, whether the user makes a new record, renames
// one or enables it, and names the other record.
TEST_F(ModificationEditor, ANameOfAnotherEnabledModificationIsRefused) {
    const auto refusal = [](const std::string& name, const std::string& other_kind,
                            const std::string& other, const std::string& role) {
        const std::string formula = *stored(other).at(0).at(3);
        return QString::fromStdString(
            "The name '" + name + "' already names the " + other_kind + " modification '" + other +
            "' (" + formula + "; its " + role +
            "). Protein texts could not tell the two apart: choose another name, or disable that "
            "modification first.");
    };
    const auto refused = [&](TEditModForm& form, const QString& message) {
        const int before = count();
        dialogs_.messages.clear();
        click(form, "OkButton");
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        EXPECT_EQ(dialogs_.messages[0].text, message);
        EXPECT_EQ(dialogs_.messages[0].icon, rendering::TUserDialogs::Icon::kError);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(count(), before);
    };

    // File > New > Modification: N-ethyl-alanine under the name of phosphoserine.
    auto form = shown_new(dialogs_);
    dialogs_.file_answers.push_back(
        QString::fromStdString(std::filesystem::absolute("testdata/n_ethyl_alanine.mol")));
    click(*form, "LoadButton");
    for (const char* name : {"Ser(PO3H2)", "ser(po3h2)"}) {
        type(*form, "NameEdit", name);
        refused(*form, refusal(name, "Ser residue", "Ser(PO3H2)", "primary name"));
    }
    type(*form, "NameEdit", "ProbeNEtAla");
    type(*form, "UniprotNameEdit", "PHOSPHOSERINE");
    refused(*form, refusal("PHOSPHOSERINE", "Ser residue", "Ser(PO3H2)", "UniProt name"));
    type(*form, "UniprotNameEdit", "");
    click(*form, "OkButton");
    ASSERT_EQ(form->result(), QDialog::Accepted);
    ASSERT_EQ(stored("ProbeNEtAla").size(), 1u);

    // Renamed to a name in use.
    form = shown_stored("ProbeNEtAla");
    type(*form, "NameEdit", "Lys(Z)");
    refused(*form, refusal("Lys(Z)", "Lys residue", "Lys(Z)", "primary name"));
    EXPECT_EQ(stored("ProbeNEtAla").size(), 1u);

    // Disabled, a record names nothing; enabling it again is refused.
    click(*form, "EnabledFlag");
    click(*form, "OkButton");
    ASSERT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(query(database_path(),
                    "select is_enabled from modifications where primary_name = 'Lys(Z)' and "
                    "residue_code = 'A'"),
              (std::vector<test::Row>{{"N"}}));
    TRecordTable& table = data_.FindDataSet("ModDataSet");
    table.SetCurrentRow(table.FindRow(
        "ID", QString::fromStdString(*query(database_path(),
                                            "select id from modifications where primary_name "
                                            "= 'Lys(Z)' and residue_code = 'A'")
                                          .at(0)
                                          .at(0))));
    form = std::make_unique<TEditModForm>(data_, dialogs_, *options_);
    form->LoadFromDataSet(table);
    form->show();
    click(*form, "EnabledFlag");
    refused(*form, refusal("Lys(Z)", "Lys residue", "Lys(Z)", "primary name"));
    // Back to its own name, so that later tests find one Lys(Z).
    type(*form, "NameEdit", "ProbeNEtAla");
    click(*form, "EnabledFlag");
    click(*form, "OkButton");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(stored("Lys(Z)").size(), 1u);
}

// A disabled terminal modification's UniProt terminal names are in no use; enabling it brings
// them into use, and is refused while another record's UniProt terminal name is alike.
TEST_F(ModificationEditor, EnablingAModificationWhoseUniprotTerminalNameIsTakenIsRefused) {
    auto form = shown_stored("Ac");
    click(*form, "EnabledFlag");
    click(*form, "OkButton");
    ASSERT_EQ(form->result(), QDialog::Accepted);
    UniTermValues formyl_valine;
    formyl_valine.name = "N-acetylvaline";
    formyl_valine.terminal_mod_name = "For";
    formyl_valine.residue_code = "V";
    data_.InsertUniTermName(formyl_valine);

    form = shown_stored("Ac");
    click(*form, "EnabledFlag");
    const std::string before = test::file_text(database_path());
    click(*form, "OkButton");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text,
              QString::fromStdString(
                  "The name 'N-acetylvaline' already names the N-terminal modification 'For' (" +
                  *stored("For").at(0).at(3) +
                  "; its UniProt terminal name with Val). Protein texts could not tell the two "
                  "apart: choose another name, or disable that UniProt terminal name first."));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(test::file_text(database_path()) == before);
    EXPECT_EQ(stored("Ac").at(0).at(12), "N");
}

// Every shipped record, opened as a user opens it: saved as it is, disabled and enabled again,
// the row read back by a connection of the test's own. Only the flags a user changes differ.
TEST_F(ModificationEditor, EveryShippedRecordSavesUnchangedAndIsDisabledAndEnabledAgain) {
    const std::string columns = "select * from modifications where id = ?";
    const auto ids = query(database_path(), "select id from modifications where id <> ''");
    ASSERT_EQ(ids.size(), 105u);
    TRecordTable& table = data_.FindDataSet("ModDataSet");
    TEditModForm form(data_, dialogs_, *options_);
    for (const test::Row& id_row : ids) {
        const std::string id = *id_row.at(0);
        const test::Row original = query(database_path(), columns, {id}).at(0);
        SCOPED_TRACE(*original.at(1));
        const auto saved_with = [&](const char* clicked, const char* again) {
            table.SetCurrentRow(table.FindRow("ID", QString::fromStdString(id)));
            form.LoadFromDataSet(table);
            form.show();
            EXPECT_FALSE(child<QPushButton>(form, "OkButton")->isEnabled());
            click(form, clicked);
            if (again != nullptr) {
                click(form, again);
            }
            click(form, "OkButton");
            EXPECT_EQ(form.result(), QDialog::Accepted);
            EXPECT_FALSE(form.isVisible());
            for (const auto& message : dialogs_.messages) {
                ADD_FAILURE() << message.text.toStdString();
            }
            dialogs_.messages.clear();
            return query(database_path(), columns, {id}).at(0);
        };
        // "Local edit" ticked and cleared again: a change to save that changes nothing.
        EXPECT_EQ(saved_with("LocalEditFlag", "LocalEditFlag"), original);
        test::Row expected = original;
        expected.at(16) = "Y";  // is_local_edit: the user changed the record
        expected.at(17) = "N";
        EXPECT_EQ(saved_with("EnabledFlag", nullptr), expected);
        expected.at(17) = "Y";
        EXPECT_EQ(saved_with("EnabledFlag", nullptr), expected);
    }
}

// UniProt names are prose: blanks pass, and what a UniProt text could not give back is refused
// as a UniProt name; the names of the record itself keep the modification name rule.
TEST_F(ModificationEditor, UniprotNamesAreCheckedAsUniprotNames) {
    auto form = shown_stored("Met(O)");
    EXPECT_EQ(child<QLineEdit>(*form, "UniprotNameEdit")->text(), "Methionine sulfoxide");
    const std::string before = test::file_text(database_path());
    const struct {
        const char* field;
        const char* text;
        const char* message;
    } cases[] = {
        {"UniprotNameEdit", "Methionine sulfoxide.", "UniProt names may not end with a period."},
        {"UniprotDFormNameEdit", "D-methionine sulfoxide; by oxidation",
         "Invalid character ';' in UniProt name 'D-methionine sulfoxide; by oxidation'."},
        {"GpmawNameEdit", "Met sulfoxide",
         "Invalid character ' ' in modification name 'Met sulfoxide'."},
        {"NameEdit", "Met sulfoxide",
         "Invalid character ' ' in modification name 'Met sulfoxide'."},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.text);
        auto* edit = child<QLineEdit>(*form, refused.field);
        const QString kept = edit->text();
        type(*form, refused.field, refused.text);
        dialogs_.messages.clear();
        click(*form, "OkButton");
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        // The box may put the error's class before the text.
        EXPECT_TRUE(dialogs_.messages[0].text.endsWith(refused.message))
            << dialogs_.messages[0].text.toStdString();
        EXPECT_TRUE(form->isVisible());
        edit->setText(kept);
    }
    EXPECT_TRUE(test::file_text(database_path()) == before);

    dialogs_.messages.clear();
    type(*form, "UniprotNameEdit", "L-methionine (S)-S-oxide");
    type(*form, "UniprotDFormNameEdit", "D-methionine sulfoxide");
    click(*form, "OkButton");
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(query(database_path(),
                    "select uniprot_name, uniprot_name_dform from modifications "
                    "where primary_name = 'Met(O)'"),
              (std::vector<test::Row>{{"L-methionine (S)-S-oxide", "D-methionine sulfoxide"}}));
}

TEST_F(ModificationEditor, EditingAStoredModificationTracksChangesAndClearsFields) {
    auto form = shown_stored("Trt");
    EXPECT_EQ(form->windowTitle(), "Edit modification");
    EXPECT_TRUE(form->StructureIsChosen());
    EXPECT_TRUE(child<QRadioButton>(*form, "NTermRadioButton")->isChecked());
    EXPECT_EQ(child<QComboBox>(*form, "ResidueCodeChooser")->currentIndex(), -1);
    EXPECT_EQ(form->Molfile(), structure_of("Trt"));
    auto* ok = child<QPushButton>(*form, "OkButton");
    auto* local_edit = child<QCheckBox>(*form, "LocalEditFlag");
    EXPECT_FALSE(ok->isEnabled());  // nothing changed yet
    EXPECT_FALSE(local_edit->isChecked());

    // The box itself is the user's choice; it is not ticked again behind the user's back.
    click(*form, "LocalEditFlag");
    click(*form, "LocalEditFlag");
    EXPECT_FALSE(local_edit->isChecked());
    EXPECT_TRUE(ok->isEnabled());
    type(*form, "GpmawNameEdit", "TrtProbe");
    EXPECT_TRUE(local_edit->isChecked());
    click(*form, "OkButton");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    auto row = stored("Trt").at(0);
    EXPECT_EQ(row[9], "TrtProbe");
    EXPECT_EQ(row[10], "triphenylmethyl");
    EXPECT_EQ(row[11], "Y");
    EXPECT_EQ(row[2], "N");

    // Emptied fields are stored as NULL; the unique key of an unchanged structure stays.
    form = shown_stored("Trt");
    type(*form, "GpmawNameEdit", "");
    child<QPlainTextEdit>(*form, "CommentsMemo")->clear();
    click(*form, "EnabledFlag");
    click(*form, "OkButton");
    row = stored("Trt").at(0);
    EXPECT_EQ(row[9], std::nullopt);
    EXPECT_EQ(row[10], std::nullopt);
    EXPECT_EQ(row[12], "N");
    EXPECT_EQ(row[6], "-");
}

TEST_F(ModificationEditor, CancelLeavesTheFileAsItWas) {
    const std::string before = test::file_text(database_path());
    auto form = shown_stored("Lys(Me)");
    type(*form, "NameEdit", "Renamed");
    paste(*form, structure_of("Lys(Z)"));
    click(*form, "CancelButton");
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_TRUE(test::file_text(database_path()) == before);
    EXPECT_EQ(stored("Lys(Me)").size(), 1u);
}

TEST_F(ModificationEditor, StructuresTravelThroughTheClipboardAndMolfiles) {
    test::TempFolder folder;
    auto form = shown_new(dialogs_);
    // Lines of a file end in LF here; the structure keeps CR LF, as typed molfiles do.
    const std::string lys_z = structure_of("Lys(Z)");
    QString unix_text = QString::fromStdString(lys_z);
    unix_text.remove('\r');
    test::write_file(folder / "Lys-benzyloxycarbonyl.mol", unix_text.toStdString());
    dialogs_.file_answers.push_back(QString::fromStdString(folder / "Lys-benzyloxycarbonyl.mol"));
    click(*form, "LoadButton");
    EXPECT_EQ(dialogs_.dialog_titles.back(), "Open molfile...");
    EXPECT_TRUE(form->StructureIsChosen());
    EXPECT_EQ(child<QLineEdit>(*form, "NameEdit")->text(), "Lys-benzyloxycarbonyl");
    EXPECT_EQ(data_.GetStructureKeys(form->Molfile()).key, data_.GetStructureKeys(lys_z).key);

    click(*form, "CopyButton");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), form->Molfile());
    dialogs_.file_answers.push_back(QString::fromStdString(folder / "saved"));
    click(*form, "SaveButton");
    EXPECT_EQ(dialogs_.dialog_titles.back(), "Save molfile...");
    EXPECT_EQ(test::file_text(folder / "saved.mol"), form->Molfile());

    // A text that is no molfile is refused and the structure stays.
    const std::string kept = form->Molfile();
    paste(*form, "no molfile");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].icon, rendering::TUserDialogs::Icon::kError);
    EXPECT_EQ(form->Molfile(), kept);
    EXPECT_FALSE(form->StructureFrame()->RenderInfo().empty());

    // The unique key opens with a double-click on its label.
    form->PrepareNew();
    auto* unique_key = child<QLineEdit>(*form, "UniqueKeyEdit");
    EXPECT_FALSE(unique_key->isEnabled());
    QTest::mouseDClick(child<QLabel>(*form, "UniqueKeyLabel"), Qt::LeftButton);
    EXPECT_TRUE(unique_key->isEnabled());
}

// The atoms of a V2000 molfile and its attachment points, as positions.
struct MolfilePoints {
    std::vector<QPointF> atoms;
    std::vector<QPointF> attachment_points;
};

MolfilePoints points_of(const std::string& molfile) {
    MolfilePoints points;
    const QStringList lines = QString::fromStdString(molfile).remove('\r').split('\n');
    const int atoms = lines.at(3).left(3).trimmed().toInt();
    for (int i = 4; i < 4 + atoms; ++i) {
        points.atoms.emplace_back(lines[i].left(10).toDouble(), lines[i].mid(10, 10).toDouble());
    }
    for (const QString& line : lines) {
        if (line.startsWith("M  APO")) {
            const QStringList fields = line.mid(9).split(' ', Qt::SkipEmptyParts);
            points.attachment_points.resize(2);
            for (int k = 0; k + 1 < fields.size(); k += 2) {
                points.attachment_points.at(fields[k + 1].toInt() - 1) =
                    points.atoms.at(fields[k].toInt() - 1);
            }
        }
    }
    return points;
}

// The x of each residue circle a molecule drawing shows, by three-letter code.
std::map<std::string, int> residue_circles(const std::string& render_info) {
    struct Circles : rendering::MoleculeRecordSink {
        std::map<std::string, int> x;
        void bond(const rendering::BondRecord&, bool) override {}
        void atom(const rendering::AtomRecord& atom, bool) override {
            if (atom.residue >= 0) {
                x[std::string(atom.symbol)] = atom.x;
            }
        }
        void bracket(const rendering::BracketRecord&) override {}
        void label(const rendering::LabelRecord&) override {}
    } circles;
    rendering::MoleculeRenderInfoReader(render_info).read_records(circles);
    return circles.x;
}

// RDKit draws N-methyl-alanine with its amino side right of its acid side. Taken into a record
// as drawn, every peptide using it was drawn folded, its neighbours on top of each other.
TEST_F(ModificationEditor, AStructureDrawnElsewhereIsStoredTheWayPeptidesAreDrawn) {
    const std::string file = std::filesystem::absolute("testdata/n_methyl_alanine_rdkit.mol");
    const MolfilePoints drawn = points_of(test::file_text(file));
    ASSERT_EQ(drawn.attachment_points.size(), 2u);
    ASSERT_GT(drawn.attachment_points[0].x(), drawn.attachment_points[1].x());

    auto form = shown_new(dialogs_);
    dialogs_.file_answers.push_back(QString::fromStdString(file));
    click(*form, "LoadButton");
    type(*form, "NameEdit", "NMeAla");
    click(*form, "OkButton");
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.at(0).text.toStdString();
    EXPECT_EQ(form->result(), QDialog::Accepted);

    const std::string stored = structure_of("NMeAla");
    const MolfilePoints oriented = points_of(stored);
    ASSERT_EQ(oriented.attachment_points.size(), 2u);
    const QPointF amino = oriented.attachment_points[0];
    const QPointF acid = oriented.attachment_points[1];
    EXPECT_LT(amino.x(), acid.x());
    EXPECT_NEAR(amino.y(), acid.y(), 0.1);
    double mean_y = 0;
    for (const QPointF& atom : oriented.atoms) {
        mean_y += atom.y() / static_cast<double>(oriented.atoms.size());
    }
    EXPECT_GE(mean_y, amino.y()) << "the side chain hangs upwards from the backbone";
    // Turned, perhaps mirrored with its wedge inverted: the same molecule, L and not D.
    const StructureKeys file_keys = data_.GetStructureKeys(test::file_text(file));
    EXPECT_EQ(data_.GetStructureKeys(stored).key, file_keys.key);
    EXPECT_NE(file_keys.key, file_keys.dform_key);

    // The grid's picture of it draws no bond along an attachment point's stub: RDKit put the
    // carbonyl oxygen where the chain goes on.
    EXPECT_EQ(stub_clashes(data_.GetRenderInfo(stored)), std::vector<std::string>{});

    // Gly, then the modified residue, then Phe, left to right.
    const auto circles = residue_circles(
        client::core().CoreUnaryProteinFunc("H-G[NMeAla]F-OH name=probe", 1015, ""));
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_GT(circles.at("Phe") - circles.at("Gly"), 150);
}

// A record keeps the coordinates it came with (a file set's import stores structures as given,
// and databases from elsewhere hold them): N-methyl-alanine as RDKit draws it, turned through the
// four quarter turns and mirrored (tools/make_layout_fixtures.py). Opened in the editor,
// and in the grid's picture, it is drawn as a peptide places it, its stubs clear of its bonds,
// and kept as it is stored; peptides using it run left to right.
TEST_F(ModificationEditor, AStoredRecordIsDrawnByItsGeometryWhateverItsTurn) {
    auto form = shown_new(dialogs_);
    dialogs_.file_answers.push_back(
        QString::fromStdString(std::filesystem::absolute("testdata/n_methyl_alanine_rdkit.mol")));
    click(*form, "LoadButton");
    type(*form, "NameEdit", "Turned");
    click(*form, "OkButton");
    ASSERT_EQ(form->result(), QDialog::Accepted);
    std::string name = "Turned";
    for (const char* turn :
         {"0", "0_mirrored", "90", "90_mirrored", "180", "180_mirrored", "270", "270_mirrored"}) {
        SCOPED_TRACE(turn);
        const std::string kept =
            test::file_text(std::string("testdata/n_methyl_alanine_turned_") + turn + ".mol");
        // Renamed too, so that the core library reads the record afresh.
        const std::string renamed = std::string("Turned") + turn;
        test::change_behind(
            database_path(),
            "update modifications set structure = ?, primary_name = ? where primary_name = ?",
            {kept, renamed, name});
        name = renamed;
        data_.OpenDataSets();
        ASSERT_EQ(structure_of(name), kept);

        form = shown_stored(QString::fromStdString(name));
        EXPECT_EQ(form->Molfile(), kept);
        EXPECT_EQ(stub_clashes(form->StructureFrame()->RenderInfo()), std::vector<std::string>{});
        EXPECT_EQ(stub_clashes(data_.GetStoredRenderInfo(kept)), std::vector<std::string>{});

        const auto circles = residue_circles(
            client::core().CoreUnaryProteinFunc("H-G[" + name + "]F-OH name=probe", 1015, ""));
        ASSERT_EQ(circles.size(), 2u);
        EXPECT_GT(circles.at("Phe") - circles.at("Gly"), 150);
    }
}

// RDKit, like most drawing programs, writes a monomer with R-group atoms where the chain joins
// it: R1 on the amino side, R2 on the carbonyl side. Loaded, it is shown with the attachment
// points the stored form uses, and OK stores it; R-group atoms that fit no modification are
// refused at Load, saying which form is needed, instead of failing deep inside at OK.
TEST_F(ModificationEditor, AMonomerWithRGroupAtomsIsTakenWithItsAttachmentPoints) {
    const std::string file = std::filesystem::absolute("testdata/n_methyl_leucine_rgroups.mol");
    const std::string monomer = test::file_text(file);
    ASSERT_NE(monomer.find("M  RGP  2"), std::string::npos);
    auto form = shown_new(dialogs_);
    dialogs_.file_answers.push_back(QString::fromStdString(file));
    click(*form, "LoadButton");
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.at(0).text.toStdString();
    EXPECT_EQ(form->Molfile().find("R#"), std::string::npos);
    EXPECT_EQ(points_of(form->Molfile()).attachment_points.size(), 2u);
    EXPECT_FALSE(form->StructureFrame()->RenderInfo().empty());
    type(*form, "NameEdit", "ProbeMeLeu");
    click(*form, "OkButton");
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.at(0).text.toStdString();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    ASSERT_EQ(stored("ProbeMeLeu").size(), 1u);
    // Gly, N-methyl-leucine, Phe: RDKit's formula of the peptide.
    const std::string rdkit = test::file_text("testdata/monomer_formulas.tsv");
    EXPECT_EQ(rdkit, "Gly-MeLeu-Phe\tC18H27N3O4\n");
    EXPECT_EQ(client::core().CoreUnaryProteinFunc("H-G[ProbeMeLeu]F-OH", 1007, ""),
              "C18 H27 N3 O4");

    // R1 and R3: no form of a residue modification, the kind chosen. Load says so and keeps the
    // structure shown.
    test::TempFolder folder;
    const std::string odd = folder / "r1_r3.mol";
    std::string text = monomer;
    text.replace(text.find("M  RGP  2  10   1  11   2"), 25, "M  RGP  2  10   1  11   3");
    test::write_file(odd, text);
    form = shown_new(dialogs_);
    const std::string before = form->Molfile();
    dialogs_.file_answers.push_back(QString::fromStdString(odd));
    click(*form, "LoadButton");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text.toStdString(),
              "The structure's R-group atoms (R1, R3) fit no residue modification. A residue "
              "modification is joined to the chain at R1 (amino side) and R2 (carbonyl side), "
              "each on one single bond, or at attachment points 1 and 2.");
    EXPECT_EQ(form->Molfile(), before);
}

// Monomers RDKit wrote (tools/make_monomer_fixtures.py) that are no residue modification, with
// the message that names the form a residue modification needs: N-methyl-alanine numbered the
// wrong way round, and with R1 alone.
struct RefusedMonomer {
    const char* file;
    std::string message;
};
const std::string kResidueSides =
    "A residue modification is joined to the chain at R1 (amino side) and R2 (carbonyl side)";
const RefusedMonomer kRefusedMonomers[] = {
    {"n_methyl_alanine_reversed_rgroups.mol",
     "The structure's R-group atoms are numbered the wrong way round: R1 is on a carbonyl "
     "carbon and R2 on a nitrogen. " +
         kResidueSides + ": swap the numbers of the two R-group atoms."},
    {"n_methyl_alanine_r1_only.mol",
     "The structure's R-group atoms (R1) fit no residue modification. " + kResidueSides +
         ", each on one single bond, or at attachment points 1 and 2."},
};

// N-methyl-alanine with R1 on the carbonyl carbon and R2 on the nitrogen would be stored
// reversed, and with R1 alone it is no residue modification: Load and Paste refuse both,
// saying which form is needed, and keep the structure shown. R1 alone is the form of a terminal
// modification, and taken as one.
TEST_F(ModificationEditor, AMonomerThatIsNoResidueModificationIsRefusedAtLoadAndPaste) {
    for (const RefusedMonomer& c : kRefusedMonomers) {
        SCOPED_TRACE(c.file);
        const std::string file = std::filesystem::absolute(std::string("testdata/") + c.file);
        auto form = shown_new(dialogs_);
        const std::string before = form->Molfile();
        dialogs_.messages.clear();
        dialogs_.file_answers.push_back(QString::fromStdString(file));
        click(*form, "LoadButton");
        paste(*form, test::file_text(file));
        ASSERT_EQ(dialogs_.messages.size(), 2u);
        for (const auto& message : dialogs_.messages) {
            EXPECT_EQ(message.text.toStdString(), c.message);
        }
        EXPECT_EQ(form->Molfile(), before);
        EXPECT_FALSE(form->StructureIsChosen());
    }
    auto form = shown_new(dialogs_);
    dialogs_.messages.clear();
    click(*form, "NTermRadioButton");
    paste(*form, test::file_text("testdata/n_methyl_alanine_r1_only.mol"));
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_TRUE(form->StructureIsChosen());
    EXPECT_NE(form->Molfile().find("R#"), std::string::npos);
}

// N-methyl-alanine as RDKit wrote it, numbered the right way round and taken: attachment point
// 1 on the nitrogen, 2 on the carbonyl carbon.
std::string n_methyl_alanine(TSqLiteDataModuleV5& data) {
    std::string monomer = test::file_text("testdata/n_methyl_alanine_reversed_rgroups.mol");
    monomer.replace(monomer.find("M  RGP  2   7   2   8   1"), 25, "M  RGP  2   7   1   8   2");
    return data.TransformStructure(monomer, "MOD", "APO");
}

// The same in the structure editor's form with its two special atoms swapped, as a user who
// swaps them there saves it: Lu on the carbonyl carbon, Lr on the nitrogen.
std::string with_markup_atoms_swapped(TSqLiteDataModuleV5& data, const std::string& molfile) {
    return data.TransformStructure(molfile, "Lr Lu Tm", "FOR");
}

const std::string kPointsReversed =
    "The structure's attachment points are numbered the wrong way round: point 1 is on a "
    "carbonyl carbon and point 2 on a nitrogen. A residue modification is joined to the chain "
    "at attachment point 1 (amino side) and attachment point 2 (carbonyl side): swap the "
    "numbers of the two attachment points.";
const std::string kMarkupAtoms =
    " In the structure editor, attachment point 1 is drawn as the atom Lu and point 2 as the "
    "atom Lr.";

// Attachment points numbered the wrong way round would store the residue reversed, every
// peptide using it built with a hydrazine and a 1,2-dione of the same formula. However they
// come, special atoms of the structure editor swapped or "M  APO" written so, Load and Paste
// refuse them at once, whichever kind the editor holds, and keep the structure shown; so a
// later change of kind has nothing reversed to take to OK.
TEST_F(ModificationEditor, AttachmentPointsNumberedTheWrongWayRoundAreRefusedAtLoadAndPaste) {
    const std::string right = n_methyl_alanine(data_);
    const std::string markup = with_markup_atoms_swapped(data_, right);
    const std::string written = data_.TransformStructure(markup, "Lu Lr Tm", "BCK");
    ASSERT_NE(written.find("M  APO  2"), std::string::npos);
    test::TempFolder folder;
    for (const auto& [what, text] :
         {std::pair{"special atoms", markup}, std::pair{"M  APO as written", written}}) {
        for (const char* kind : {"ResidueModRadioButton", "NTermRadioButton"}) {
            SCOPED_TRACE(std::string(what) + ", " + kind);
            const std::string file = folder / "reversed.mol";
            test::write_file(file, text);
            auto form = shown_new(dialogs_);
            click(*form, kind);
            const std::string before = form->Molfile();
            dialogs_.messages.clear();
            dialogs_.file_answers.push_back(QString::fromStdString(file));
            click(*form, "LoadButton");
            paste(*form, text);
            ASSERT_EQ(dialogs_.messages.size(), 2u);
            for (const auto& message : dialogs_.messages) {
                EXPECT_EQ(message.text.toStdString(), kPointsReversed + kMarkupAtoms);
            }
            EXPECT_EQ(form->Molfile(), before);
            EXPECT_FALSE(form->StructureIsChosen());
            click(*form, "ResidueModRadioButton");
            EXPECT_EQ(data_.GetStructureKeys(form->Molfile()).key,
                      data_.GetStructureKeys(data_.GetResidueStructure('A')).key);
        }
    }

    // The special atom of point 1 alone is no residue modification, as R1 alone is none.
    std::string point_1_alone = right;
    const std::size_t points = point_1_alone.find("M  APO  2");
    point_1_alone.replace(points, point_1_alone.find('\n', points) - points,
                          "M  APO  1" + point_1_alone.substr(points + 9, 8));
    auto one_point = shown_new(dialogs_);
    dialogs_.messages.clear();
    paste(*one_point, data_.TransformStructure(point_1_alone, "Lu Lr Tm", "FOR"));
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text.toStdString(),
              "The structure's attachment points (1) fit no residue modification. A residue "
              "modification is joined to the chain at R1 (amino side) and R2 (carbonyl side), "
              "each on one single bond, or at attachment points 1 and 2." +
                  kMarkupAtoms);
    EXPECT_FALSE(one_point->StructureIsChosen());

    // The right way round, the same file is taken and stored with point 1 on the nitrogen.
    auto form = shown_new(dialogs_);
    dialogs_.messages.clear();
    paste(*form, data_.TransformStructure(right, "Lu Lr Tm", "FOR"));
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.at(0).text.toStdString();
    type(*form, "NameEdit", "ProbeNMeAla");
    click(*form, "OkButton");
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.at(0).text.toStdString();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(data_.TransformStructure(structure_of("ProbeNMeAla"), "MOD", "APO"),
              structure_of("ProbeNMeAla"));
}

const std::string kStoredStructureAdvice =
    " To mend the record, load or paste a structure that suits it; or untick \"Enabled\" to keep "
    "it, unused, as it is.";

// A record stored the wrong way round by an older program: stored by the editor, its structure
// then reversed behind the program's back.
class ModificationEditorReversedRecord : public ModificationEditor {
  protected:
    void SetUp() override {
        const std::string right = n_methyl_alanine(data_);
        reversed_ =
            data_.TransformStructure(with_markup_atoms_swapped(data_, right), "Lu Lr Tm", "BCK");
        auto form = shown_new(dialogs_);
        paste(*form, data_.TransformStructure(right, "Lu Lr Tm", "FOR"));
        type(*form, "NameEdit", "ProbeNMeAla");
        click(*form, "OkButton");
        ASSERT_EQ(form->result(), QDialog::Accepted);
        test::change_behind(
            database_path(),
            "update modifications set structure = ? where primary_name = 'ProbeNMeAla'",
            {reversed_});
        data_.OpenDataSets();
        dialogs_.messages.clear();
    }

    std::string reversed_;
};

// Kept enabled, it is refused at OK by the core's check of the structure, with the same words
// and what the user can do, and the file is left as it was.
TEST_F(ModificationEditorReversedRecord, ARecordStoredTheWrongWayRoundIsRefusedAtOk) {
    auto form = shown_stored("ProbeNMeAla");
    const std::string before = test::file_text(database_path());
    type(*form, "GpmawNameEdit", "pMeA");
    click(*form, "OkButton");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text.toStdString(), kPointsReversed + kStoredStructureAdvice);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(test::file_text(database_path()) == before);
}

// Disabled, it keeps its structure and what the library computed of it; enabled again as it
// is, it is refused. Mended by loading the structure numbered the
// right way round, it is stored so, and the peptide using it is RDKit's Gly-MeAla-Gly.
TEST_F(ModificationEditorReversedRecord, ItCanBeDisabledOrMendedByLoad) {
    const auto columns = [] {
        return query(database_path(),
                     "select structure, mw, fmla, mw_delta, fmla_delta, structure_key, is_enabled "
                     "from modifications where primary_name = 'ProbeNMeAla'");
    };
    std::vector<test::Row> row = columns();
    auto form = shown_stored("ProbeNMeAla");
    QTest::mouseClick(child<QCheckBox>(*form, "EnabledFlag"), Qt::LeftButton);
    click(*form, "OkButton");
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.at(0).text.toStdString();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    row.at(0).back() = "N";
    EXPECT_EQ(columns(), row);
    EXPECT_EQ(structure_of("ProbeNMeAla"), reversed_);

    form = shown_stored("ProbeNMeAla");
    QTest::mouseClick(child<QCheckBox>(*form, "EnabledFlag"), Qt::LeftButton);
    click(*form, "OkButton");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text.toStdString(), kPointsReversed + kStoredStructureAdvice);
    EXPECT_EQ(columns(), row);

    test::TempFolder folder;
    const std::string file = folder / "right.mol";
    test::write_file(file, n_methyl_alanine(data_));
    dialogs_.messages.clear();
    dialogs_.file_answers.push_back(QString::fromStdString(file));
    click(*form, "LoadButton");
    click(*form, "OkButton");
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.at(0).text.toStdString();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(stored("ProbeNMeAla").at(0).at(12), "Y");
    EXPECT_EQ(data_.TransformStructure(structure_of("ProbeNMeAla"), "MOD", "APO"),
              structure_of("ProbeNMeAla"));
    EXPECT_EQ(client::core().CoreUnaryProteinFunc("H-G[ProbeNMeAla]G-OH", VNTLDSK_INCHI_KEY, ""),
              client::core().CoreUnaryProteinFunc(
                  test::file_text("../../core/api/testdata/gly_n_methyl_alanine_gly_right.mol"),
                  VNTLDSK_INCHI_KEY, ""));
}

// Its structure is kept as stored only for the residue it was stored for: disabled and given
// another residue, it is refused with the check's words and that reason, and the file is left
// as it was.
TEST_F(ModificationEditorReversedRecord, DisabledItKeepsItsStructureOnlyForItsResidue) {
    auto form = shown_stored("ProbeNMeAla");
    const std::string before = test::file_text(database_path());
    QTest::mouseClick(child<QCheckBox>(*form, "EnabledFlag"), Qt::LeftButton);
    choose(*form, "ResidueCodeChooser", "G / Gly");
    click(*form, "OkButton");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text.toStdString(),
              kPointsReversed +
                  " Disabled, the record keeps this structure as stored only for its own residue "
                  "(A): choose that again, or load or paste a structure that suits the new one.");
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(test::file_text(database_path()) == before);
}

// A change of kind is checked at once, as a structure is when it is given: a structure the user
// gave, or the record's, that fits no modification of the new kind is told at the click, and
// nothing when it fits.
TEST_F(ModificationEditor, AChangeOfKindIsCheckedAtOnce) {
    const std::string terminal = test::file_text("testdata/n_methyl_alanine_r1_only.mol");
    const std::string residue = n_methyl_alanine(data_);
    const std::string no_residue =
        "The structure's R-group atoms (R1) fit no residue modification. A residue modification "
        "is joined to the chain at R1 (amino side) and R2 (carbonyl side), each on one single "
        "bond, or at attachment points 1 and 2.";
    const std::string no_terminal =
        "The structure's attachment points (1, 2) fit no terminal modification. A terminal "
        "modification has one R-group atom, R1, where the chain end joins it.";
    const struct {
        const char* given_as;
        std::string structure;
        const char* chosen;
        std::string message;  // empty: none
    } cases[] = {
        {"NTermRadioButton", terminal, "ResidueModRadioButton", no_residue},
        {"NTermRadioButton", terminal, "CTermRadioButton", ""},
        {"ResidueModRadioButton", residue, "NTermRadioButton", no_terminal},
        {"ResidueModRadioButton", residue, "CTermRadioButton", no_terminal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.given_as) + " to " + c.chosen);
        auto form = shown_new(dialogs_);
        click(*form, c.given_as);
        paste(*form, c.structure);
        ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.at(0).text.toStdString();
        click(*form, c.chosen);
        // The same kind clicked again asks nothing more.
        click(*form, c.chosen);
        ASSERT_EQ(dialogs_.messages.size(), c.message.empty() ? 0u : 1u);
        if (!c.message.empty()) {
            EXPECT_EQ(dialogs_.messages[0].text.toStdString(), c.message);
        }
        dialogs_.messages.clear();
    }
    // A stored residue modification turned into a terminal one.
    auto form = shown_stored(QString::fromStdString(
        query(database_path(),
              "select primary_name from modifications where residue_code = 'S' and id <> '' "
              "and structure like '%M  APO  2%' limit 1")
            .at(0)
            .at(0)
            .value()));
    click(*form, "CTermRadioButton");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text.toStdString(), no_terminal);
}

// Trifluoroacetyl, an N-terminal group the default database lacks: R#-C(=O)-CF3.
const char kTrifluoroacetyl[] =
    "\r\n  -ISIS-  02020910282D\r\n\r\n"
    "  7  6  0  0  0  0  0  0  0  0999 V2000\r\n"
    "    0.0000    0.0000    0.0000 R#  0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "    0.8250    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "    1.2375    0.7145    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "    1.2375   -0.7145    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "    2.0625   -0.7145    0.0000 F   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "    0.8250   -1.4289    0.0000 F   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "    1.6500   -1.4289    0.0000 F   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "  1  2  1  0  0  0  0\r\n"
    "  2  3  2  0  0  0  0\r\n"
    "  2  4  1  0  0  0  0\r\n"
    "  4  5  1  0  0  0  0\r\n"
    "  4  6  1  0  0  0  0\r\n"
    "  4  7  1  0  0  0  0\r\n"
    "M  RGP  1   1   1\r\n"
    "M  END\r\n";

// "&Edit..." with the fake editor program as the user's structure editor: the editor works on
// the structure with its attachment point as a special atom and saves what the test gives it.
class ModificationEditorWithEditor : public ModificationEditor {
  protected:
    ModificationEditorWithEditor() {
        // An edit that never ends would hang the test in the link's dialog.
        watchdog_.setSingleShot(true);
        watchdog_.setInterval(test::kPatience);
    }

    std::string for_editor(const std::string& molfile) {
        return data_.TransformStructure(molfile, "Lu Lr Tm", "FOR");
    }
    // Clicks "&Edit..." and returns once the link has ended; the status line it showed.
    QString edit(TEditModForm& form) {
        QString status;
        TEditorLinkForm& link = form.StructureFrame()->EditorLink();
        QTimer::singleShot(50, [&] { status = link.StatusLabel()->text(); });
        const auto stop = QObject::connect(&watchdog_, &QTimer::timeout, [&link] {
            ADD_FAILURE() << "the link did not end";
            link.reject();
        });
        watchdog_.start();
        click(form, "EditButton");
        watchdog_.stop();
        QObject::disconnect(stop);
        return status;
    }
    std::string log() const { return test::file_text(user_ / "editor.log"); }

    // A new modification whose structure editor saves the file: the question to go back to the
    // editor tells the message, No keeps the structure as it was; the form, for more.
    std::unique_ptr<TEditModForm> edit_refused(const std::string& saved, const std::string& message,
                                               const QString& name = {}) {
        test::use_fake_editor(user_, *options_, {"log=" + user_ / "editor.log", "save=" + saved});
        auto form = shown_new(dialogs_);
        type(*form, "NameEdit", name);
        const std::string before = form->Molfile();
        dialogs_.messages.clear();
        dialogs_.yes_answers = {false};
        edit(*form);
        EXPECT_EQ(dialogs_.messages.size(), 1u);
        if (!dialogs_.messages.empty()) {
            EXPECT_EQ(dialogs_.messages[0].title, "Error reading edited molecule");
            EXPECT_TRUE(dialogs_.messages[0].text.contains(QString::fromStdString(message)))
                << dialogs_.messages[0].text.toStdString();
        }
        EXPECT_EQ(form->Molfile(), before);
        EXPECT_FALSE(form->StructureIsChosen());
        return form;
    }

    // The link's transfer folders go here.
    test::TempFolder temp_;
    test::ScopedVariable tmpdir_{"TMPDIR", temp_.path()};
    QTimer watchdog_;
};

TEST_F(ModificationEditorWithEditor, AStructureSavedInTheEditorIsStoredWithOk) {
    test::write_file(user_ / "tfa.mol", for_editor(kTrifluoroacetyl));
    test::use_fake_editor(user_, *options_,
                          {"log=" + user_ / "editor.log", "keep=" + user_ / "handed.mol",
                           "save=" + user_ / "tfa.mol"});
    auto form = shown_new(dialogs_);
    type(*form, "NameEdit", "ProbeTfa");
    click(*form, "NTermRadioButton");
    EXPECT_EQ(edit(*form), "Editing \"ProbeTfa\" in fake_structure_editor...");
    EXPECT_TRUE(dialogs_.messages.empty());
    // The editor got the N-terminal template in its own form ...
    EXPECT_EQ(test::MolfileLinesWithoutStamp(test::file_text(user_ / "handed.mol")),
              test::MolfileLinesWithoutStamp(for_editor(kNTerminalTemplate)));
    EXPECT_TRUE(log().find("saved\n") != std::string::npos) << log();
    // ... and what it saved came back with its R-group atom.
    EXPECT_EQ(data_.GetStructureKeys(form->Molfile()).key,
              data_.GetStructureKeys(kTrifluoroacetyl).key);
    EXPECT_TRUE(form->StructureIsChosen());
    EXPECT_FALSE(form->StructureFrame()->RenderInfo().empty());
    click(*form, "CTermRadioButton");  // an edited structure stays
    click(*form, "NTermRadioButton");
    EXPECT_EQ(data_.GetStructureKeys(form->Molfile()).key,
              data_.GetStructureKeys(kTrifluoroacetyl).key);

    click(*form, "OkButton");
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    const auto rows = query(database_path(),
                            "select structure, terminal_endpoint, fmla, structure_key, "
                            "is_local_edit from modifications where primary_name = 'ProbeTfa'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], form->Molfile());
    EXPECT_EQ(rows[0][1], "N");
    EXPECT_EQ(rows[0][2], "C2 F3 O");  // trifluoroacetyl, CF3-CO-
    EXPECT_EQ(rows[0][3], data_.GetStructureKeys(kTrifluoroacetyl).key);
    EXPECT_EQ(rows[0][4], "Y");
    // The editor was asked to end once its save had been taken, and its link left nothing.
    EXPECT_TRUE(QTest::qWaitFor([this] { return std::filesystem::is_empty(temp_.path()); },
                                test::kPatienceMs));
    EXPECT_TRUE(log().find("ended by signal\n") != std::string::npos) << log();
}

// Residue structures as RDKit draws them, loaded or returned by the structure editor, are shown
// as OK stores them: level, their groups turned away from the stubs, so that no bond runs along
// an attachment point's stub or through its label.
TEST_F(ModificationEditorWithEditor, StructuresFromRdkitAreDrawnWithTheirStubsClear) {
    const std::string n_ethyl_alanine =
        std::filesystem::absolute("testdata/n_ethyl_alanine_rgroups.mol");
    const std::string n_methyl_phenylalanine =
        std::filesystem::absolute("testdata/n_methyl_phenylalanine_rgroups.mol");
    const auto as_points = [this](const std::string& file) {
        return data_.TransformStructure(test::file_text(file), "", "APO");
    };
    // As RDKit drew them, the ethyl group lies on stub 1 and the C-alpha bond on stub 2.
    EXPECT_NE(stub_clashes(data_.GetRenderInfo(as_points(n_ethyl_alanine))),
              std::vector<std::string>{});
    EXPECT_NE(stub_clashes(data_.GetRenderInfo(as_points(n_methyl_phenylalanine))),
              std::vector<std::string>{});

    auto form = shown_new(dialogs_);
    dialogs_.file_answers.push_back(QString::fromStdString(n_ethyl_alanine));
    click(*form, "LoadButton");
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.at(0).text.toStdString();
    EXPECT_EQ(stub_clashes(form->StructureFrame()->RenderInfo()), std::vector<std::string>{});
    EXPECT_EQ(data_.GetStructureKeys(form->Molfile()).key,
              data_.GetStructureKeys(as_points(n_ethyl_alanine)).key);

    test::use_fake_editor(user_, *options_,
                          {"log=" + user_ / "editor.log", "save=" + n_methyl_phenylalanine});
    edit(*form);
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.at(0).text.toStdString();
    EXPECT_EQ(stub_clashes(form->StructureFrame()->RenderInfo()), std::vector<std::string>{});
    EXPECT_EQ(data_.GetStructureKeys(form->Molfile()).key,
              data_.GetStructureKeys(as_points(n_methyl_phenylalanine)).key);
    // What is shown is what OK stores.
    EXPECT_EQ(data_.TransformStructure(form->Molfile(), "", "CLR"), form->Molfile());
}

TEST_F(ModificationEditorWithEditor, AnEditorThatQuitsWithoutSavingChangesNothing) {
    const std::string before = test::file_text(database_path());
    test::use_fake_editor(user_, *options_, {"log=" + user_ / "editor.log", "sleep=300", "exit"});
    auto form = shown_stored("Lys(Me)");
    const std::string stored_structure = structure_of("Lys(Me)");
    EXPECT_EQ(edit(*form), "Editing \"Lys(Me)\" in fake_structure_editor...");
    EXPECT_TRUE(log().find("exited\n") != std::string::npos) << log();
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(form->Molfile(), stored_structure);
    EXPECT_FALSE(child<QPushButton>(*form, "OkButton")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(*form, "LocalEditFlag")->isChecked());
    click(*form, "CancelButton");
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_TRUE(test::file_text(database_path()) == before);
}

// What the outside editor saves is refused as Load and Paste refuse it: the question names the
// form needed, and No keeps the structure as it was.
TEST_F(ModificationEditorWithEditor, AnEditedMonomerThatIsNoResidueModificationIsRefused) {
    for (const RefusedMonomer& c : kRefusedMonomers) {
        SCOPED_TRACE(c.file);
        edit_refused(std::filesystem::absolute(std::string("testdata/") + c.file).string(),
                     c.message);
    }
}

// With the mapping of attachment points ticked, the structure editor gets the residue with its
// points as the special atoms Lu and Lr. A user who swaps them there and saves is asked at once
// whether to go back to the editor, told why; No keeps the structure as it was. Saved the right
// way round, the residue is stored with point 1 on the nitrogen.
TEST_F(ModificationEditorWithEditor, SpecialAtomsSwappedInTheEditorAreRefusedAtOnce) {
    const std::string right = n_methyl_alanine(data_);
    test::write_file(user_ / "swapped.mol", with_markup_atoms_swapped(data_, right));
    test::write_file(user_ / "right.mol", for_editor(right));
    auto form = edit_refused(user_ / "swapped.mol", kPointsReversed + kMarkupAtoms, "ProbeNMeAla");

    test::use_fake_editor(user_, *options_,
                          {"log=" + user_ / "editor.log", "save=" + user_ / "right.mol"});
    dialogs_.messages.clear();
    edit(*form);
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.at(0).text.toStdString();
    click(*form, "OkButton");
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.at(0).text.toStdString();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    const std::string stored_structure = structure_of("ProbeNMeAla");
    EXPECT_EQ(data_.TransformStructure(stored_structure, "MOD", "APO"), stored_structure);
    EXPECT_EQ(data_.GetStructureKeys(stored_structure).key, data_.GetStructureKeys(right).key);
}

TEST_F(ModificationEditor, AnswersARealMessageBox) {
    rendering::TQtUserDialogs dialogs;
    auto form = shown_new(dialogs);
    type(*form, "NameEdit", "ProbeAla");
    test::MessageBoxAnswers answers;
    click(*form, "OkButton");
    ASSERT_EQ(answers.titles.size(), 1u);
    EXPECT_EQ(answers.titles[0], "Duplicate structure");
    EXPECT_TRUE(answers.texts[0].startsWith("Your structure is identical to a standard \"Ala\""));
    EXPECT_TRUE(form->isVisible());
}

// A picture or another binary file chosen by mistake is refused by Load naming it and saying in
// plain words why, rather than with a conversion error of the text it never was.
TEST_F(ModificationEditor, LoadOfABinaryFileSaysItIsNoMolfileNamingIt) {
    test::TempFolder folder;
    const std::string file = folder / "alanine.png";
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(QString::fromStdString(file), "PNG"));
    auto form = shown_new(dialogs_);
    const std::string before = form->Molfile();
    dialogs_.file_answers.push_back(QString::fromStdString(file));
    click(*form, "LoadButton");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text.toStdString(),
              "'" + file + "' is not a molfile: it holds binary data, not text.");
    EXPECT_EQ(form->Molfile(), before);
}

}  // namespace
}  // namespace quorvane::admin
