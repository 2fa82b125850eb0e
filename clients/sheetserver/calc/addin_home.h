#pragma once
// Where the Calc add-in finds the home folder of the installed programs, and in it the
// functions server. The add-in is unpacked into the user's office profile, far from the
// install, and Calc started from the desktop menu has no variable of ours: so a home named by
// the environment comes first, then the places the setup program installs to. Nothing of the
// machine the add-in was built on is looked at.

#include <string>
#include <vector>

namespace quorvane::sheetserver {

struct HomeSearch {
    std::vector<std::string> variables;  // environment variables naming a home, in order
    std::vector<std::string> installed;  // install places; a leading "~/" is the user's home
};

// VANTREL_FOR_SPREADSHEETS_5_HOME, VANTREL_DESKTOP_5_HOME; ~/.local/lib/vantrel-desktop-5
// ("Just me"), /usr/local/lib/vantrel-desktop-5 ("Everyone").
const HomeSearch& default_home_search();

// The first home named by a set variable, else the first install place that holds the core
// library; empty when there is none.
std::string find_home(const HomeSearch& search = default_home_search());

// The functions server of a home. Throws std::runtime_error with a text for the user when
// there is no home or no server program in it.
std::string server_program(const std::string& home);

}  // namespace quorvane::sheetserver
