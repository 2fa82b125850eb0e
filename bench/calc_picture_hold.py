"""How long Calc's main thread is held while the add-in places one cell picture: a picture of
a protein of each size, one after another, in headless Calc with the add-in installed into a
profile of the program's own. Meanwhile a client posts an event to Calc's main thread every
5 ms (css::awt::AsyncCallback, as a key press or a scroll arrives) and waits until the main
thread runs it: the longest wait is the longest time Calc does not answer its user, and the
waits together are the time that placing the picture took from Calc.

    calc_picture_hold.py OXT HOME [RESIDUES...]     (default: 3000 10000)

OXT is the add-in (build/<folder>/clients/sheetserver/calc/vantrel-calc.oxt), HOME the home
its server works in (the build's calc-home beside it). Prints one line per picture:
"RESIDUES residues: longest wait S s, waits together S s, placed after S s".
"""
import os
import sys
import tempfile
import threading
import time

import unohelper
from com.sun.star.awt import XCallback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "clients",
                                "sheetserver", "calc"))
import calc_office  # noqa: E402

RESIDUES = "ACDEFGHIKLMNPQRSTVWY"
PROBE_SECONDS = 0.005
# Waits longer than this were for the main thread; shorter ones are the bridge's own time.
WAITED = 0.02


def protein(residues):
    return "H-" + (RESIDUES * (residues // len(RESIDUES) + 1))[:residues] + "-OH"


def placed(page, name):
    for index in range(page.Count):
        shape = page.getByIndex(index)
        if shape.Name == name:
            try:
                return shape.Graphic is not None and shape.Anchor is not None
            except AttributeError:
                return False
    return False


class Answered(unohelper.Base, XCallback):
    def __init__(self):
        self.event = threading.Event()

    def notify(self, _data):
        self.event.set()


def main_thread_wait(main_thread):
    """Seconds until Calc's main thread runs an event posted to it."""
    answered = Answered()
    asked = time.perf_counter()
    main_thread.addCallback(answered, None)
    answered.event.wait()
    return time.perf_counter() - asked


def hold(session, residues):
    document = session.new_spreadsheet()
    sheet = document.Sheets.getByIndex(0)
    main_thread = session.context.ServiceManager.createInstanceWithContext(
        "com.sun.star.awt.AsyncCallback", session.context)
    sheet.getCellRangeByName("A1").setString(protein(residues))
    name = "p%d" % residues
    started = time.perf_counter()
    sheet.getCellRangeByName("B1").setFormula('=VANTREL_IMAGE("%s|MOL0";A1)' % name)
    document.calculate()
    longest, together, done = 0.0, 0.0, None
    while done is None or time.perf_counter() < done + 1:
        waited = main_thread_wait(main_thread)
        longest = max(longest, waited)
        together += waited if waited > WAITED else 0
        if done is None and placed(sheet.DrawPage, "vantrel:" + name):
            done = time.perf_counter()
        if time.perf_counter() - started > 600:
            raise RuntimeError("no picture of %d residues after 600 s" % residues)
        time.sleep(PROBE_SECONDS)
    document.close(True)
    return longest, together, done - started


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    sizes = [int(size) for size in argv[3:]] or [3000, 10000]
    with tempfile.TemporaryDirectory() as folder:
        root = os.path.join(folder, "office")
        calc_office.install(root, argv[1])
        session = calc_office.OfficeSession(root, argv[2])
        try:
            for residues in sizes:
                longest, together, after = hold(session, residues)
                print("%d residues: longest wait %.3f s, waits together %.3f s, placed after "
                      "%.1f s" % (residues, longest, together, after), flush=True)
        finally:
            session.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
