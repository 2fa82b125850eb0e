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

// A home folder, without a trailing '/', and the environment variable that named it (empty for
// an install place, and for no home at all).
struct Home {
    std::string folder;
    std::string variable;
};

// The first home named by a set variable, else the first install place that holds the core
// library; an empty folder when there is none.
Home find_home(const HomeSearch& search = default_home_search());

// The functions server of a home. Throws std::runtime_error with a text for the user when
// there is no home or no server program in it, naming the variable that named the home: a
// variable left behind by an earlier install is the usual cause.
std::string server_program(const Home& home);

}  // namespace quorvane::sheetserver
