"""What a user of a workbook without any cell picture pays for the add-in at each edit: in
headless Calc with the add-in installed into a profile of the program's own, a workbook of many
formula cells, then single-cell edits made through UNO (one formula set, a pause, the next),
while a client posts an event to Calc's main thread every 5 ms and times how long each waits
(as calc_picture_hold.py does). Each add-in given runs in an office of its own, one after
another, round after round, so that the add-ins are compared in one run.

    calc_edit_hold.py OXT HOME [OXT HOME...] [--rounds N] [--edits N]

Each OXT is an add-in (build/<folder>/clients/sheetserver/calc/vantrel-calc.oxt), its HOME the
home its server works in (the build's calc-home beside it). The workbooks: 100,000 cells of
=A<row>+1, and 10,000 cells of =VANTREL_FORMULA("H-CDEF-OH"). Prints one line per add-in, workbook and
round: the main thread's waits above 20 ms together, divided by the edits, the longest wait,
and the mean seconds of the edit call itself.
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "clients",
                                "sheetserver", "calc"))
import calc_office  # noqa: E402
from calc_picture_hold import WAITED  # noqa: E402
from calc_picture_office import Probe  # noqa: E402

from com.sun.star.sheet.FillDirection import TO_BOTTOM  # noqa: E402

PAUSE = 0.3
# After the last edit: long enough for the redraw it sets off (100 ms after the sheet settled).
AFTER = 1.5


WORKBOOKS = [("100000 plain formulas", "=A1+1", 100000),
             ("10000 VANTREL_FORMULA", '=VANTREL_FORMULA("H-CDEF-OH")', 10000)]


def edits_hold(session, probe, formula, rows, edits):
    document = session.new_spreadsheet()
    sheet = document.Sheets.getByIndex(0)
    # Filled down as a user fills a column: Calc takes a large formula array slowly.
    sheet.getCellRangeByName("B1").setFormula(formula)
    sheet.getCellRangeByName("B1:B%d" % rows).fillAuto(TO_BOTTOM, 1)
    document.calculate()
    probe.settle()
    target = sheet.getCellRangeByName("E1")
    started = time.perf_counter()
    calls = 0.0
    for edit in range(edits):
        asked = time.perf_counter()
        target.setFormula("=%d+1" % edit)
        calls += time.perf_counter() - asked
        time.sleep(PAUSE)
    time.sleep(AFTER)
    ended = time.perf_counter()
    waits = [wait for asked, wait in list(probe.waits) if started <= asked <= ended]
    document.setModified(False)
    document.close(True)
    probe.settle()
    busy = sum(wait for wait in waits if wait > WAITED)
    return busy / edits, max(waits + [0.0]), calls / edits


def run(root, home, edits):
    session = calc_office.OfficeSession(root, home)
    probe = Probe(session.context)
    results = []
    try:
        for name, formula, rows in WORKBOOKS:
            results.append((name,) + edits_hold(session, probe, formula, rows, edits))
    finally:
        probe.stop()
        session.close()
    return results


def option(argv, name, default):
    if name in argv:
        at = argv.index(name)
        value = int(argv[at + 1])
        del argv[at:at + 2]
        return value
    return default


def main(argv):
    argv = list(argv)
    rounds = option(argv, "--rounds", 2)
    edits = option(argv, "--edits", 20)
    if len(argv) < 3 or len(argv) % 2 == 0:
        print(__doc__)
        return 2
    oxts, homes = argv[1::2], argv[2::2]
    with tempfile.TemporaryDirectory() as folder:
        roots = []
        for index, oxt in enumerate(oxts):
            roots.append(os.path.join(folder, "office%d" % index))
            calc_office.install(roots[-1], oxt)
        for round_ in range(rounds):
            for oxt, root, home in zip(oxts, roots, homes):
                for name, per_edit, longest, call in run(root, home, edits):
                    print("round %d %s, %s: waits together %.1f ms per edit, longest wait "
                          "%.1f ms, edit call %.1f ms" %
                          (round_ + 1, oxt, name, per_edit * 1000, longest * 1000, call * 1000),
                          flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
