"""What an office started by someone else shows: waits for the office listening on the pipe
until it has the given number of documents loaded, prints each one's file name and how many of
its formula cells hold an error (one line each, "NAME ERRORS"), then ends that office.

    opened_workbooks.py PIPE COUNT SECONDS [--recalculate] [--keep] [--pictures]

--recalculate calculates each document anew first; --keep leaves the office running;
--pictures waits until each picture formula has its picture and adds to each line how many of
them have ("PLACED/FORMULAS") and whether the document is "modified" or "unmodified", which
closing it would ask to save. Exit code 0 when the documents were there in time, 1 when not
(what was loaded is printed).
"""
import re
import sys
import time

import uno
from com.sun.star.sheet.FormulaResult import ERROR


def connect(pipe, deadline):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    while True:
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except Exception:  # noqa: BLE001 - not listening yet
            if time.monotonic() > deadline:
                return None
            time.sleep(0.5)


def spreadsheets(desktop):
    documents = []
    components = desktop.Components.createEnumeration()
    while components.hasMoreElements():
        document = components.nextElement()
        if hasattr(document, "Sheets"):
            documents.append(document)
    return documents


def error_cells(document):
    count = 0
    for index in range(document.Sheets.Count):
        ranges = document.Sheets.getByIndex(index).queryFormulaCells(ERROR).RangeAddresses
        count += sum((r.EndRow - r.StartRow + 1) * (r.EndColumn - r.StartColumn + 1)
                     for r in ranges)
    return count


def picture_counts(document):
    """How many of the document's picture formulas have their picture, and how many there are."""
    from com.sun.star.sheet.CellFlags import FORMULA
    wanted, placed = set(), set()
    for index in range(document.Sheets.Count):
        sheet = document.Sheets.getByIndex(index)
        for ranges in sheet.queryContentCells(FORMULA).RangeAddresses:
            for row in range(ranges.StartRow, ranges.EndRow + 1):
                for column in range(ranges.StartColumn, ranges.EndColumn + 1):
                    found = re.search(r'VANTREL_IMAGE\("([^"|]+)',
                                      sheet.getCellByPosition(column, row).Formula, re.I)
                    if found:
                        wanted.add((index, "vantrel:" + found.group(1)))
        page = sheet.DrawPage
        for shape in (page.getByIndex(i) for i in range(page.Count)):
            if shape.Name.startswith("vantrel:") and shape.Graphic is not None:
                placed.add((index, shape.Name))
    return len(wanted & placed), len(wanted)


def pictures_placed(document, deadline):
    """"PLACED/FORMULAS", once every picture formula has its picture or at the deadline."""
    while True:
        try:
            placed, wanted = picture_counts(document)
        except AttributeError:
            placed, wanted = -1, 0  # a shape read while the add-in placed it
        if placed == wanted or time.monotonic() > deadline:
            return "%d/%d" % (placed, wanted)
        time.sleep(0.5)


def main(pipe, count, seconds, recalculate=False, keep=False, pictures=False):
    deadline = time.monotonic() + seconds
    context = connect(pipe, deadline)
    if context is None:
        print("no office listens on the pipe")
        return 1
    desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop",
                                                               context)
    documents = spreadsheets(desktop)
    while len(documents) < count and time.monotonic() < deadline:
        time.sleep(0.5)
        documents = spreadsheets(desktop)
    # A document counts once it has finished loading.
    for document in documents:
        while document.isActionLocked() and time.monotonic() < deadline:
            time.sleep(0.5)
    for document in sorted(documents, key=lambda d: d.URL):
        if recalculate:
            document.calculateAll()
        shown = [document.URL.rsplit("/", 1)[-1], error_cells(document)]
        if pictures:
            shown.append(pictures_placed(document, deadline))
            # Placed pictures settle in one go; a change made after them would show.
            time.sleep(1)
            shown.append("modified" if document.isModified() else "unmodified")
        print(*shown)
    if not keep:
        try:
            desktop.terminate()
        except Exception:  # noqa: BLE001 - the bridge goes down with the office
            pass
    return 0 if len(documents) >= count else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], int(sys.argv[2]), float(sys.argv[3]),
                  "--recalculate" in sys.argv[4:], "--keep" in sys.argv[4:],
                  "--pictures" in sys.argv[4:]))
