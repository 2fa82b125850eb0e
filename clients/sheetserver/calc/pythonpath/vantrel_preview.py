"""The menu's Preview Cell: the current cell's protein written as a preview file by the
server, and the preview window started on it. The file has one name per user, so a second
start, which only tells the running window to read its own file again, shows the new cell.
The window closes when the office ends."""
import os
import stat
import subprocess
import tempfile
import threading

import unohelper
from com.sun.star.frame import XTerminateListener

from vantrel_calc_server import CommandFailed

SAVE_RENDER_INFO, CONFIG_GET_VALUE = 0x192, 0x201
PREVIEW_PROGRAM = "GlimpseTool"
PREVIEW_FILE = "vantrel-calc-preview.txt"
# The add-in's preview settings in the server's per-user configuration file, with their
# defaults: one-letter codes, 20 residues a line, the structure in its condensed form.
SECTION = "Preview"
SETTINGS = (("SeqResiduesPerLine", "20"), ("Seq3LetterCodes", "0"),
            ("MolRenderingFormat", ""), ("Mol3LetterCodes", "0"))
TRUE_TEXTS, FALSE_TEXTS = ("1", "-1", "true", "yes"), ("0", "false", "no", "")


class PreviewFailed(CommandFailed):
    pass


def preview_folder():
    """The user's runtime folder; without one, a folder of the user's own under the temporary
    folder (the one the preview window keeps its lock in), refused when anyone else could
    reach it, since the window reads whatever file stands there."""
    runtime = os.environ.get("XDG_RUNTIME_DIR", "")
    if runtime:
        return runtime
    folder = os.path.join(tempfile.gettempdir(), "quorvane-%d" % os.getuid())
    try:
        os.mkdir(folder, 0o700)
    except FileExistsError:
        pass
    except OSError as error:
        raise PreviewFailed('The folder "%s" cannot be made: %s' % (folder, error)) from None
    info = os.lstat(folder)
    if not stat.S_ISDIR(info.st_mode) or info.st_uid != os.getuid() or info.st_mode & 0o077:
        raise PreviewFailed('The folder "%s" is not private to this user.' % folder)
    return folder


def preview_settings(server):
    values = [server.invoke(CONFIG_GET_VALUE, [SECTION, key, default])
              for key, default in SETTINGS]
    try:
        per_line = int(values[0])
    except ValueError:
        raise PreviewFailed('The setting "%s" is not a whole number: "%s".'
                            % (SETTINGS[0][0], values[0])) from None
    return per_line, flag(SETTINGS[1][0], values[1]), values[2], flag(SETTINGS[3][0], values[3])


def flag(key, text):
    if text.strip().lower() in TRUE_TEXTS:
        return True
    if text.strip().lower() in FALSE_TEXTS:
        return False
    raise PreviewFailed('The setting "%s" is neither true nor false: "%s".' % (key, text))


def write_preview_file(server, info, protein):
    """A protein the core library cannot read still gives a file: the error as its
    information line."""
    per_line, seq_three, mol_format, mol_three = preview_settings(server)
    path = os.path.join(preview_folder(), PREVIEW_FILE)
    server.invoke(SAVE_RENDER_INFO, [info, protein, path, per_line, seq_three, mol_format,
                                     mol_three])
    return path


def start_preview_window(program, path, environment):
    """Started and left running: the first start is the window itself. Its end is waited for
    on a thread of its own, so that no finished start stays behind as a zombie."""
    if not program or not os.access(program, os.X_OK):
        raise PreviewFailed('The preview window "%s" was not found.' % PREVIEW_PROGRAM)
    try:
        process = subprocess.Popen([program, path], env=environment, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, start_new_session=True)
    except OSError as error:
        raise PreviewFailed('The preview window cannot be started: %s' % error) from None
    threading.Thread(target=process.wait, daemon=True).start()


class WindowCloser(unohelper.Base, XTerminateListener):
    """Closes the preview window when the office ends: a start with "/CLOSE" tells the running
    window to close."""

    def __init__(self, program, environment):
        self.program, self.environment = program, environment

    def queryTermination(self, _event):
        pass

    def notifyTermination(self, _event):
        try:
            subprocess.run([self.program, "/CLOSE"], env=self.environment,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=10, check=False)
        except (OSError, subprocess.SubprocessError):
            pass  # a window that cannot be reached is not one of this office's

    def disposing(self, _event):
        pass


_closer = None


def close_with_office(desktop, program, environment):
    """Once an office has started the window, its end closes the window too."""
    global _closer
    if _closer is None:
        _closer = WindowCloser(program, environment)
        desktop.addTerminateListener(_closer)
    else:
        _closer.program, _closer.environment = program, environment


def column_letters(column):
    letters = ""
    column += 1
    while column:
        column, rest = divmod(column - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return letters


def cell_info(sheet, column, row):
    """The cell's address, and the text of the cell to its left, where a sheet of proteins
    usually keeps their names."""
    info = "%s.%s%d" % (sheet.getName(), column_letters(column), row + 1)
    if column > 0:
        left = sheet.getCellByPosition(column - 1, row)
        if left.getType().value == "TEXT":
            info += ": " + left.getString()
    return info
