"""The one functions server of this Calc process, shared by the worksheet functions, the cell
pictures and the menu commands, started on first use with the home folder handed over."""
import os
import threading

import vantrel_build_paths
import vantrel_cell_pictures
import vantrel_sheet_client as client

_lock = threading.Lock()
_server = None
_pictures = None


# Where the setup program installs the home: for the user ("Just me"), then for everyone.
INSTALLED_HOMES = ("~/.local/lib/vantrel-desktop-5", "/usr/local/lib/vantrel-desktop-5")


def home_folder():
    """A home named by the environment, else an installed one (nothing is written to login
    files, so Calc started from the menu has no such variable), else the build's."""
    for name in ("VANTREL_FOR_SPREADSHEETS_5_HOME", "VANTREL_DESKTOP_5_HOME"):
        if os.environ.get(name):
            return os.environ[name]
    for home in INSTALLED_HOMES:
        home = os.path.expanduser(home)
        if os.path.isfile(os.path.join(home, "lib", "libvantrel_desktop.so.5")):
            return home
    built = vantrel_build_paths.HOME
    return built if os.path.isdir(built) else ""


def home_program(home, name, built):
    """An installed home's bin/ folder first, else where the build put the program."""
    installed = os.path.join(home, "bin", name) if home else ""
    if installed and os.access(installed, os.X_OK):
        return installed
    return built


def server_program(home):
    return home_program(home, "VantrelComServer", vantrel_build_paths.SERVER)


def preview_program(home):
    return home_program(home, "GlimpseTool", vantrel_build_paths.PREVIEW)


def server_environment(home):
    """The server's environment: Calc's own, with the home handed over explicitly, so that
    nothing in Calc's process has to change its environment."""
    environment = dict(os.environ)
    if home:
        environment["VANTREL_FOR_SPREADSHEETS_5_HOME"] = home
    return environment


def shared_server(context):
    global _server, _pictures
    with _lock:
        if _server is None:
            home = home_folder()
            _server = client.SheetServer(server_program(home), server_environment(home),
                                         lambda event: _pictures.on_event(event))
            _pictures = vantrel_cell_pictures.CellPictures(context, _server)
    return _server


def cell_pictures(context):
    shared_server(context)
    return _pictures
