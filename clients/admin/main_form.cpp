#include "clients/admin/main_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>

#include "clients/admin/admin_settings.h"
#include "clients/admin/export_files.h"
#include "clients/admin/filling_column.h"
#include "clients/admin/filter_bar.h"
#include "clients/admin/grid_model.h"
#include "clients/admin/import_export_menu.h"
#include "clients/admin/logon_form.h"
#include "clients/admin/modification_editor.h"
#include "clients/admin/options_form.h"
#include "clients/admin/plugin_library.h"
#include "clients/admin/plugin_values_form.h"
#include "clients/admin/start_up.h"
#include "clients/admin/version_check_form.h"
#include "clients/rendering/screen_fitting.h"
#include "clients/shared/client_error.h"
#include "clients/shared/core_library.h"
#include "clients/shared/cursor_guard.h"
#include "clients/shared/desktop_opener.h"
#include "clients/shared/settings_file.h"
#include "clients/shared/shell_utils.h"
#include "clients/shared/window_placement.h"

namespace quorvane::admin {
namespace {

const QString kCaption = "Quorvane Vantrel - admin tool";
const QString kUsersGuide = "VantrelAdmin_2.4_UsersGuide.pdf";

// "+" and "-" for the row height with their label, and the summary at the right.
QHBoxLayout* RowSizingStrip(TMainForm& form, QLabel* summary) {
    auto* sizing = new QHBoxLayout;
    auto* increase = new QPushButton("+");
    auto* decrease = new QPushButton("-");
    increase->setObjectName("IncRowHeightButton");
    decrease->setObjectName("DecRowHeightButton");
    for (QPushButton* button : {increase, decrease}) {
        button->setFixedWidth(28);
        sizing->addWidget(button);
    }
    QObject::connect(increase, &QPushButton::clicked, &form, &TMainForm::IncreaseRowHeight);
    QObject::connect(decrease, &QPushButton::clicked, &form, &TMainForm::DecreaseRowHeight);
    sizing->addWidget(new QLabel("Row height"));
    sizing->addStretch();
    sizing->addWidget(summary);
    return sizing;
}

// The column that shows the field, in its upper or lower row; -1 when none does.
int ColumnOfField(const TGridModel& model, const QString& field) {
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.column(column).field == field || model.column(column).lower_field == field) {
            return column;
        }
    }
    return -1;
}

// The alternative-names grid under its label.
QWidget* PanelWithAltNamesGrid(QTableView* grid) {
    auto* panel = new QWidget;
    panel->setObjectName("AltNamesPanel");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel("&Alternative names");
    label->setBuddy(grid);
    layout->addWidget(label);
    layout->addWidget(grid);
    return panel;
}

// Each band wide enough for the captions of both its fields, with room for the sort arrow; the
// structure pictures get 200 pixels at least, the others 120.
void SizeBandColumns(QTableView& grid, const TGridModel& model) {
    const QFontMetrics metrics(grid.horizontalHeader()->font());
    for (int column = 0; column < model.columnCount(); ++column) {
        const QString caption = model.headerData(column, Qt::Horizontal).toString();
        int caption_width = 0;
        for (const QString& line : caption.split('\n')) {
            caption_width = std::max(caption_width, metrics.horizontalAdvance(line + " \u25B2"));
        }
        const int least = model.column(column).kind == CellKind::kPicture ? 200 : 120;
        grid.setColumnWidth(column, std::max(least, caption_width + 16));
    }
}

}  // namespace

TMainForm::TMainForm(TAbstractDataModule& data, rendering::TUserDialogs& dialogs,
                     const QString& program_folder, QWidget* parent)
    : QMainWindow(parent), data_(data), dialogs_(dialogs), program_folder_(program_folder) {
    setWindowTitle(kCaption);
    rendering::FitWindowsOnScreen();
    resize(1182, 624);
    // The user's guide opened with a viewer missing says so rather than nothing.
    new client::DesktopOpener([this](const QString& text) { dialogs_.ShowError(this, text); },
                              this);
    // The structure frames of the substructure query and of the modification editor read the
    // structure editor from the options dialog and send the user there when none is set.
    options_form_ = new TOptionsForm(dialogs_, program_folder_, this);
    pages_ = new QTabWidget(this);
    pages_->addTab(make_modifications_page(), "Modifications");
    pages_->addTab(make_uniterm_page(), "UniProt terminal naming");
    setCentralWidget(pages_);
    make_menus();
    make_record_editors();
    plugin_values_form_ = CreatePluginValuesForm(this);
    edit_mod_form_->SetPluginValuesForm(plugin_values_form_);
}

TMainForm::~TMainForm() = default;

QTableView* TMainForm::make_grid(TGridModel& model, TGridSortModel& sorted) {
    auto* grid = new QTableView;
    grid->setModel(&sorted);
    grid->setItemDelegate(new TGridDelegate(
        model, [this](const std::string& molfile) { return data_.GetStoredRenderInfo(molfile); },
        grid));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setHorizontalHeader(new TBandHeaderView(sorted, grid));
    grid->setSortingEnabled(true);
    grid->horizontalHeader()->setSortIndicatorShown(false);
    // Rows come in the file's order until the user sorts.
    grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setWordWrap(false);
    // Every caption whole, also before a database fills the grid.
    SizeBandColumns(*grid, model);
    return grid;
}

QWidget* TMainForm::make_modifications_page() {
    mod_model_ =
        std::make_unique<TGridModel>(data_.FindDataSet("ModDataSet"), ModificationGridColumns());
    // A record stored in a form its kind cannot use (by an older program, say) is marked, with
    // the reason and the way to mend it.
    mod_model_->SetRowWarning([this](int row) {
        const TRecordTable& table = data_.FindDataSet("ModDataSet");
        const auto field = [&](const char* name) { return table.Text(row, name).toStdString(); };
        return QString::fromStdString(data_.StoredStructureProblem(
            field("STRUCTURE"), field("RESIDUE_CODE"), field("TERMINAL_ENDPOINT")));
    });
    mod_sorted_ = std::make_unique<TGridSortModel>(*mod_model_);
    alt_names_model_ =
        std::make_unique<TGridModel>(data_.FindDataSet("AltNameDataSet"), AltNameGridColumns());
    alt_names_sorted_ = std::make_unique<TGridSortModel>(*alt_names_model_);

    auto* page = new QWidget;
    summary_label_ = new QLabel;
    summary_label_->setObjectName("ModGridSummaryLabel");
    QHBoxLayout* sizing = RowSizingStrip(*this, summary_label_);

    mod_grid_ = make_grid(*mod_model_, *mod_sorted_);
    mod_grid_->setObjectName("ModGrid");
    filter_bar_ = new TModFilterBar(data_, dialogs_, *options_form_, *mod_model_, *mod_sorted_,
                                    *mod_grid_, PluginFolder());
    connect(filter_bar_, &TModFilterBar::FilterChanged, this, [this] {
        keep_current_row_shown();
        update_summary();
    });
    for (int column = 0; column < mod_model_->columnCount(); ++column) {
        mod_grid_columns_width_ += mod_grid_->columnWidth(column);
    }
    mod_comments_width_ = mod_grid_->columnWidth(ColumnOfField(*mod_model_, "COMMENTS"));
    new TFillingColumn(*mod_grid_, ColumnOfField(*mod_model_, "COMMENTS"));
    alt_names_grid_ = make_grid(*alt_names_model_, *alt_names_sorted_);
    alt_names_grid_->setObjectName("AltNamesGrid");
    alt_names_filling_ =
        new TFillingColumn(*alt_names_grid_, ColumnOfField(*alt_names_model_, "COMMENTS"));

    alt_names_panel_ = PanelWithAltNamesGrid(alt_names_grid_);

    splitter_ = new QSplitter(Qt::Vertical);
    splitter_->addWidget(WithFilterBar(mod_grid_, filter_bar_));
    splitter_->addWidget(alt_names_panel_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(sizing);
    layout->addWidget(splitter_);

    connect(mod_grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { follow_current_modification(); });
    connect(mod_sorted_.get(), &QAbstractItemModel::modelReset, this, [this] { update_summary(); });
    connect(mod_sorted_.get(), &QAbstractItemModel::rowsInserted, this,
            [this] { update_summary(); });
    connect(mod_sorted_.get(), &QAbstractItemModel::rowsRemoved, this,
            [this] { update_summary(); });
    update_summary();
    // Rows are sized by dragging a row's edge in the row header, all of them at once.
    mod_grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    connect(mod_grid_->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int, int, int new_height) { row_dragged(new_height); });
    apply_row_height();
    return page;
}

QWidget* TMainForm::make_uniterm_page() {
    uni_term_model_ =
        std::make_unique<TGridModel>(data_.FindDataSet("UniTermDataSet"), UniTermGridColumns());
    uni_term_sorted_ = std::make_unique<TGridSortModel>(*uni_term_model_);
    uni_term_grid_ = make_grid(*uni_term_model_, *uni_term_sorted_);
    uni_term_grid_->setObjectName("UniTermGrid");
    uni_term_filling_ =
        new TFillingColumn(*uni_term_grid_, ColumnOfField(*uni_term_model_, "COMMENTS"));
    return uni_term_grid_;
}

void TMainForm::make_menus() {
    const auto add = [this](QMenu* menu, const QString& caption, auto slot) {
        QAction* action = menu->addAction(caption);
        connect(action, &QAction::triggered, this, slot);
        actions_.push_back(action);
        return action;
    };
    QMenu* file = menuBar()->addMenu("&File");
    add_new_menu(file);
    import_export_ = new TImportExportMenu(
        *this, data_, dialogs_, client::core(),
        [this] {
            return ShownRecords{ShownIds(*mod_grid_->model(), mod_model_->table()),
                                ShownIds(*uni_term_grid_->model(), uni_term_model_->table())};
        },
        [this] { Refresh(); });
    for (QAction* action : import_export_->AddActions(*file)) {
        actions_.push_back(action);
    }
    exit_action_ = add(file, "E&xit", &QWidget::close);
    QMenu* view = menuBar()->addMenu("&View");
    add(view, "&Refresh", [this] { run([this] { Refresh(); }); })->setShortcut(Qt::Key_F5);
    QMenu* tools = menuBar()->addMenu("&Tools");
    add(tools, "&Options...", &TMainForm::ShowOptions);
    QMenu* help = menuBar()->addMenu("&Help");
    add(help, "User's guide (PDF)", [this] { run([this] { ShowUsersGuide(); }); });
    add(help, "&About...", &TMainForm::ShowAbout);
}

void TMainForm::run(const std::function<void()>& action) {
    dialogs_.ShowErrorsOf(this, action);
}

bool TMainForm::Start(const std::vector<std::string>& arguments) {
    const std::string settings_refusal = apply_window_settings();
    // Told once, over the window as it stays: its database shown, or the reason it has none.
    const auto tell_settings_refusal = [&] {
        dialogs_.ShowErrorsOf(this, client::kSettingsReadErrorTitle, [&] {
            if (!settings_refusal.empty()) {
                throw client::ClientError(settings_refusal);
            }
        });
    };
    bool opened = false;
    try {
        opened = open_first_database(arguments);
    } catch (const std::exception&) {
        tell_settings_refusal();
        throw;
    }
    tell_settings_refusal();
    if (!opened) {
        return false;
    }
    mod_grid_->setFocus();
    remind_of_backup();
    return true;
}

bool TMainForm::open_first_database(const std::vector<std::string>& arguments) {
    // An export or a backup killed between the renames of its set left it part new and part
    // old: it is completed before anything reads it.
    for (const std::string& waiting : CompleteNotedSets()) {
        dialogs_.ShowMessage(this, "VantrelAdmin", QString::fromStdString(waiting),
                             rendering::TUserDialogs::Icon::kWarning);
    }
    const std::string given = DatabaseArgument(arguments);
    if (!given.empty()) {
        OpenDatabase(given);
    } else {
        const std::string refused = RefusedDatabaseArgument(arguments);
        if (!refused.empty()) {
            dialogs_.ShowMessage(this, "Startup error", QString::fromStdString(refused),
                                 rendering::TUserDialogs::Icon::kWarning);
        }
        TMyLogonForm logon(dialogs_, this);
        while (!data_.IsOpen()) {
            if (logon.exec() != QDialog::Accepted) {
                return false;
            }
            dialogs_.ShowErrorsOf(this, "Startup error",
                                  [&] { OpenDatabase(logon.FileName().toStdString()); });
        }
    }
    return true;
}

void TMainForm::OpenDatabase(const std::string& file_name) {
    // A file that failed before may have disabled the menus; each file is judged on its own,
    // and the caption names a database only once one is in use.
    enable_database_actions(true, true);
    setWindowTitle(kCaption);
    data_.OpenDatabaseFile(file_name);
    check_database_version(file_name);
    setWindowTitle(CaptionWithDatabase(kCaption, QString::fromStdString(file_name)));
    check_core_version();
    data_.OpenDataSets();
    show_tables();
}

void TMainForm::check_database_version(const std::string& file_name) {
    const std::string version = data_.GetDatabaseVersion();
    if (version == "5") {
        return;
    }
    // A version that cannot be read is no other version: the file is damaged or no database
    // of ours, and SQLite says why.
    if (version.starts_with(kUnreadableDatabaseVersion)) {
        const std::string reason =
            client::SQLiteReason(version.substr(kUnreadableDatabaseVersion.size()));
        // Nothing can be read, not even for an export.
        enable_database_actions(false, false);
        // Fails the opening, as any file that cannot be opened does.
        throw client::ClientError("The database file \"" + file_name +
                                  "\" cannot be read as a Vantrel database: it is damaged, or it "
                                  "is no database of this program.\n\nSQLite's reason: " +
                                  reason);
    }
    dialogs_.ShowMessage(
        this, "Database version mismatch",
        "The database file you opened is incompatible with this version of Vantrel Admin.\n\n"
        "This application is only compatible with databases that report version 5\n"
        "but the database reports \"" +
            QString::fromStdString(version) +
            "\".\n\n"
            "All menu items in VantrelAdmin except database export (which may work for this "
            "database version) have been disabled.",
        rendering::TUserDialogs::Icon::kError);
    enable_database_actions(false, true);
}

void TMainForm::enable_database_actions(bool enabled, bool export_enabled) {
    for (QAction* action : actions_) {
        // Leaving the program never needs a database.
        action->setEnabled(enabled || action == exit_action_);
    }
    if (QAction* export_action = import_export_->ExportAction()) {
        export_action->setEnabled(export_enabled);
    }
}

void TMainForm::check_core_version() {
    const std::string reported = data_.GetCoreVersion();
    if (CoreVersionAccepted(reported, ReadAllowedVersions(GetAllowedVersionsPath()))) {
        return;
    }
    if (version_form_ == nullptr) {
        version_form_ = new TVersionCheckForm(dialogs_, GetAllowedVersionsPath(), this);
    }
    version_form_->ShowVersions(kExpectedCoreVersion, reported);
    version_form_->adjustSize();
    version_form_->move(CenterOver(geometry(), version_form_->size()));
    version_form_->exec();
}

void TMainForm::show_tables() {
    for (QTableView* grid : {mod_grid_, alt_names_grid_, uni_term_grid_}) {
        grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    }
    if (mod_sorted_->rowCount() > 0) {
        mod_grid_->setCurrentIndex(mod_sorted_->index(0, 0));
    }
    apply_row_height();
    update_summary();
    uni_term_grid_->resizeColumnsToContents();
    uni_term_filling_->Refit();
}

void TMainForm::follow_current_modification() {
    const QModelIndex current = mod_grid_->currentIndex();
    if (!current.isValid()) {
        return;
    }
    run([&] { data_.SelectModification(mod_sorted_->mapToSource(current).row()); });
    alt_names_grid_->resizeColumnsToContents();
    alt_names_filling_->Refit();
}

void TMainForm::keep_current_row_shown() {
    if (mod_grid_->currentIndex().isValid()) {
        return;
    }
    // The filter hid the current row: the first shown row becomes current, and with none shown
    // the alternative names of a hidden row go too.
    if (mod_sorted_->rowCount() > 0) {
        mod_grid_->setCurrentIndex(mod_sorted_->index(0, 0));
    } else {
        run([this] { data_.SelectModification(-1); });
    }
}

void TMainForm::update_summary() {
    summary_label_->setText(SummaryText(mod_sorted_->rowCount(), filter_bar_->FilterInEffect()));
}

void TMainForm::apply_row_height() {
    // The picture sets the row height, with room for a band's two lines beside it (80 pixels
    // at the start); two lines of text always fit.
    // Setting the default size resizes every row, each reported as a resize.
    applying_row_height_ = true;
    mod_grid_->verticalHeader()->setDefaultSectionSize(
        RowHeightOfPicture(picture_height_, two_text_lines()));
    applying_row_height_ = false;
}

int TMainForm::two_text_lines() const {
    return 2 * QFontMetrics(mod_grid_->font()).height() + 6;
}

void TMainForm::row_dragged(int new_height) {
    if (applying_row_height_) {
        return;
    }
    picture_height_ = PictureHeightOfRow(new_height);
    apply_row_height();
}

void TMainForm::IncreaseRowHeight() {
    picture_height_ = IncreasedRowHeight(picture_height_);
    apply_row_height();
}

void TMainForm::DecreaseRowHeight() {
    picture_height_ = DecreasedRowHeight(picture_height_);
    apply_row_height();
}

void TMainForm::Refresh() {
    const auto busy = client::NewCursorGuard();
    if (pages_->currentIndex() == 0) {
        data_.ReloadModifications();
    } else if (pages_->currentIndex() == 1) {
        data_.ReloadUniTermNames();
    } else {
        throw client::ClientError(
            "Internal bug: Cannot determine what to refresh (you are viewing an unanticipated "
            "tab).");
    }
}

void TMainForm::ShowOptions() {
    options_form_->LoadSettings();
    options_form_->move(CenterOver(geometry(), options_form_->size()));
    options_form_->exec();
}

void TMainForm::ShowUsersGuide() {
    for (const QString& path :
         {program_folder_ + "/../doc/" + kUsersGuide, program_folder_ + "/" + kUsersGuide}) {
        if (QFile::exists(path)) {
            // Named in a message should no program open it: the path without "..".
            client::ShellOpen(QFileInfo(path).canonicalFilePath().toStdString());
            return;
        }
    }
    throw client::ClientError("Unable to locate the User's Guide \"" + kUsersGuide.toStdString() +
                              "\".");
}

QRect TMainForm::FirstGeometry(QRect available) const {
    QRect first = client::FirstWindowGeometry(available);
    // Beside the columns: the row numbers, the scroll bar, the grid's and the page's frames.
    const int row_numbers = fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16;
    const int scroll_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The comments take what is left; room for a common comment of some 40 characters.
    const int comments = fontMetrics().averageCharWidth() * 40;
    const int wanted = mod_grid_columns_width_ + std::max(comments - mod_comments_width_, 0) +
                       row_numbers + scroll_bar + 60;
    if (wanted > first.width()) {
        const int width = std::min(wanted, available.width());
        first.setLeft(available.left() + (available.width() - width) / 2);
        first.setWidth(width);
    }
    return first;
}

std::string TMainForm::apply_window_settings() {
    const QRect first = FirstGeometry(client::AvailableScreen());
    const WindowSettings first_start{
        .left = first.left(), .top = first.top(), .width = first.width(), .height = first.height()};
    WindowSettings window = first_start;
    // A settings file that cannot be read leaves the defaults, and the file alone.
    std::string refusal;
    try {
        const std::unique_ptr<client::SettingsFile> settings = OpenSettings();
        window = ReadWindowSettings(*settings, first_start);
        refusal = settings->Refusal();
    } catch (const std::exception& error) {
        refusal = error.what();
    }
    // The settings keep the inner geometry; placing goes by the frame's corner.
    const QPoint frame_offset = geometry().topLeft() - pos();
    rendering::PlaceWindow(*this, QRect(QPoint(window.left, window.top) - frame_offset,
                                        QSize(window.width, window.height)));
    picture_height_ = std::max(window.picture_height, 10);
    apply_row_height();
    const int total = splitter_->height();
    splitter_->setSizes({std::max(total - window.alt_names_height, 1), window.alt_names_height});
    alt_names_panel_->resize(alt_names_panel_->width(), window.alt_names_height);
    keep_rows_in_view();
    return refusal;
}

void TMainForm::keep_rows_in_view() {
    // Laid out at the size just given.
    layout()->activate();
    const int least_view = kRowsInView * mod_grid_->verticalHeader()->defaultSectionSize();
    const int missing = least_view - mod_grid_->viewport()->height();
    if (missing > 0) {
        // The alternative names give up room first, down to their own least height.
        const QList<int> sizes = splitter_->sizes();
        const int spare =
            std::max(sizes.value(1) - alt_names_panel_->minimumSizeHint().height(), 0);
        const int taken = std::min(spare, missing);
        splitter_->setSizes({sizes.value(0) + taken, sizes.value(1) - taken});
        layout()->activate();
    }
    // Lower rows, with smaller pictures, than the "-" button makes them if need be; never lower
    // than their two lines of text.
    const int row = std::max(mod_grid_->viewport()->height() / kRowsInView, two_text_lines());
    if (row < mod_grid_->verticalHeader()->defaultSectionSize()) {
        picture_height_ = row - kRowTextRoom;
        apply_row_height();
    }
}

void TMainForm::save_window_settings() {
    try {
        auto settings = OpenSettings();
        WindowSettings window;
        window.left = geometry().left();
        window.top = geometry().top();
        window.width = geometry().width();
        window.height = geometry().height();
        window.alt_names_height = splitter_->sizes().value(1, alt_names_panel_->height());
        window.picture_height = picture_height_;
        WriteWindowSettings(*settings, window);
        SaveSettingsUnlessRefused(*settings);
    } catch (const std::exception& error) {
        dialogs_.ShowMessage(this, client::kSettingsSaveErrorTitle,
                             QString::fromStdString(client::WithoutErrorClass(error.what())),
                             rendering::TUserDialogs::Icon::kError);
    }
}

void TMainForm::remind_of_backup() {
    try {
        auto settings = OpenSettings();
        const OptionsSettings options = ReadOptionsSettings(*settings);
        BackupState state = ReadBackupState(*settings);
        // Unreadable settings do not say whether the user decided.
        if (!settings->Refusal().empty() || options.backup_enabled || state.user_reminded ||
            QFile::exists(QString::fromStdString(client::CoreLibrary::GetCoreHomeDir()) +
                          "NoBackupReminders.txt")) {
            return;
        }
        dialogs_.ShowMessage(this, "VantrelAdmin",
                             "You have not decided on regular backups of the modification "
                             "database. The Options window will now open so you can choose a "
                             "backup plan.",
                             rendering::TUserDialogs::Icon::kInformation);
        state.user_reminded = true;
        WriteBackupState(*settings, state);
        SaveSettings(*settings);
    } catch (const std::exception& error) {
        dialogs_.ShowError(this, QString::fromUtf8(error.what()));
        return;
    }
    options_form_->LoadSettings();
    options_form_->SelectBackupPage();
    options_form_->move(CenterOver(geometry(), options_form_->size()));
    options_form_->exec();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    save_window_settings();
    import_export_->BackUpIfDue();
    event->accept();
}

}  // namespace quorvane::admin
