/*
 * Keeps a filter of criteria for the modification grid and shows it in a row of controls above two
 * warning strips. accepts is installed as the sorted model's row filter. Every change from the
 * controls, from a click on the structure column's header, or from a reset or changed model ends
 * in filter_changed. That method brings the SSS criterion's operator, the warnings and the
 * controls in line with the filter, then refilters the grid and emits FilterChanged. The
 * substructure test is left to a TSubstructureFilter, whose cache of matches by record ID is
 * cleared on model resets and thinned on changed rows.
 */
#include "clients/admin/filter_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "clients/admin/abstract_data_module.h"
#include "clients/admin/grid_model.h"
#include "clients/admin/sss_filter_form.h"
#include "clients/admin/sss_plugin.h"
#include "clients/admin/start_up.h"
#include "clients/admin/substructure_filter.h"
#include "clients/admin/wrapping_row.h"
#include "clients/rendering/user_dialogs.h"
#include "clients/shared/cursor_guard.h"

namespace quorvane::admin {
namespace {

// This field name marks both the structure column of the grid and the SSS criterion in the filter.
const QString kStructureField = "STRUCTURE";
const QString kStructureCaption = "Structure";

// The text fields a criterion can test: each grid column's upper and lower field, by caption.
std::vector<std::pair<QString, QString>> filterable_fields(const TGridModel& model) {
    std::vector<std::pair<QString, QString>> fields;
    for (int column = 0; column < model.columnCount(); ++column) {
        const GridColumn& spec = model.column(column);
        // Columns of any kind but text are never offered as criteria.
        if (spec.kind != CellKind::kText) {
            continue;
        }
        // A caption such as "A / B" gives "A" to the upper field and "B" to the lower one. The
        // second part is read only when the column has a lower field.
        const QStringList captions = spec.caption.split(" / ");
        fields.emplace_back(captions.value(0), spec.field);
        if (!spec.lower_field.isEmpty()) {
            fields.emplace_back(captions.value(1), spec.lower_field);
        }
    }
    return fields;
}

}  // namespace

TModFilterBar::TModFilterBar(TAbstractDataModule& data, rendering::TUserDialogs& dialogs,
                             TOptionsForm& options, TGridModel& model, TGridSortModel& sorted,
                             QTableView& grid, const std::string& plugin_folder, QWidget* parent)
    : QWidget(parent),
      data_(data),
      dialogs_(dialogs),
      options_(options),
      model_(model),
      sorted_(sorted),
      grid_(grid),
      sorted_guard_(&sorted),
      plugin_(std::make_unique<TSssPlugin>(plugin_folder)) {
    setObjectName("ModFilterBar");
    // The substructure filter transforms structures through the data module and hands its failures
    // to report_later, since they arise during filtering.
    substructure_ = std::make_unique<TSubstructureFilter>(
        *plugin_,
        [this](const std::string& molfile) {
            return data_.TransformStructure(molfile, "C", "XAT");
        },
        [this](const QString& text) { report_later(text); });

    or_warning_ = make_warning(
        "SssOrFilterWarningPanel",
        "NOTE: The SSS filter has been ANDed to your other filter criteria even though you have "
        "specified a filter that should OR all criteria.");
    not_warning_ = make_warning("SssNotFilterWarningPanel",
                                "NOTE: The SSS filter may produce unintended results when "
                                "combined with other criteria in an overall NOT search.");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(or_warning_);
    layout->addWidget(not_warning_);
    layout->addWidget(make_criteria_row());

    // From here on every source row of the grid passes through accepts; the destructor removes
    // this filter again.
    sorted_.SetRowFilter([this](int row) { return accepts(row); });
    // Only a click on the structure column's header opens the SSS query editor. Any error it
    // raises is shown through run.
    connect(grid_.horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column == structure_column()) {
            run([this] { EditSssQuery(); });
        }
    });
    // Rows read anew may carry other structures under the same IDs; a changed row is matched
    // anew.
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        substructure_->ClearCache();
        filter_changed();
    });
    connect(&model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top_left, const QModelIndex& bottom_right) {
                for (int row = top_left.row(); row <= bottom_right.row(); ++row) {
                    // Each changed row's ID is dropped from the cache, so its structure is matched
                    // afresh on the next filtering.
                    substructure_->DropCacheEntry(model_.table().Text(row, "ID"));
                }
                filter_changed();
            });
    // Brings the controls, warnings and grid in line with the empty filter at once.
    filter_changed();
}

TModFilterBar::~TModFilterBar() {
    // The grid's models may go first, when their owner ends before its widgets.
    if (sorted_guard_ != nullptr) {
        sorted_.SetRowFilter(nullptr);
    }
}

QLabel* TModFilterBar::make_warning(const QString& name, const QString& text) {
    auto* strip = new QLabel(text);
    strip->setObjectName(name);
    strip->setWordWrap(true);
    strip->setMargin(3);
    strip->setAutoFillBackground(true);
    QPalette colours = strip->palette();
    colours.setColor(QPalette::Window, QColor(0x80, 0x00, 0x00));  // maroon
    colours.setColor(QPalette::WindowText, Qt::yellow);
    strip->setPalette(colours);
    // Each strip stays hidden until filter_changed finds the SSS criterion combined with other
    // criteria.
    strip->hide();
    return strip;
}

QWidget* TModFilterBar::make_criteria_row() {
    auto* row = new QWidget;
    row->setObjectName("FilterCriteriaRow");
    // A narrow window (a large font or scale) puts the rest of the row in a further line.
    auto* layout = new TWrappingRow(row);
    layout->setContentsMargins(0, 0, 0, 0);
    active_check_ = new QCheckBox("Filter");
    active_check_->setObjectName("FilterActiveCheck");
    connect(active_check_, &QCheckBox::toggled, this, &TModFilterBar::SetFilterActive);
    root_combo_ = new QComboBox;
    root_combo_->setObjectName("RootOperatorCombo");
    for (const RootOperator root :
         {RootOperator::kAnd, RootOperator::kOr, RootOperator::kAndNot, RootOperator::kOrNot}) {
        // filter_changed selects an entry by the root operator's numeric value, so this order must
        // match the enum's values.
        root_combo_->addItem(RootOperatorText(root), static_cast<int>(root));
    }
    // activated comes only from the user's choice, not from the index filter_changed sets.
    connect(root_combo_, &QComboBox::activated, this, [this] {
        SetRootOperator(static_cast<RootOperator>(root_combo_->currentData().toInt()));
    });
    filter_text_ = new QLabel;
    filter_text_->setObjectName("FilterTextLabel");
    filter_text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    filter_text_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    column_combo_ = new QComboBox;
    column_combo_->setObjectName("FilterColumnCombo");
    // The column choices are read once, from the model's columns at construction.
    for (const auto& [caption, field] : filterable_fields(model_)) {
        column_combo_->addItem(caption, field);
    }
    operator_combo_ = new QComboBox;
    operator_combo_->setObjectName("FilterOperatorCombo");
    operator_combo_->addItem("=", static_cast<int>(CriterionOperator::kEqual));
    operator_combo_->addItem("<>", static_cast<int>(CriterionOperator::kNotEqual));
    operator_combo_->addItem("contains", static_cast<int>(CriterionOperator::kContains));
    value_edit_ = new QLineEdit;
    value_edit_->setObjectName("FilterValueEdit");
    auto* add = new QPushButton("&Add");
    add->setObjectName("AddCriterionButton");
    connect(add, &QPushButton::clicked, this, [this] {
        // PutCriterion finds the field by this caption; a caption matching no filterable field
        // adds nothing.
        PutCriterion(column_combo_->currentText(),
                     static_cast<CriterionOperator>(operator_combo_->currentData().toInt()),
                     value_edit_->text());
    });
    auto* sss = new QPushButton("SSS filter on");
    sss->setObjectName("SssFilterButton");
    connect(sss, &QPushButton::clicked, this, [this] { run([this] { SwitchSssFilterOn(); }); });
    auto* clear = new QPushButton("C&lear");
    clear->setObjectName("ClearFilterButton");
    connect(clear, &QPushButton::clicked, this, &TModFilterBar::ClearFilter);

    layout->addWidget(active_check_);
    layout->addWidget(root_combo_);
    layout->addWidget(filter_text_);
    layout->addWidget(column_combo_);
    layout->addWidget(operator_combo_);
    layout->addWidget(value_edit_);
    layout->addWidget(add);
    layout->addWidget(sss);
    layout->addWidget(clear);
    return row;
}

int TModFilterBar::structure_column() const {
    for (int column = 0; column < model_.columnCount(); ++column) {
        if (model_.column(column).field == kStructureField) {
            return column;
        }
    }
    // -1 means the model has no structure column, and no header section can match it.
    return -1;
}

void TModFilterBar::run(const std::function<void()>& action) {
    dialogs_.ShowErrorsOf(window(), action);
}

// A failure inside the grid's filtering is shown once the filtering is over: a dialog there
// would run the event loop in the middle of it.
void TModFilterBar::report_later(const QString& text) {
    // The zero delay posts the dialog to the event loop. With this bar as the context, the call is
    // dropped if the bar is destroyed first.
    QTimer::singleShot(0, this, [this, text] { dialogs_.ShowError(window(), text); });
}

bool TModFilterBar::ask_for_query(const std::string& molfile) {
    // The query form is made once, on first use, and reused for later queries.
    if (sss_form_ == nullptr) {
        sss_form_ = new TEditSssFilterForm(dialogs_, options_, data_, window());
    }
    sss_form_->SetQuery(molfile);
    sss_form_->move(CenterOver(window()->geometry(), sss_form_->size()));
    return sss_form_->exec() == QDialog::Accepted;
}

void TModFilterBar::EditSssQuery() {
    plugin_->LatestError();  // a missing plug-in fails before any dialog opens
    const FilterCriterion* sss = filter_.Find(kStructureField);
    // Without an SSS criterion, the substructure filter's last query is offered, so a query
    // cleared from the filter comes back for editing.
    const QString query = sss != nullptr ? sss->value : substructure_->Query();
    if (ask_for_query(TSubstructureFilter::DecodeQuery(query))) {
        ApplySssQuery(sss_form_->GetQuery());
    }
}

void TModFilterBar::SwitchSssFilterOn() {
    // A query already set is put back as a criterion without asking. Only when there is no query
    // does the editor open, starting empty.
    if (!substructure_->Query().isEmpty()) {
        put_sss_criterion();
        filter_.active = true;
        filter_changed();
        return;
    }
    plugin_->LatestError();
    if (ask_for_query("")) {
        ApplySssQuery(sss_form_->GetQuery());
    }
}

void TModFilterBar::ApplySssQuery(const std::string& molfile) {
    const auto busy = client::NewCursorGuard();  // the grid matches every record now
    try {
        substructure_->SetQuery(molfile);
    } catch (...) {
        filter_.Remove(kStructureField);
        filter_changed();
        throw;
    }
    put_sss_criterion();
    filter_.active = true;
    filter_changed();
}

void TModFilterBar::put_sss_criterion() {
    // The criterion is shown as "SSS" rather than as the query text. Its operator is derived from
    // the whole filter.
    filter_.Put({kStructureField, kStructureCaption, SssOperatorKind(filter_),
                 substructure_->Query(), "SSS"});
}

void TModFilterBar::SetRootOperator(RootOperator root) {
    filter_.root = root;
    filter_changed();
}

void TModFilterBar::PutCriterion(const QString& caption, CriterionOperator op,
                                 const QString& value) {
    for (const auto& [shown, field] : filterable_fields(model_)) {
        if (shown == caption) {
            // Unlike the SSS criterion, an ordinary criterion shows its value in quotes. Adding
            // any criterion switches the filter on.
            filter_.Put({field, caption, op, value, "\"" + value + "\""});
            filter_.active = true;
            filter_changed();
            return;
        }
    }
}

void TModFilterBar::SetFilterActive(bool active) {
    filter_.active = active;
    filter_changed();
}

void TModFilterBar::ClearFilter() {
    filter_.Clear();
    filter_changed();
}

void TModFilterBar::DropSssCacheEntry(const QString& id) {
    substructure_->DropCacheEntry(id);
}

void TModFilterBar::filter_changed() {
    FilterCriterion* sss = filter_.Find(kStructureField);
    if (sss != nullptr) {
        // The SSS operator is derived again on each change, since the root operator may have
        // changed since it was set.
        sss->op = SssOperatorKind(filter_);
    }
    // The warnings apply only when the SSS criterion is combined with at least one other
    // criterion.
    const bool combined = sss != nullptr && filter_.Criteria().size() >= 2;
    or_warning_->setVisible(combined && filter_.root == RootOperator::kOr);
    not_warning_->setVisible(combined && IsNotOperator(filter_.root));
    {
        // Without blocking, setting the check box would emit toggled and call SetFilterActive,
        // which would come back here.
        const QSignalBlocker quiet_check(active_check_);
        const QSignalBlocker quiet_root(root_combo_);
        active_check_->setChecked(filter_.active);
        root_combo_->setCurrentIndex(static_cast<int>(filter_.root));
    }
    filter_text_->setText(filter_.Criteria().empty() ? QString("(no filter)") : filter_.Text());
    // The grid is refiltered only after the filter and its display are settled, so every row is
    // tested against the final criteria.
    sorted_.Refilter();
    emit FilterChanged();
}

bool TModFilterBar::accepts(int source_row) {
    if (!filter_.InEffect()) {
        return true;
    }
    const TRecordTable& table = model_.table();
    // The SSS criterion's placeholder stays out of the combination: alone under OR it would
    // hold on no row, and the grid would show nothing whatever the query.
    if (!filter_.Accepts(table, source_row, kStructureField)) {
        return false;
    }
    // Without an SSS criterion, or with an empty query, the other criteria alone decide the row.
    if (filter_.Find(kStructureField) == nullptr || substructure_->Query().isEmpty()) {
        return true;
    }
    // The record's ID and structure text go to the substructure test together with the root
    // operator.
    return substructure_->Accepts(table.Text(source_row, "ID"),
                                  table.Text(source_row, kStructureField), filter_.root);
}

QWidget* WithFilterBar(QWidget* grid, TModFilterBar* bar) {
    // Stacks the grid above the bar. The grid's stretch of 1 gives it all the extra height, while
    // the bar keeps its own.
    auto* both = new QWidget;
    auto* layout = new QVBoxLayout(both);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(grid, 1);
    layout->addWidget(bar);
    return both;
}

}  // namespace quorvane::admin
