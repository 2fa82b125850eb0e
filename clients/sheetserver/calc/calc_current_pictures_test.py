"""Cell pictures end showing their cells' current input in real Calc, in a window on the X11
display plug-in (run under a virtual display), whatever order changes, recalculations, redraws
and scrolls come in: an input typed while a long picture is being drawn, bursts of changes
over a sheet of mixed pictures in view and out of it, and cells that nothing in view asks
for. What a picture shows is compared with the picture that a server of its own draws of the
cell's current text.

    calc_current_pictures_test.py PROFILE_ROOT HOME SERVER [--display]
"""
import os
import random
import sys
import tempfile
import time
import unittest

import uno  # noqa: F401 - makes the com.sun.star modules importable
from com.sun.star.beans import PropertyValue
from com.sun.star.lang import IndexOutOfBoundsException

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "pythonpath"))
import calc_office  # noqa: E402
import vantrel_sheet_client  # noqa: E402

ROOT, HOME, SERVER = sys.argv[1:4] if len(sys.argv) >= 4 else (None, None, None)
DISPLAY = "--display" in sys.argv[4:]
RESIDUES = "ACDEFGHIKLMNPQRSTVWY"
GET_CELL_GRAPHICS = 209
POS_SIZE = 15  # com.sun.star.awt.PosSize.POSSIZE
# How long the pictures may take to settle after the last change, on a loaded machine.
SETTLE_SECONDS = 240


def protein(residues, start=0):
    """A chain of the residues in turn, from the start'th on."""
    turn = RESIDUES[start % len(RESIDUES):] + RESIDUES[:start % len(RESIDUES)]
    return "H-" + (turn * (residues // len(turn) + 1))[:residues] + "-OH"


def drawing(svg):
    """The SVG without its root element's start tag: the add-in declares a large picture
    smaller there and leaves the drawing as it is."""
    start = svg.find(b"<svg")
    return svg[svg.find(b">", start):] if start >= 0 else svg


class CurrentPictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.office = calc_office.OfficeSession(ROOT, HOME, display=DISPLAY)
        context = cls.office.context
        cls.provider = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.graphic.GraphicProvider", context)
        cls.server = vantrel_sheet_client.SheetServer(
            SERVER, dict(os.environ, VANTREL_FOR_SPREADSHEETS_5_HOME=HOME))
        cls.expected_drawings = {}
        cls.folder = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.office.close()
        cls.folder.cleanup()

    def setUp(self):
        self.document = self.office.new_spreadsheet()
        self.sheet = self.document.Sheets.getByIndex(0)
        if DISPLAY:
            # A window as a user has it: without a window manager it is one pixel wide and
            # shows no cell.
            self.document.getCurrentController().getFrame().getContainerWindow().setPosSize(
                0, 0, 1200, 900, POS_SIZE)

    def tearDown(self):
        if self.office.answers():
            self.document.setModified(False)
            self.document.close(True)

    def detail(self, cell):
        """The most detail in pixels that the add-in draws the picture of the cell for: the
        cell at Calc's largest zoom, 400 %, twice over, on the office's screen."""
        context = self.office.context
        device = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.awt.Toolkit", context).createScreenCompatibleDevice(1, 1)
        per_metre = max(device.getInfo().PixelPerMeterX, 3780)
        size = self.sheet.getCellRangeByName(cell).Size
        return [max(int(side * per_metre * 4 * 2 / 100000), 1)
                for side in (size.Width, size.Height)]

    def expected(self, argument, text, detail):
        """What the picture of the text looks like, drawn by a server of the test's own for
        that detail."""
        key = (argument, text, tuple(detail))
        if key not in self.expected_drawings:
            options = argument.partition("|")[2]
            path = self.server.invoke(GET_CELL_GRAPHICS,
                                      ["expected", argument, text, options] + detail,
                                      renderer=True)
            with open(path, "rb") as picture:
                self.expected_drawings[key] = drawing(picture.read())
        return self.expected_drawings[key]

    def shown(self, name):
        """The drawing that the picture of that name shows; None while there is none."""
        page = self.sheet.DrawPage
        try:
            for index in range(page.Count):
                shape = page.getByIndex(index)
                if shape.Name == "vantrel:" + name and shape.Graphic is not None:
                    return drawing(self.stored(shape.Graphic))
        except (AttributeError, IndexOutOfBoundsException):
            pass  # read while the add-in works on the page: look again
        return None

    def stored(self, graphic):
        """The graphic as the office writes it: an SVG picture's own text."""
        path = os.path.join(self.folder.name, "shown.svg")
        target, kind = PropertyValue(), PropertyValue()
        target.Name, target.Value = "URL", uno.systemPathToFileUrl(path)
        kind.Name, kind.Value = "MimeType", "image/svg+xml"
        self.provider.storeGraphic(graphic, (target, kind))
        with open(path, "rb") as picture:
            return picture.read()

    def picture(self, cell, name, options, text):
        """Puts the text into column A and its picture formula into the cell, in its row."""
        row = self.sheet.getCellRangeByName(cell).CellAddress.Row + 1
        self.sheet.getCellRangeByName("A%d" % row).setString(text)
        self.sheet.getCellRangeByName(cell).setFormula(
            '=VANTREL_IMAGE("%s|%s";A%d)' % (name, options, row))

    def stale(self, pictures):
        """The names whose picture does not show the current text of their input cell, as the
        input cell says it (the picture cells themselves are not read: that would calculate
        them)."""
        wrong = []
        for name, (options, input_cell) in pictures.items():
            text = self.sheet.getCellRangeByName(input_cell).getString()
            # The picture is in column B of its input's row.
            detail = self.detail("B" + input_cell[1:])
            if self.shown(name) != self.expected(name + "|" + options, text, detail):
                wrong.append(name)
        return wrong

    def settled(self, pictures, seconds=SETTLE_SECONDS):
        """The pictures still stale when all show their input or the time is up."""
        deadline = time.monotonic() + seconds
        wrong = self.stale(pictures)
        while wrong and time.monotonic() < deadline and self.office.answers():
            time.sleep(1)
            wrong = self.stale(pictures)
        return wrong

    def show_row(self, row):
        self.document.getCurrentController().setFirstVisibleRow(row)

    def test_an_input_typed_while_a_long_picture_is_drawn(self):
        # A long chain out of view, a short peptide in view.
        self.picture("B2", "long", "MOL0", protein(10000))
        self.picture("B200", "short", "SEQ0", protein(5))
        pictures = {"long": ("MOL0", "A2"), "short": ("SEQ0", "A200")}
        self.document.calculateAll()
        self.show_row(190)
        self.assertEqual(self.settled(pictures), [])
        calc_office.log("both pictures placed")

        self.sheet.getCellRangeByName("A2").setString(protein(10000, 1))
        self.sheet.getCellRangeByName("A200").setString(protein(10))
        self.document.calculateAll()
        # Typed while the long chain is drawn again.
        time.sleep(1)
        self.sheet.getCellRangeByName("A200").setString(protein(20, 3))
        self.assertEqual(self.settled(pictures), [], "the picture shows an earlier input")

    def test_bursts_of_changes_over_mixed_pictures(self):
        chance = random.Random(58)
        kinds = ["SEQ0", "SEQ1", "MOL0", "MOL1", "SEQ0R10"]
        pictures = {}
        # Thirty pictures over 300 rows: a window shows some of them at a time.
        for index in range(30):
            row = 1 + index * 10
            name = "p%d" % index
            options = kinds[index % len(kinds)]
            self.picture("B%d" % row, name, options, protein(chance.randint(3, 40), index))
            pictures[name] = (options, "A%d" % row)
        self.document.calculateAll()
        self.assertEqual(self.settled(pictures), [])
        calc_office.log("%d pictures placed" % len(pictures))

        changed = set()
        for burst in range(8):
            for name in chance.sample(sorted(pictures), 6):
                self.sheet.getCellRangeByName(pictures[name][1]).setString(
                    protein(chance.randint(3, 40), chance.randint(0, 19)))
                changed.add(name)
                time.sleep(chance.uniform(0, 0.3))
            step = burst % 4
            if step == 0:
                self.document.calculateAll()
            elif step == 1:
                self.show_row(chance.randint(0, 280))
            elif step == 2:
                self.document.calculate()
            time.sleep(chance.uniform(0.2, 1.5))
        wrong = self.settled(pictures)
        calc_office.log("%d of %d changed pictures stale" % (len(set(wrong) & changed),
                                                             len(changed)))
        self.assertEqual(wrong, [], "pictures left on an earlier input")

    def test_cells_that_nothing_in_view_asks_for(self):
        # A picture in view, then a changed input and a new picture far below the window,
        # whose cells no one reads.
        self.picture("B1", "seen", "SEQ0", protein(8))
        self.document.calculate()
        pictures = {"seen": ("SEQ0", "A1")}
        self.assertEqual(self.settled(pictures), [])
        self.picture("B400", "below", "SEQ1", protein(30))
        self.sheet.getCellRangeByName("A1").setString(protein(12, 5))
        self.show_row(100)
        pictures["below"] = ("SEQ1", "A400")
        self.assertEqual(self.settled(pictures), [], "pictures of uncalculated cells")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + [a for a in sys.argv[4:] if a != "--display"])
