#pragma once
// What the administration program decides at its start and in its main window without
// widgets: the core library's home, the database file of the command line, the caption, the
// summary of the modification grid, the picture row height, the place of a dialog and of the
// plug-in values window, and the check of the core library's version.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <string>
#include <vector>

namespace quorvane::admin {

inline constexpr char kHomeSwitch[] = "/VANTREL_DESKTOP_5_HOME=";
inline constexpr char kExpectedCoreVersion[] =
    "Quorvane Vantrel Desktop V2.4 2016-09-10 (r4058, Production,";

// Sets VANTREL_DESKTOP_5_HOME for this process from every argument that begins with the
// switch in any letter case (the last wins); when it is then empty or unset, from the folder
// above the one holding the program file. A program file in the root folder sets nothing.
void ResolveCoreHome(const std::vector<std::string>& arguments, const std::string& program_file);

// The first argument when it names an existing file (not a folder); empty otherwise.
std::string DatabaseArgument(const std::vector<std::string>& arguments);
// Why the first argument cannot be the database file, told before the user is asked for one: it
// names nothing, or a folder or another thing that is no file. Empty without arguments, for the
// home switch and for an existing file.
std::string RefusedDatabaseArgument(const std::vector<std::string>& arguments);

// The caption with "  -  [using local database "name"]"; a name over 60 characters is shown
// as "..." and its last 57.
QString CaptionWithDatabase(const QString& caption, const QString& file_name);

// "1 item shown (all) ", "0 items shown (filtered) ".
QString SummaryText(int rows, bool filtered);

// The picture row height after "+" or "-"; "-" never goes below 10.
int IncreasedRowHeight(int height);
int DecreasedRowHeight(int height);
// A row of the modification grid is its picture and room for a band's text beside it, and
// always fits the band's two lines: the row height of a picture height, and the picture
// height of a row the user dragged to a height (never below 10).
inline constexpr int kRowTextRoom = 30;
int RowHeightOfPicture(int picture_height, int two_text_lines);
int PictureHeightOfRow(int row_height);

// The width of the column that takes a grid's spare width, so that the columns fill the view:
// the view's width less the other columns' widths, never less than the column's least width.
int FillingColumnWidth(const std::vector<int>& widths, int column, int view_width, int least);

// A dialog of the given size centred over the main window, never above or left of the screen's
// origin.
QPoint CenterOver(const QRect& main_window, const QSize& dialog);

// The plug-in values window stands beside the modification editor: its left edge at the
// editor's right edge, its top at the editor's top (frames included).
QPoint PluginWindowTopLeft(const QRect& editor_frame);

// Accepted when a line of the allowed list or the expected text begins the reported version;
// empty lines never match.
bool CoreVersionAccepted(const std::string& reported, const std::vector<std::string>& allowed);
// The lines of the allowed-versions file; a missing or unreadable file gives none.
std::vector<std::string> ReadAllowedVersions(const std::string& path);
// Adds a line to the file; ClientError when the file cannot be written.
void AddAllowedVersion(const std::string& path, const std::string& version);

}  // namespace quorvane::admin
