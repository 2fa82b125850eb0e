"""How long picture cells out of view take to get their pictures in windowed Calc, nothing else
happening: the office on its X11 display plug-in (run it under a virtual display: xvfb-run -a
-s "-screen 0 1280x1024x24"), with the add-in installed into a profile of the program's own, a
new workbook in a window of 1200 x 900 pixels showing row 1, columns of picture cells in rows
1000 onward, set by a script. Measures, for each add-in given, in turns:

- arrival: the seconds until every picture is placed (or how many are at the limit), for a
  column whose formulas a script sets one by one, the workbook's first, and then for a column
  filled down from its first formula;
- save: such a column in a new workbook, saved as .ods at once: the seconds of the save and how
  many pictures the file holds, and the seconds of the same save again, all pictures there;
  then such a column in another new workbook, saved once all its pictures came: the office's
  own first writing of the pictures, which a save at once cannot take less than.

    calc_unseen_pictures.py HOME LABEL=OXT [LABEL=OXT...] [--cells N] [--residues LOW-HIGH]
                            [--rounds N] [--limit S]

HOME is the home the server works in (the build's calc-home), each OXT an add-in
(build/<folder>/clients/sheetserver/calc/vantrel-calc.oxt). Prints one line per add-in and
round. The chains are of LOW to HIGH residues in turn (5-34 unless given).
"""
import argparse
import os
import sys
import tempfile
import time

import uno

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "clients",
                                "sheetserver", "calc"))
import calc_office  # noqa: E402
from picture_sheets import picture_column, picture_names, saved_pictures  # noqa: E402


def arrival(sheet, prefix, cells, limit):
    started = time.monotonic()
    while time.monotonic() - started < limit:
        if pictures_on(sheet, prefix) == cells:
            return "all there after %.1f s" % (time.monotonic() - started)
        time.sleep(0.1)
    return "%d of %d after %d s" % (pictures_on(sheet, prefix), cells, limit)


def pictures_on(sheet, prefix):
    return sum(name.startswith(prefix) for name in picture_names(sheet))


def pictures_saved(path, prefix):
    return sum(name.startswith(prefix) for name in saved_pictures(path))


def shown_sheet(session):
    """A new workbook in its window, showing row 1, and its first sheet."""
    document = session.new_spreadsheet()
    session.place_window(document, 1200, 900)
    document.getCurrentController().setFirstVisibleRow(0)
    return document, document.Sheets.getByIndex(0)


def timed_save(document, path):
    started = time.monotonic()
    document.storeToURL(uno.systemPathToFileUrl(path), calc_office.properties(FilterName="calc8"))
    return time.monotonic() - started


def closed(document):
    document.setModified(False)
    document.close(True)


def measure(oxt, home, folder, cells, residues, limit):
    root = os.path.join(folder, "office")
    calc_office.install(root, oxt)
    session = calc_office.OfficeSession(root, home, display=True)
    path = os.path.join(folder, "saved.ods")
    try:
        session.hide_tip_of_the_day()
        document, sheet = shown_sheet(session)
        # Set by a script first: no picture call has come from the workbook yet. Each column
        # on rows of its own, so that it counts the drawing of its own cells alone.
        picture_column(sheet, "B", 1000, cells, "a", filled=False, residues=residues)
        scripted = arrival(sheet, "a", cells, limit)
        picture_column(sheet, "D", 1000 + cells, cells, "b", filled=True, residues=residues)
        filled = arrival(sheet, "b", cells, limit)
        closed(document)

        # Each save in a workbook of its own, so that it writes the column's pictures alone.
        document, sheet = shown_sheet(session)
        picture_column(sheet, "B", 1000, cells, "s", filled=True, residues=residues)
        at_once = timed_save(document, path)
        held = pictures_saved(path, "s")
        # The same again, every picture there and written once.
        again = timed_save(document, path)
        closed(document)

        # Saved once the pictures came: what the office's first writing of them costs.
        document, sheet = shown_sheet(session)
        picture_column(sheet, "B", 1000, cells, "w", filled=True, residues=residues)
        came = arrival(sheet, "w", cells, limit)
        after = timed_save(document, path)
        written = pictures_saved(path, "w")
        closed(document)
        return ("set by a script: %s; filled down: %s; saved at once: %.1f s, %d of %d pictures; "
                "saved again: %.1f s; saved once they came (%s): %.1f s, %d of %d pictures" %
                (scripted, filled, at_once, held, cells, again, came, after, written, cells))
    finally:
        session.close()


def residue_range(text):
    low, _, high = text.partition("-")
    if not (low.isdigit() and high.isdigit() and 0 < int(low) <= int(high)):
        raise argparse.ArgumentTypeError("give the residues as LOW-HIGH, such as 150-349")
    return int(low), int(high)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("home")
    parser.add_argument("addins", nargs="+", metavar="LABEL=OXT")
    parser.add_argument("--cells", type=int, default=200)
    parser.add_argument("--residues", type=residue_range, default=(5, 34))
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--limit", type=int, default=120)
    arguments = parser.parse_args(argv[1:])
    addins = [item.split("=", 1) for item in arguments.addins]
    for round_number in range(arguments.rounds):
        for label, oxt in addins:
            with tempfile.TemporaryDirectory() as folder:
                print("%s, round %d, %d cells: %s" % (
                    label, round_number + 1, arguments.cells,
                    measure(oxt, arguments.home, folder, arguments.cells, arguments.residues,
                            arguments.limit)),
                    flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
