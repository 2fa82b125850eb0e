#pragma once
// The main window of the administration program: the modifications with their structure
// pictures and alternative names on one page, the UniProt terminal names on another, the
// menus, the window geometry kept in the settings, and the start on one database.

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "clients/admin/abstract_data_module.h"
#include "clients/rendering/user_dialogs.h"

class QAction;
class QDialog;
class QMenu;
class QLabel;
class QSplitter;
class QTabWidget;
class QTableView;
class QWidget;

namespace quorvane::admin {

class TEditAltNameForm;
class TEditModForm;
class TEditUniTermForm;
class TFillingColumn;
class TGridModel;
class TImportExportMenu;
class TGridSortModel;
class TModFilterBar;
class TOptionsForm;
class TPluginValuesForm;
class TVersionCheckForm;

class TMainForm : public QMainWindow {
    Q_OBJECT

  public:
    static constexpr int kInitialPictureHeight = 50;
    // The modification grid opens with at least this many whole rows in view, lowered to fit
    // where the screen is small.
    static constexpr int kRowsInView = 3;

    // program_folder holds the program, its user's guide lookup and the editor bridge.
    TMainForm(TAbstractDataModule& data, rendering::TUserDialogs& dialogs,
              const QString& program_folder, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The first show: the stored geometry, the database of the command line or one the user
    // chooses, the backup reminder. False when the user cancelled the choice of a database.
    bool Start(const std::vector<std::string>& arguments);
    // Opens the file, checks the database and core versions and shows the tables.
    void OpenDatabase(const std::string& file_name);

    void Refresh();
    void ShowOptions();
    void ShowUsersGuide();
    void IncreaseRowHeight();
    void DecreaseRowHeight();
    int PictureHeight() const { return picture_height_; }
    // Where the window opens when the settings keep no geometry: two thirds of the free area
    // (at least 900 x 650), and wide enough for every column of the modification grid where
    // the area has room.
    QRect FirstGeometry(QRect available) const;

    // The record editors and the about box (main_form_editors.cpp).
    void NewModification();
    void NewAltName();
    void NewUniTermName();
    void EditCurrentModification();
    void EditCurrentAltName();
    void EditCurrentUniTermName();
    void ShowAbout();
    TEditModForm* EditModForm() const { return edit_mod_form_; }
    TEditAltNameForm* EditAltNameForm() const { return edit_alt_name_form_; }
    TEditUniTermForm* EditUniTermForm() const { return edit_uni_term_form_; }

    QTabWidget* Pages() const { return pages_; }
    QTableView* ModGrid() const { return mod_grid_; }
    QTableView* AltNamesGrid() const { return alt_names_grid_; }
    QTableView* UniTermGrid() const { return uni_term_grid_; }
    QLabel* SummaryLabel() const { return summary_label_; }
    QWidget* AltNamesPanel() const { return alt_names_panel_; }
    const std::vector<QAction*>& Actions() const { return actions_; }
    TImportExportMenu& ImportExport() const { return *import_export_; }
    TModFilterBar* FilterBar() const { return filter_bar_; }
    TOptionsForm* OptionsForm() const { return options_form_; }
    // The pKa values window beside the modification editor; none without the plug-in host.
    TPluginValuesForm* PluginValuesForm() const { return plugin_values_form_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QWidget* make_modifications_page();
    QWidget* make_uniterm_page();
    void make_menus();
    QTableView* make_grid(TGridModel& model, TGridSortModel& sorted);
    // The stored geometry and row height; the reason when the settings file cannot be read.
    std::string apply_window_settings();
    // The database of the command line, or one the user chooses; false when the user cancelled.
    bool open_first_database(const std::vector<std::string>& arguments);
    // Room for kRowsInView rows of the modification grid: taken from the alternative names, then
    // by lower rows.
    void keep_rows_in_view();
    void save_window_settings();
    void check_database_version(const std::string& file_name);
    void check_core_version();
    // The menu entries but "Exit" (which always works), and "Export..." on its own.
    void enable_database_actions(bool enabled, bool export_enabled);
    void show_tables();
    void follow_current_modification();
    void keep_current_row_shown();
    void update_summary();
    void apply_row_height();
    // The least row height: a band's two lines of text.
    int two_text_lines() const;
    // The user dragged a row's edge: every row takes that height.
    void row_dragged(int new_height);
    void remind_of_backup();
    void run(const std::function<void()>& action);
    void make_record_editors();
    void add_new_menu(QMenu* file);
    void select_current_row(QTableView* grid, TGridSortModel& sorted, TRecordTable& table);
    void show_record_editor(QDialog& editor);

    TAbstractDataModule& data_;
    rendering::TUserDialogs& dialogs_;
    QString program_folder_;
    int picture_height_ = kInitialPictureHeight;
    int mod_grid_columns_width_ = 0;  // every column at its least width
    int mod_comments_width_ = 0;      // the comments' least width
    bool applying_row_height_ = false;

    QTabWidget* pages_ = nullptr;
    QTableView* mod_grid_ = nullptr;
    QTableView* alt_names_grid_ = nullptr;
    QTableView* uni_term_grid_ = nullptr;
    TFillingColumn* alt_names_filling_ = nullptr;
    TFillingColumn* uni_term_filling_ = nullptr;
    QLabel* summary_label_ = nullptr;
    QWidget* alt_names_panel_ = nullptr;
    QSplitter* splitter_ = nullptr;
    std::vector<QAction*> actions_;
    QAction* exit_action_ = nullptr;
    std::unique_ptr<TGridModel> mod_model_, alt_names_model_, uni_term_model_;
    std::unique_ptr<TGridSortModel> mod_sorted_, alt_names_sorted_, uni_term_sorted_;
    TOptionsForm* options_form_ = nullptr;
    TVersionCheckForm* version_form_ = nullptr;
    TEditModForm* edit_mod_form_ = nullptr;
    TEditAltNameForm* edit_alt_name_form_ = nullptr;
    TEditUniTermForm* edit_uni_term_form_ = nullptr;
    TImportExportMenu* import_export_ = nullptr;
    TModFilterBar* filter_bar_ = nullptr;
    TPluginValuesForm* plugin_values_form_ = nullptr;
};

}  // namespace quorvane::admin
