"""A LibreOffice profile of its own with vantrel-calc.oxt installed, for the Calc tests and
benchmarks: nothing is written to the user's profile or home.

    calc_office.py install ROOT OXT     make ROOT/ afresh (profile, packages, home) and
                                        install OXT there
    calc_office.py convert ROOT DOCUMENT OUT_DIR TARGET HOME
                                        open DOCUMENT with that profile and write it as
                                        TARGET (a filter spec) into OUT_DIR
    calc_office.py recalc ROOT DOCUMENT HOME TIMES
                                        open DOCUMENT in an office with that profile (which
                                        calculates it) and recalculate it TIMES times; prints
                                        "open" and the seconds of the opening, the seconds of
                                        each recalculation, one a line, then "errors" and the
                                        count of cells whose value is an error

unopkg writes below $HOME and $XDG_CONFIG_HOME whatever its flags say, so both point into
ROOT as well. A profile that Calc has never started takes seconds on each start until it holds
the last-version settings; they are written before the first start.
"""
import faulthandler
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

EXTENSION_ID = "org.quorvane.vantrel.calc"
OFFICE = "soffice"
UNOPKG = "unopkg"
STARTED = time.monotonic()
# Seconds after which a test that has not ended prints where its office and server are and
# ends them, before the test runner's own timeout kills the test and leaves nothing to read.
DEADLINE = os.environ.get("CALC_TEST_DEADLINE")
# Seconds an office gets to end when asked, outside a test with a deadline.
ENDING_SECONDS = 120
POS_SIZE = 15  # com.sun.star.awt.PosSize.POSSIZE


def log(text):
    """A step of a long test, timed from the test's start: the last one a failing test printed
    says where it was."""
    print("[%6.1f s] %s" % (time.monotonic() - STARTED, text), file=sys.stderr, flush=True)


def test_arguments(count):
    """What an office test is given: its first count arguments (each None when they are not
    all given), whether --display follows them, and the arguments left for unittest."""
    given = sys.argv[1:count + 1]
    rest = sys.argv[count + 1:]
    return (tuple(given) if len(given) == count else (None,) * count, "--display" in rest,
            sys.argv[:1] + [argument for argument in rest if argument != "--display"])


def properties(**values):
    """The values as the PropertyValue tuple that UNO calls take."""
    from com.sun.star.beans import PropertyValue
    found = []
    for name, value in values.items():
        found.append(PropertyValue())
        found[-1].Name, found[-1].Value = name, value
    return tuple(found)


def descendants(pid):
    """The processes below pid, children first."""
    children = {}
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % entry, encoding="utf-8", errors="replace") as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, waiting = [], [pid]
    while waiting:
        for child in children.get(waiting.pop(), []):
            found.append(child)
            waiting.append(child)
    return found


def print_backtraces(pids):
    """Every thread's stack of the office and server processes among pids, on stderr."""
    for pid in pids:
        try:
            with open("/proc/%d/comm" % pid, encoding="utf-8") as comm:
                name = comm.read().strip()
        except OSError:
            continue
        if not name.startswith(("soffice.bin", "VantrelComServ")):
            continue
        try:
            traced = subprocess.run(["gdb", "-batch", "-nx", "-p", str(pid), "-ex",
                                     "thread apply all bt 30"], capture_output=True, text=True,
                                    timeout=90)
            log("threads of %s (%d):\n%s" % (name, pid, traced.stdout))
        except (OSError, subprocess.TimeoutExpired) as failed:
            log("no threads of %s (%d): %s" % (name, pid, failed))


def office_flags(root):
    url = "file://" + os.path.abspath(root)
    return ["-env:UserInstallation=%s/profile" % url,
            "-env:UNO_SHARED_PACKAGES=%s/packages" % url,
            "-env:UNO_SHARED_PACKAGES_CACHE=%s/packages/cache" % url]


def office_environment(root, home=None):
    environment = dict(os.environ)
    environment["HOME"] = os.path.join(root, "home")
    environment["XDG_CONFIG_HOME"] = os.path.join(root, "config")
    environment.pop("SESSION_MANAGER", None)
    if home:
        environment["VANTREL_FOR_SPREADSHEETS_5_HOME"] = home
    return environment


def office_version():
    text = subprocess.run([OFFICE, "--version"], capture_output=True, text=True,
                          timeout=60).stdout
    found = re.search(r"(\d+)\.(\d+)\.[\d.]+ (\S+)", text)
    if not found:
        raise RuntimeError("Cannot read the office version from: " + text)
    return "%s.%s" % found.group(1, 2), found.group(3)


SEED = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry"
 xmlns:xs="http://www.w3.org/2001/XMLSchema"
 xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Setup/Office"><prop oor:name="ooSetupInstCompleted" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Setup/Office"><prop oor:name="LastCompatibilityCheckID" oor:op="fuse"><value>{build}</value></prop></item>
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>{version}</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="ODFRecalcMode" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooLocale" oor:op="fuse"><value>en-US</value></prop></item>
</oor:items>
"""


def seed_profile(root):
    version, build = office_version()
    user = os.path.join(root, "profile", "user")
    for folder in (user, os.path.join(root, "home"), os.path.join(root, "config"),
                   os.path.join(root, "packages")):
        os.makedirs(folder, exist_ok=True)
    with open(os.path.join(user, "registrymodifications.xcu"), "w", encoding="utf-8") as out:
        out.write(SEED.format(version=version, build=build))


def install(root, oxt):
    """Installs the extension and checks that it is registered: a failed add can leave it
    listed as registered, so the listing of its parts is read as well."""
    if os.path.isdir(root):
        shutil.rmtree(root)
    seed_profile(root)
    environment = office_environment(root)
    flags = office_flags(root)
    added = subprocess.run([UNOPKG, "add", "--shared", "--force"] + flags + [oxt],
                           env=environment, capture_output=True, text=True, timeout=120)
    if added.returncode != 0:
        raise RuntimeError("unopkg add failed: " + added.stdout + added.stderr)
    listing = subprocess.run([UNOPKG, "list", "--shared"] + flags, env=environment,
                             capture_output=True, text=True, timeout=120).stdout
    if EXTENSION_ID not in listing or "is registered: no" in listing or \
            listing.count("is registered: yes") < 4:
        raise RuntimeError("vantrel-calc.oxt is not registered:\n" + listing)


def convert(root, document, out_dir, target, home, timeout=60):
    """Opens the document headless, recalculates and writes it as target (a filter spec);
    gives the seconds it took."""
    started = time.monotonic()
    subprocess.run(["timeout", str(timeout), OFFICE, "--headless", "--norestore"] +
                   office_flags(root) + ["--convert-to", target, "--outdir", out_dir, document],
                   env=office_environment(root, home), check=True, capture_output=True)
    return time.monotonic() - started


class OfficeSession:
    """A headless office with the profile, driven over UNO through a pipe of its own; with
    display, one with windows on its X11 display plug-in (on the display that DISPLAY names).
    With autosave, the office keeps AutoRecovery on (which --norestore turns off) but offers no
    recovery of an earlier office's documents at its start. With file_limit, no file the office
    or its server writes grows beyond that many bytes: one that would ends the process."""

    def __init__(self, root, home, display=False, autosave=False, file_limit=None):
        import uno  # only the UNO tests need the bridge
        pipe = "vantrel_test_%d" % os.getpid()
        environment = office_environment(root, home)
        if display:
            environment["SAL_USE_VCLPLUGIN"] = "gen"
        if autosave:
            environment["OOO_DISABLE_RECOVERY"] = "1"
        self.display = display
        self.root = root
        # A group of its own, so that the office and its server end with the session.
        self.process = subprocess.Popen(
            [OFFICE] + ([] if autosave else ["--norestore"]) +
            ([] if display else ["--headless", "--invisible"]) +
            office_flags(root) + ["--accept=pipe,name=%s;urp;" % pipe], env=environment,
            start_new_session=True,
            preexec_fn=None if file_limit is None else lambda: resource.setrlimit(
                resource.RLIMIT_FSIZE, (file_limit, file_limit)))
        self.watchdog = None
        if DEADLINE:
            self.watchdog = threading.Timer(
                max(1.0, float(DEADLINE) - (time.monotonic() - STARTED)), self.overdue)
            self.watchdog.daemon = True
            self.watchdog.start()
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + 120  # a busy machine starts an office slowly
        while True:
            try:
                context = resolver.resolve(
                    "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:  # noqa: BLE001 - not listening yet
                if self.process.poll() is not None or time.monotonic() > deadline:
                    self.kill()
                    raise
                time.sleep(0.2)
        self.context = context
        self.desktop = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", context)

    def place_window(self, document, width, height):
        """Gives the document's window that size at the screen's corner, as a user has it:
        without a window manager it is one pixel wide and shows no cell. Headless, nothing."""
        if self.display:
            document.getCurrentController().getFrame().getContainerWindow().setPosSize(
                0, 0, width, height, POS_SIZE)

    def hide_tip_of_the_day(self):
        misc = self.settings("/org.openoffice.Office.Common/Misc")
        misc.ShowTipOfTheDay = False
        misc.commitChanges()

    def backup_folder(self):
        """Where AutoRecovery writes its copies of the open documents."""
        return os.path.join(self.root, "profile", "user", "backup")

    def settings(self, path):
        """The office's settings below the path, to change and commit."""
        from com.sun.star.beans import PropertyValue
        node = PropertyValue()
        node.Name, node.Value = "nodepath", path
        return self.context.ServiceManager.createInstanceWithContext(
            "com.sun.star.configuration.ConfigurationProvider", self.context
        ).createInstanceWithArguments("com.sun.star.configuration.ConfigurationUpdateAccess",
                                      (node,))

    def set_autosave(self, enabled, minutes):
        """Turns AutoRecovery of the open documents on or off, at that interval; gives what
        was set before, (enabled, minutes)."""
        settings = self.settings("/org.openoffice.Office.Recovery/AutoSave")
        before = settings.Enabled, settings.TimeIntervall
        settings.Enabled, settings.TimeIntervall = enabled, minutes
        settings.commitChanges()
        return before

    def set_recalculation_on_load(self, mode):
        """How Calc calculates the workbooks it opens (0 always, 1 never, 2 asks); gives what
        was set before."""
        settings = self.settings("/org.openoffice.Office.Calc/Formula/Load")
        before = settings.ODFRecalcMode
        settings.ODFRecalcMode = mode
        settings.commitChanges()
        return before

    def new_spreadsheet(self):
        from com.sun.star.beans import PropertyValue
        hidden = PropertyValue()  # a shown window needs a display, even headless
        hidden.Name, hidden.Value = "Hidden", not self.display
        return self.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (hidden,))

    def commands_document(self):
        """A new spreadsheet made the current document, and the add-in's menu commands, which
        act on the current document as the menu's do (a hidden one must be made current)."""
        document = self.new_spreadsheet()
        document.getCurrentController().getFrame().activate()
        commands = self.context.ServiceManager.createInstanceWithContext(
            "org.quorvane.vantrel.Commands", self.context)
        return document, commands

    def answers(self):
        """Whether the office runs and its bridge is the one this session made: an office that
        crashed and started again has a new one, and the documents of the old one are gone."""
        if self.process.poll() is not None:
            return False
        try:
            self.desktop.getCurrentComponent()
            return True
        except Exception:  # noqa: BLE001 - a disposed bridge raises whatever it raises
            return False

    def kill(self):
        """Ends the office and every process it started, its server among them."""
        for pid in [self.process.pid] + descendants(self.process.pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        self.process.wait()

    def window_titles(self):
        """The titles of the office's top windows: a dialog nobody answers shows here."""
        toolkit = self.context.ServiceManager.createInstanceWithContext(
            "com.sun.star.awt.Toolkit", self.context)
        return [toolkit.getTopWindow(index).AccessibleContext.AccessibleName
                for index in range(toolkit.getTopWindowCount())]

    def tell_where(self):
        """Where the test's threads, the office and its server are, on stderr."""
        log("the test's threads:")
        faulthandler.dump_traceback(file=sys.stderr, all_threads=True)
        print_backtraces(descendants(self.process.pid))
        # Asked last and not waited for long: an office that does not answer would hold it.
        answered = []
        asking = threading.Thread(target=lambda: answered.append(self.window_titles()),
                                  daemon=True)
        asking.start()
        asking.join(20)
        log("the office's windows: %r" % answered[0] if answered else
            "the office's windows: no answer within 20 s")

    def overdue(self):
        log("The test did not end within %s s; where it is:" % DEADLINE)
        self.tell_where()
        self.kill()
        os._exit(1)

    def ask_to_end(self):
        """Asks the office to end, on a thread of its own: the call returns, or fails, only as
        the office goes. Gives the event set then."""
        asked = threading.Event()

        def terminate():
            try:
                self.desktop.terminate()
            except Exception:  # noqa: BLE001 - the bridge goes down with the office
                pass
            asked.set()
        threading.Thread(target=terminate, daemon=True).start()
        return asked

    def close(self):
        """Asks the office to end and waits for it. Ending may take long (the office writes
        its recovery data, say), and may hang: a test with a deadline keeps it armed until the
        office has ended, so that it says where the office stands; without one, an office that
        has not ended in the ending time is shown and killed."""
        asked = self.ask_to_end()
        if asked.wait(None if self.watchdog is not None else ENDING_SECONDS):
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                log("the office still ran 30 s after it was asked to end")
                self.kill()
        else:
            log("The office did not end within %d s of being asked; where it is:" %
                ENDING_SECONDS)
            self.tell_where()
            self.kill()
        if self.watchdog is not None:
            self.watchdog.cancel()


class WorkbookWindows:
    """For an office test case whose class holds `office` (an OfficeSession) and `folder` (a
    temporary directory), as `start_office` makes them: workbooks in windows of one size with row 1 in view, closed unmodified
    at the end of the case, and the paths of files in the folder."""

    @classmethod
    def start_office(cls, *arguments, **options):
        """The class's office (an OfficeSession of these arguments) and its temporary folder."""
        cls.office = OfficeSession(*arguments, **options)
        cls.folder = tempfile.TemporaryDirectory()

    @classmethod
    def end_office(cls):
        cls.office.close()
        cls.folder.cleanup()

    def open_window(self, document):
        self.office.place_window(document, 1200, 900)
        if self.office.display:
            document.getCurrentController().setFirstVisibleRow(0)  # row 1 in view
        self.addCleanup(self.close, document)
        return document

    def close(self, document):
        if self.office.answers():
            document.setModified(False)
            document.close(True)

    def new_workbook(self):
        return self.open_window(self.office.new_spreadsheet())

    def path(self, name):
        return os.path.join(self.folder.name, name)


def recalc(root, document, home, times):
    """Seconds of the opening and of each full recalculation of the open document, and its
    error cells."""
    session = OfficeSession(root, home)
    try:
        import uno
        from com.sun.star.beans import PropertyValue
        from com.sun.star.sheet.FormulaResult import ERROR
        hidden = PropertyValue()
        hidden.Name, hidden.Value = "Hidden", True
        started = time.perf_counter()
        model = session.desktop.loadComponentFromURL(
            uno.systemPathToFileUrl(os.path.abspath(document)), "_blank", 0, (hidden,))
        opening = time.perf_counter() - started
        seconds = []
        for _ in range(times):
            started = time.perf_counter()
            model.calculateAll()
            seconds.append(time.perf_counter() - started)
        failed = model.Sheets.getByIndex(0).queryFormulaCells(ERROR).RangeAddresses
        errors = sum((a.EndRow - a.StartRow + 1) * (a.EndColumn - a.StartColumn + 1)
                     for a in failed)
        model.close(True)
        return opening, seconds, errors
    finally:
        session.close()


def main(argv):
    if len(argv) == 6 and argv[1] == "recalc":
        opening, seconds, errors = recalc(argv[2], argv[3], argv[4], int(argv[5]))
        print("open %.6f" % opening)
        print("\n".join("%.6f" % s for s in seconds))
        print("errors %d" % errors)
        return 0
    if len(argv) == 4 and argv[1] == "install":
        install(argv[2], argv[3])
        return 0
    if len(argv) == 7 and argv[1] == "convert":
        convert(*argv[2:])
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
