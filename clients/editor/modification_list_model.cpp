/*
 * Presents modification rows as a six-column Qt table and sorts them through a proxy. SetRows
 * replaces the whole row vector under a model reset and formats each mass once into mass_texts_.
 * That vector stays index-aligned with rows_, so data() serves display text without reformatting.
 * data() answers two custom roles with the raw render info and the raw mass, and flags rows that
 * carry a problem with a warning icon and a tooltip. ModificationSortModel orders the MW column by
 * the raw mass and every other column by CompareTextFoldingAscii on the display text.
 */
#include "clients/editor/modification_list_model.h"

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QStyle>
#include <algorithm>

namespace quorvane::editor {
namespace {

// Fifteen significant digits and no group separators, as a plain number text reads.
QString mass_text(double mass) {
    // Default-constructed, so it takes the application's default locale at the moment SetRows
    // runs; changing the default later leaves the cached texts as they are.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // With 'g' and 15 digits, trailing zeros are dropped: 1234.5 gives "1234.5" and 171.0 gives
    // "171" where the decimal separator is a point.
    return locale.toString(mass, 'g', 15);
}

// Only ASCII lower-case letters are raised; every other byte passes unchanged, including each byte
// of a multi-byte UTF-8 sequence, which are all 0x80 or above.
char fold(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

void ModificationListModel::SetRows(std::vector<ModificationRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    // Rebuilt in step with rows_, so mass_texts_[i] is the text of rows_[i] and data() can index
    // both with the same row.
    mass_texts_.clear();
    for (const ModificationRow& row : rows_) {
        mass_texts_.push_back(mass_text(row.mass));
    }
    endResetModel();
}

int ModificationListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ModificationListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ModificationListModel::data(const QModelIndex& index, int role) const {
    // A valid index has a non-negative row, so together with this bound Row() and mass_texts_ are
    // only read in range.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const ModificationRow& row = Row(index.row());
    if (role == kRenderInfoRole && index.column() == kStructure) {
        return QByteArray::fromStdString(row.render_info);
    }
    if (role == kMassRole && index.column() == kMass) {
        return row.mass;
    }
    // A record no chain can be built through is marked as the administration program's grid
    // marks it, the reason on the name and the picture.
    const bool marked =
        !row.problem.empty() && (index.column() == kName || index.column() == kStructure);
    if (role == Qt::DecorationRole && marked && index.column() == kName) {
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    }
    if (role == Qt::ToolTipRole && marked) {
        return QString::fromStdString(row.problem);
    }
    // Any other role gives an empty variant, including the two custom roles when they are asked of
    // any other column.
    if (role != Qt::DisplayRole) {
        return {};
    }
    // The structure column falls through to default and shows no text; its picture is reached only
    // through kRenderInfoRole.
    switch (index.column()) {
        case kName:
            return QString::fromStdString(row.primary_name);
        case kResidue:
            return QString::fromStdString(row.residue_code);
        case kMass:
            return mass_texts_[static_cast<size_t>(index.row())];
        case kAlternativeNames:
            return QString::fromStdString(row.alternative_names);
        case kComments:
            return QString::fromStdString(row.comments);
        default:
            return {};
    }
}

QVariant ModificationListModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
    static const char* const kCaptions[kColumnCount] = {"Name", "Structure",         "Residue",
                                                        "MW",   "Alternative names", "Comments"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return QString::fromLatin1(kCaptions[section]);
}

int CompareTextFoldingAscii(const QString& left, const QString& right) {
    // UTF-8 bytes sort as their code points do.
    const QByteArray a = left.toUtf8();
    const QByteArray b = right.toUtf8();
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return fold(x) == fold(y); });
    // One side ran out with every byte matching. The result is 0 if both ended, otherwise the
    // shorter string sorts first: "Ac" against "Acm" gives 0 - 1 = -1.
    if (ia == a.end() || ib == b.end()) {
        return (ia == a.end() ? 0 : 1) - (ib == b.end() ? 0 : 1);
    }
    // Compared as unsigned so UTF-8 lead bytes (0xC0 and above) sort after ASCII. For example, 'z'
    // folds to 'Z' (0x5A), which sorts before '_' (0x5F).
    return static_cast<unsigned char>(fold(*ia)) < static_cast<unsigned char>(fold(*ib)) ? -1 : 1;
}

bool ModificationSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    if (left.column() == ModificationListModel::kMass) {
        // The stored numbers: their text is rounded and depends on the locale.
        return left.data(ModificationListModel::kMassRole).toDouble() <
               right.data(ModificationListModel::kMassRole).toDouble();
    }
    // The structure column's display text is empty for every row, so all of its rows compare
    // equal.
    return CompareTextFoldingAscii(left.data().toString(), right.data().toString()) < 0;
}

}  // namespace quorvane::editor
