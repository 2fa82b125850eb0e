"""What a user pays for the add-in at each edit: in headless Calc with the add-in installed into a
profile of the program's own, a workbook of many formula cells, then single-cell edits, one
value entered, a pause, the next, while a client posts an event to Calc's main thread every 5 ms
and times how long each waits (as calc_picture_hold.py does). Each add-in given runs in an office
of its own, one after another, round after round, so that the add-ins are compared in one run;
"none" in place of an add-in is Calc without it.

    calc_edit_hold.py OXT HOME [OXT HOME...] [--rounds N] [--edits N] [--cells N[,N...]]
                      [--pictures FORMULAS:PICTURES[,...]]

Each OXT is an add-in (build/<folder>/clients/sheetserver/calc/vantrel-calc.oxt), its HOME the
home its server works in (the build's calc-home beside it). The workbooks: for each count of
--cells (100,000 unless given), that many cells of =A<row>+1; for each pair of --pictures
(100000:200 unless given), that many formula cells of which that many are pictures; 10,000
cells of =VANTREL_FORMULA("H-CDEF-OH"). Calc without the add-in gets each workbook of pictures
twice: with as many plain images, a small SVG picture anchored to each picture cell and fitted
to it as the add-in places its own, those cells holding a text formula of the same cells ("plain
images"); and with the picture formulas, which then show no picture, and no shapes at all ("no
shapes"). An empty --cells leaves out the workbooks of plain formulas. Each workbook is edited in several ways: a value typed
into a cell, as a user enters it (the office reports which cell changed), set by a script (it
reports none) as a value and as a formula, a column of 1,000 formulas filled down, 1,000 rows
sorted, a row inserted and deleted in the middle of the formulas, each touching no picture
cell; and, in a workbook with pictures, the input of one picture cell typed (its picture then
drawn again). Prints one line per add-in, workbook, way of editing and round: the main thread's
waits above 20 ms together, divided by the edits, the longest wait, and the mean seconds of the
edit call itself.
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

import uno  # noqa: E402
from com.sun.star.sheet.FillDirection import TO_BOTTOM  # noqa: E402
from com.sun.star.table import TableSortField  # noqa: E402
from picture_sheets import picture_column, protein  # noqa: E402

PAUSE = 0.3
# After the last edit: long enough for the redraw it sets off (100 ms after the sheet settled).
AFTER = 1.5


# How long the pictures of a workbook may take to be placed before it is edited.
PLACED_SECONDS = 300
# Rows of the column filled and of the range sorted.
EDITED_ROWS = 1000


# What the picture cells of a workbook hold: the add-in's pictures, or, in Calc without it,
# plain images in their place or no shapes at all.
PICTURES, PLAIN_IMAGES, NO_SHAPES = "pictures", "plain images", "pictures, no shapes"
# A plain image: a small SVG drawing of a cell's chain.
IMAGE = ('<svg xmlns="http://www.w3.org/2000/svg" width="40mm" height="6mm" viewBox="0 0 400 60">'
         '<rect width="400" height="60" fill="#e8f0ff" stroke="#203060"/>'
         '<text x="6" y="42" font-family="sans-serif" font-size="32">%s</text></svg>')


def workbooks(sizes, pictures, addin):
    """(name, formula filled down, rows, picture cells among them, what they hold) of each
    workbook."""
    held = [PICTURES] if addin else [PLAIN_IMAGES, NO_SHAPES]
    return ([("%d plain formulas" % rows, "=A1+1", rows, 0, None) for rows in sizes] +
            [("%d formulas, %d %s" % (rows, count, shapes), "=A1+1", rows, count, shapes)
             for rows, count in pictures for shapes in held] +
            [("10000 VANTREL_FORMULA", '=VANTREL_FORMULA("H-CDEF-OH")', 10000, 0, None)])


def typing(session, document, cell):
    """Enters a text into the cell as a user types it: the cell selected, the text entered."""
    dispatcher = session.context.ServiceManager.createInstanceWithContext(
        "com.sun.star.frame.DispatchHelper", session.context)
    controller = document.getCurrentController()
    target = document.Sheets.getByIndex(0).getCellRangeByName(cell)

    def edit(text):
        controller.select(target)
        dispatcher.executeDispatch(controller.getFrame(), ".uno:EnterString", "", 0,
                                   calc_office.properties(StringName=text))
    return edit


def typed(session, document):
    return lambda number: typing(session, document, "E1")("=%d+1" % number)


def scripted(session, document):
    """An edit by a script, which sets the cell's formula."""
    target = document.Sheets.getByIndex(0).getCellRangeByName("E1")
    return lambda number: target.setFormula("=%d+1" % number)


def valued(session, document):
    target = document.Sheets.getByIndex(0).getCellRangeByName("E1")
    return lambda number: target.setValue(number)


def filled(session, document):
    """A column of formulas filled down beside the others, as a user fills one."""
    sheet = document.Sheets.getByIndex(0)

    def edit(number):
        sheet.getCellRangeByName("D1").setFormula("=%d+ROW()" % number)
        sheet.getCellRangeByName("D1:D%d" % EDITED_ROWS).fillAuto(TO_BOTTOM, 1)
    return edit


def sorted_rows(session, document):
    """Rows of values sorted, one way and then the other."""
    sheet = document.Sheets.getByIndex(0)
    table = sheet.getCellRangeByName("C1:C%d" % EDITED_ROWS)
    table.setDataArray(tuple(((row * 7919) % EDITED_ROWS,) for row in range(EDITED_ROWS)))

    def edit(number):
        field = TableSortField()
        field.Field, field.IsAscending = 0, number % 2 == 0
        descriptor = table.createSortDescriptor()
        for entry in descriptor:
            if entry.Name == "SortFields":
                entry.Value = uno.Any("[]com.sun.star.table.TableSortField", (field,))
        table.sort(descriptor)
    return edit


def rows_inserted(session, document):
    """A row inserted in the middle of the formulas, then deleted again."""
    sheet = document.Sheets.getByIndex(0)
    rows = sheet.getRows()
    middle = rows.getCount() // 32

    def edit(number):
        if number % 2 == 0:
            rows.insertByIndex(middle, 1)
        else:
            rows.removeByIndex(middle, 1)
    return edit


def picture_input(session, document):
    """The input of the first picture cell typed: its picture is drawn again."""
    enter = typing(session, document, "A1")
    return lambda number: enter(protein(5 + number % 20))


EDITS = [("typed", typed), ("by a script, a value", valued),
         ("by a script, a formula", scripted), ("a fill", filled), ("a sort", sorted_rows),
         ("a row inserted or deleted", rows_inserted)]
PICTURE_EDITS = [("a picture's input typed", picture_input)]


def plain_images(session, document, column, count):
    """An image of its chain on each of the column's first cells, anchored to the cell and fitted
    to it, as the add-in places a picture."""
    manager = session.context.ServiceManager
    provider = manager.createInstanceWithContext("com.sun.star.graphic.GraphicProvider",
                                                 session.context)
    sheet = document.Sheets.getByIndex(0)
    for row in range(1, count + 1):
        cell = sheet.getCellRangeByName("%s%d" % (column, row))
        svg = IMAGE % sheet.getCellRangeByName("A%d" % row).getString()
        stream = manager.createInstanceWithArgumentsAndContext(
            "com.sun.star.io.SequenceInputStream", (uno.ByteSequence(svg.encode()),),
            session.context)
        shape = document.createInstance("com.sun.star.drawing.GraphicObjectShape")
        sheet.DrawPage.add(shape)
        shape.Graphic = provider.queryGraphic(calc_office.properties(InputStream=stream))
        shape.Anchor = cell
        shape.setSize(cell.Size)
        shape.setPosition(cell.Position)
        shape.Name = "image%d" % row


def make_workbook(session, probe, formula, rows, pictures, shapes):
    document = session.new_spreadsheet()
    sheet = document.Sheets.getByIndex(0)
    # Filled down as a user fills a column: Calc takes a large formula array slowly.
    sheet.getCellRangeByName("B1").setFormula(formula)
    sheet.getCellRangeByName("B1:B%d" % (rows - pictures)).fillAuto(TO_BOTTOM, 1)
    if pictures:
        picture_column(sheet, "F", 1, pictures, "p", True,
                       function="CONCATENATE" if shapes == PLAIN_IMAGES else "VANTREL_IMAGE")
    if shapes == PLAIN_IMAGES:
        plain_images(session, document, "F", pictures)
    document.calculate()
    # The pictures placed first (Calc answers between them): an edit meanwhile would wait on
    # them.
    started = time.perf_counter()
    while (shapes == PICTURES and sheet.DrawPage.Count < pictures and
           time.perf_counter() - started < PLACED_SECONDS):
        time.sleep(0.5)
    probe.settle()
    return document


def edits_hold(probe, edit, edits):
    started = time.perf_counter()
    calls = 0.0
    for number in range(edits):
        asked = time.perf_counter()
        edit(number)
        calls += time.perf_counter() - asked
        time.sleep(PAUSE)
    time.sleep(AFTER)
    ended = time.perf_counter()
    waits = [wait for asked, wait in list(probe.waits) if started <= asked <= ended]
    probe.settle()
    busy = sum(wait for wait in waits if wait > WAITED)
    return busy / edits, max(waits + [0.0]), calls / edits


def run(root, home, edits, sizes, pictures_among, addin):
    session = calc_office.OfficeSession(root, home)
    probe = Probe(session.context)
    results = []
    try:
        for name, formula, rows, pictures, shapes in workbooks(sizes, pictures_among, addin):
            document = make_workbook(session, probe, formula, rows, pictures, shapes)
            for way, editor in EDITS + (PICTURE_EDITS if pictures else []):
                results.append(("%s, %s" % (name, way),) +
                               edits_hold(probe, editor(session, document), edits))
            document.setModified(False)
            document.close(True)
            probe.settle()
    finally:
        probe.stop()
        session.close()
    return results


def runs(argv, rounds):
    """(round, add-in, profile root, home) of each run, the add-ins of the arguments (OXT HOME
    pairs) taking turns round after round, each installed into a profile of its own ("none": a
    profile without one); None when the arguments are not such pairs."""
    if len(argv) < 3 or len(argv) % 2 == 0:
        return None
    return each_run(argv[1::2], argv[2::2], rounds)


def each_run(oxts, homes, rounds):
    with tempfile.TemporaryDirectory() as folder:
        roots = []
        for index, oxt in enumerate(oxts):
            roots.append(os.path.join(folder, "office%d" % index))
            if oxt == "none":
                calc_office.seed_profile(roots[-1])
            else:
                calc_office.install(roots[-1], oxt)
        for round_ in range(rounds):
            for oxt, root, home in zip(oxts, roots, homes):
                yield round_ + 1, oxt, root, home


def option(argv, name, default):
    if name in argv:
        at = argv.index(name)
        value = int(argv[at + 1])
        del argv[at:at + 2]
        return value
    return default


def listed(argv, name, default):
    """The comma-separated values of the option, taken out of argv."""
    value = default
    if name in argv:
        at = argv.index(name)
        value = argv[at + 1]
        del argv[at:at + 2]
    return value.split(",")


def main(argv):
    argv = list(argv)
    rounds = option(argv, "--rounds", 2)
    edits = option(argv, "--edits", 20)
    sizes = [int(size) for size in listed(argv, "--cells", "100000") if size]
    pictures = [tuple(int(number) for number in pair.split(":"))
                for pair in listed(argv, "--pictures", "100000:200")]
    each = runs(argv, rounds)
    if each is None:
        print(__doc__)
        return 2
    for round_, oxt, root, home in each:
        for name, per_edit, longest, call in run(root, home, edits, sizes, pictures,
                                                 oxt != "none"):
            print("round %d %s, %s: waits together %.1f ms per edit, longest wait %.1f ms, "
                  "edit call %.1f ms" %
                  (round_, oxt, name, per_edit * 1000, longest * 1000, call * 1000), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
