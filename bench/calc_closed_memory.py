"""Whether Calc gives back the memory of a workbook of picture cells once it is closed: headless
Calc with the add-in installed into a profile of the program's own, the office's resident memory
before, with a workbook of picture cells whose pictures are all placed, and after the workbook is
closed. Each add-in given runs in an office of its own, one after another, round after round, so
that the add-ins are compared in one run; "none" in place of an add-in is Calc without it, the
same count of SVG pictures placed on the cells by the script, for what the office itself keeps.

    calc_closed_memory.py OXT HOME [OXT HOME...] [--rounds N] [--cells N]

Each OXT is an add-in (build/<folder>/clients/sheetserver/calc/vantrel-calc.oxt), its HOME the
home its server works in (the build's calc-home beside it). The workbook: --cells picture cells
(2,000 unless given), chains of 5 to 34 residues, filled down from the first. Prints one line
per add-in and round: the office's resident memory in MB before, with the pictures and after the
close, and the seconds until every picture was placed.
"""
import os
import sys
import time

import uno

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "clients",
                                "sheetserver", "calc"))
import calc_office  # noqa: E402
from calc_edit_hold import option, runs  # noqa: E402
from picture_sheets import picture_column, picture_names, protein  # noqa: E402
from com.sun.star.awt import Size  # noqa: E402

LIMIT = 600  # seconds the pictures may take
# Seconds after the close, for the office and the add-in to let go of what they held.
SETTLE = 5


def resident_mb(pid):
    """The resident memory of the office's own process (not its functions server's)."""
    for process in [pid] + calc_office.descendants(pid):
        try:
            with open("/proc/%d/comm" % process, encoding="utf-8") as comm:
                if comm.read().strip() != "soffice.bin":
                    continue
            with open("/proc/%d/status" % process, encoding="utf-8") as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1]) / 1024
        except OSError:
            continue
    return 0.0


def svg_pictures(session, document, cells):
    """SVG pictures of text and strokes, one a cell of column B, placed as the add-in places
    its own, without the add-in."""
    sheet = document.Sheets.getByIndex(0)
    manager = session.context.ServiceManager
    provider = manager.createInstanceWithContext("com.sun.star.graphic.GraphicProvider",
                                                 session.context)
    for row in range(cells):
        chain = protein(5 + row % 30, row)
        svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="40">' % (12 * len(chain))
               + "".join('<text x="%d" y="20" font-size="12">%s</text>'
                         '<path d="M%d 30 L%d 36" stroke="black"/>' % (12 * at, letter, 12 * at,
                                                                         12 * at + 8)
                         for at, letter in enumerate(chain)) + "</svg>").encode()
        stream = manager.createInstanceWithArgumentsAndContext(
            "com.sun.star.io.SequenceInputStream", (uno.ByteSequence(svg),), session.context)
        shape = document.createInstance("com.sun.star.drawing.GraphicObjectShape")
        sheet.DrawPage.add(shape)
        shape.Graphic = provider.queryGraphic(calc_office.properties(InputStream=stream))
        cell = sheet.getCellByPosition(1, row)
        shape.Anchor = cell
        shape.setSize(Size(4000, 450))
        shape.setPosition(cell.Position)


def measure(root, home, cells, with_addin):
    session = calc_office.OfficeSession(root, home)
    try:
        pid = session.process.pid
        document = session.new_spreadsheet()
        time.sleep(SETTLE)
        before = resident_mb(pid)
        sheet = document.Sheets.getByIndex(0)
        started = time.monotonic()
        if with_addin:
            picture_column(sheet, "B", 1, cells, "p", True)
            while len(picture_names(sheet)) < cells and time.monotonic() - started < LIMIT:
                time.sleep(0.5)
        else:
            svg_pictures(session, document, cells)
        placed = time.monotonic() - started
        time.sleep(SETTLE)
        held = resident_mb(pid)
        document.setModified(False)
        document.close(True)
        # Another workbook, as a user goes on: what the add-in keeps of the closed one must
        # not wait for it.
        session.new_spreadsheet()
        time.sleep(SETTLE)
        return before, held, resident_mb(pid), placed
    finally:
        session.close()


def main(argv):
    argv = list(argv)
    rounds = option(argv, "--rounds", 2)
    cells = option(argv, "--cells", 2000)
    each = runs(argv, rounds)
    if each is None:
        print(__doc__)
        return 2
    for round_, oxt, root, home in each:
        before, held, after, placed = measure(root, home, cells, oxt != "none")
        print("round %d %s: %d picture cells, memory %.0f MB before, %.0f MB with the pictures "
              "(placed in %.1f s), %.0f MB after the close" %
              (round_, oxt, cells, before, held, placed, after), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
