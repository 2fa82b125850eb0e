/*
 * Tests the picker's table and sort models: the ASCII-folding comparison against a table of
 * expected signs, the model contract through resets and sorts, numeric mass sorting under a German
 * locale, and the per-column roles of one full row. Rows built by rows_with_masses are named "m0",
 * "m1" and so on by position, so a sorted order can be read back as names.
 */
#include "clients/editor/modification_list_model.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>
#include <string>
#include <vector>

#include "clients/shared/model_contract_test_support.h"

namespace quorvane::editor {
namespace {

TEST(CompareTextFoldingAscii, FoldsOnlyTheLettersAToZ) {
    struct Case {
        const char* left;
        const char* right;
        int sign;
    };
    const Case cases[] = {
        {"ser(ac)", "Ser(Ac)", 0},
        {"Ac", "ac", 0},
        {"Ac", "Boc", -1},
        {"boc", "Ac", 1},
        {"Ac", "Acm", -1},  // a prefix first
        {"", "A", -1},
        {"Z", "_", -1},  // 'Z' (0x5A) before '_' (0x5F); folding to lower case would swap them
        {"z", "_", -1},  // folded to 'Z' as well
        {"é", "É", 1},   // letters outside A to Z keep their code
        {"Ö", "z", 1},   // and come after the ASCII letters
    };
    for (const Case& c : cases) {
        const int result =
            CompareTextFoldingAscii(QString::fromUtf8(c.left), QString::fromUtf8(c.right));
        // Reduces the result to -1, 0 or 1, because the function promises only a sign.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.left << " vs " << c.right;
    }
}

// Rows with masses closer than 0.5 and a mass whose locale text differs from C's.
std::vector<ModificationRow> rows_with_masses(const std::vector<double>& masses) {
    std::vector<ModificationRow> rows;
    for (double mass : masses) {
        ModificationRow row;
        // Named by source index, so names_in_order shows where each source row ended up.
        row.primary_name = "m" + std::to_string(rows.size());
        row.mass = mass;
        rows.push_back(row);
    }
    return rows;
}

QStringList names_in_order(const QAbstractItemModel& model) {
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) {
        // Reads through whichever model it is given; on the proxy this yields the sorted order.
        names << model.index(row, ModificationListModel::kName).data().toString();
    }
    return names;
}

// The picker's models keep Qt's model contract through new rows, emptied rows and sorting.
TEST(ModificationListModel, KeepsTheModelContract) {
    client::test::ModelContract contract;
    ModificationListModel model;
    ModificationSortModel sorted;
    sorted.setSourceModel(&model);
    contract.Watch(&model);
    // Both models are watched, so the source's resets and the proxy's re-sorting are checked
    // alike.
    contract.Watch(&sorted);
    model.SetRows(rows_with_masses({3.0, 1.0, 2.0}));
    for (int column = 0; column < ModificationListModel::kColumnCount; ++column) {
        // Every column is sorted, including the structure column, whose display text is empty for
        // each row.
        sorted.sort(column, Qt::DescendingOrder);
    }
    // Fewer rows than before, while the proxy keeps its last sort.
    model.SetRows(rows_with_masses({5.0, 4.0}));
    sorted.sort(ModificationListModel::kMass);
    model.SetRows({});
    EXPECT_EQ(names_in_order(sorted), QStringList());
    EXPECT_EQ(client::test::ModelContract::complaints(), std::vector<std::string>());
}

TEST(ModificationSortModel, SortsMassesByTheStoredNumbersInAnyLocale) {
    // The default locale is saved and restored at the end; the EXPECTs are non-fatal, so the
    // restore still runs when one of them fails.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ModificationListModel model;
    // In German the texts include "171,2594114", "1234,5", "43,04462" and "171". Sorted as text,
    // "1234,5" would come before "171,…" because '2' < '7', so only a numeric sort gives the
    // expected order.
    model.SetRows(rows_with_masses({171.2594114, 1234.5, 171.19372, 171.19702, 43.04462, 171.0}));
    ModificationSortModel sorted;
    sorted.setSourceModel(&model);
    // Written with the user's decimal separator, without group separators.
    EXPECT_EQ(model.index(0, ModificationListModel::kMass).data().toString(), "171,2594114");
    EXPECT_EQ(model.index(1, ModificationListModel::kMass).data().toString(), "1234,5");

    sorted.sort(ModificationListModel::kMass, Qt::AscendingOrder);
    // Ascending by number: 43.04462 (m4), 171.0 (m5), 171.19372 (m2), 171.19702 (m3), 171.2594114
    // (m0), 1234.5 (m1).
    EXPECT_EQ(names_in_order(sorted), QStringList({"m4", "m5", "m2", "m3", "m0", "m1"}));
    sorted.sort(ModificationListModel::kMass, Qt::DescendingOrder);
    EXPECT_EQ(names_in_order(sorted), QStringList({"m1", "m0", "m3", "m2", "m5", "m4"}));
    QLocale::setDefault(previous);
}

TEST(ModificationListModel, ShowsNoTextForTheStructureAndKeepsItsRenderInfo) {
    ModificationListModel model;
    ModificationRow row;
    row.primary_name = "Ser(Ac)";
    row.render_info = ":QVN_MOL_RNDR_INFO_V2:BB100,1,1:ED";
    row.residue_code = "S";
    row.mass = 129.11398;
    row.alternative_names = "AcSer; D-AcSer (D-form)";
    row.comments = "O-acetyl-L-serine";
    model.SetRows({row});
    // The structure column reads as empty text, and the mass reads as its 'g' text, which for
    // 129.11398 keeps the same digits.
    const QStringList expected = {
        "Ser(Ac)", "", "S", "129.11398", "AcSer; D-AcSer (D-form)", "O-acetyl-L-serine"};
    for (int column = 0; column < ModificationListModel::kColumnCount; ++column) {
        EXPECT_EQ(model.index(0, column).data().toString(), expected[column]) << column;
    }
    EXPECT_EQ(model.index(0, ModificationListModel::kStructure)
                  .data(ModificationListModel::kRenderInfoRole)
                  .toByteArray()
                  .toStdString(),
              row.render_info);
    // Section 3 is kMass.
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "MW");
}

}  // namespace
}  // namespace quorvane::editor
