"""Cell pictures in real, headless Calc, driven over UNO: a VANTREL_IMAGE formula gets its
picture as a graphic shape anchored to its own cell, drawn from the server's SVG file; a
workbook whose pictures are drawn again as they were is not modified by it; a large protein's
picture is the raster of what its cell shows of it, drawn again when the cell grows; a picture
goes once its cell no longer calls for it.

    calc_pictures_test.py PROFILE_ROOT HOME
"""
import base64
import os
import struct
import sys
import tempfile
import time
import unittest

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.lang import IndexOutOfBoundsException

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calc_office  # noqa: E402

ROOT, HOME = sys.argv[1:3] if len(sys.argv) >= 3 else (None, None)
PEPTIDE = "[Ac]-CYIQNCPLG-[NH2]"


def placed(shape):
    """Whether the shape has its anchor and graphic. Read while the add-in works on the page,
    a shape may not answer (pyuno then has no such attribute): not placed yet, look again."""
    try:
        return shape.Anchor is not None and shape.Graphic is not None
    except AttributeError:
        return False


def wait_for(condition, seconds=120, complete=False):
    """The condition's first true value; with complete, a shape with its anchor and graphic."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = condition()
        if found and (not complete or placed(found)):
            return found
        time.sleep(0.1)
    return None


def svg_text(context, graphic):
    """The SVG text of the graphic as the office keeps it."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "picture.svg")
        store = []
        for name, value in (("URL", uno.systemPathToFileUrl(path)),
                            ("MimeType", "image/svg+xml")):
            store.append(PropertyValue())
            store[-1].Name, store[-1].Value = name, value
        context.ServiceManager.createInstanceWithContext(
            "com.sun.star.graphic.GraphicProvider", context).storeGraphic(graphic, tuple(store))
        with open(path, encoding="utf-8") as svg:
            return svg.read()


def raster_size(svg):
    """The width and height of the raster the SVG holds as PNG images, strips one below the
    other; None for a drawing."""
    data = "data:image/png;base64,"
    strips = []
    start = svg.find(data)
    while start >= 0:
        header = base64.b64decode(svg[start + len(data):start + len(data) + 32])
        strips.append(struct.unpack(">II", header[16:24]))
        start = svg.find(data, start + len(data))
    if not strips:
        return None
    return max(width for width, _ in strips), sum(height for _, height in strips)


def pixel_width(shape):
    graphic = shape.Graphic if shape is not None else None
    return graphic.SizePixel.Width if graphic is not None else 0


class CalcPictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.office = calc_office.OfficeSession(ROOT, HOME)
        cls.document = cls.office.new_spreadsheet()

    @classmethod
    def tearDownClass(cls):
        cls.office.close()

    def shape_named(self, sheet, name):
        page = sheet.DrawPage
        try:
            for index in range(page.Count):
                if page.getByIndex(index).Name == name:
                    return page.getByIndex(index)
        except IndexOutOfBoundsException:
            pass  # the add-in changed the page meanwhile: look again
        return None

    def test_a_picture_is_anchored_to_its_cell(self):
        sheet = self.document.Sheets.getByIndex(0)
        sheet.getCellRangeByName("A1").setString(PEPTIDE)
        sheet.getCellRangeByName("A2").setString("pep2|MOL0")
        sheet.getCellRangeByName("B1").setFormula('=VANTREL_IMAGE("pep1|SEQ0";A1)')
        sheet.getCellRangeByName("C3").setFormula('=VANTREL_IMAGE(A2;A1)')
        # Headless Calc computes a formula when something asks for its value; on screen,
        # drawing the cell does.
        self.document.calculate()
        self.assertEqual(sheet.getCellRangeByName("B1").getString(), PEPTIDE)

        for name, cell in (("vantrel:pep1", "B1"), ("vantrel:pep2", "C3")):
            with self.subTest(picture=name):
                shape = wait_for(lambda: self.shape_named(sheet, name), complete=True)
                self.assertIsNotNone(shape, "no picture appeared")
                anchor = shape.Anchor.CellAddress
                expected = sheet.getCellRangeByName(cell).CellAddress
                self.assertEqual((anchor.Sheet, anchor.Column, anchor.Row),
                                 (expected.Sheet, expected.Column, expected.Row))
                self.assertEqual(shape.Graphic.MimeType, "image/svg+xml")
                self.assertGreater(shape.Size.Width, 0)

    def test_a_changed_molecule_replaces_the_picture(self):
        sheet = self.document.Sheets.getByIndex(0)
        sheet.getCellRangeByName("E1").setString("H-AG-OH")
        sheet.getCellRangeByName("F1").setFormula('=VANTREL_IMAGE("grow|SEQ0";E1)')
        self.document.calculate()
        first = wait_for(lambda: self.shape_named(sheet, "vantrel:grow"), complete=True)
        self.assertIsNotNone(first)
        first_width = first.Graphic.SizePixel.Width
        sheet.getCellRangeByName("E1").setString("H-AGAGAGAGAGAGAGAGAG-OH")
        self.document.calculate()
        wider = wait_for(lambda: pixel_width(self.shape_named(sheet, "vantrel:grow")) >
                         first_width)
        self.assertTrue(wider, "the picture was not drawn again")
        names = [sheet.DrawPage.getByIndex(i).Name for i in range(sheet.DrawPage.Count)]
        self.assertEqual(names.count("vantrel:grow"), 1)


    def test_a_picture_goes_when_its_cell_no_longer_calls_for_it(self):
        sheet = self.document.Sheets.getByIndex(0)
        sheet.getCellRangeByName("H1").setString(PEPTIDE)
        # The cell's new content, and the picture it calls for instead.
        cases = (("H2", "cleared", "", None),
                 ("H3", "renamed", '=VANTREL_IMAGE("renamed-anew|SEQ0";H1)',
                  "vantrel:renamed-anew"))
        for cell, name, content, anew in cases:
            with self.subTest(change=name):
                old = "vantrel:" + name
                sheet.getCellRangeByName(cell).setFormula('=VANTREL_IMAGE("%s|SEQ0";H1)' % name)
                self.document.calculate()
                self.assertIsNotNone(
                    wait_for(lambda: self.shape_named(sheet, old), complete=True))
                sheet.getCellRangeByName(cell).setFormula(content)
                self.document.calculate()
                if anew:
                    self.assertIsNotNone(
                        wait_for(lambda: self.shape_named(sheet, anew), complete=True))
                self.assertTrue(wait_for(lambda: self.shape_named(sheet, old) is None, 60),
                                "the picture of the cell's earlier formula stayed")

    def test_the_users_undo_takes_back_the_users_steps_not_the_pictures(self):
        # Placing, drawing again and refitting pictures are none of the user's steps: on the
        # undo list, the user's Undo would take back a picture's naming first, leaving an
        # unnamed copy on the cell beside the one the next redraw places.
        document = self.office.new_spreadsheet()
        try:
            sheet = document.Sheets.getByIndex(0)
            undo = document.getUndoManager()
            sheet.getCellRangeByName("A1").setString("H-AG-OH")
            sheet.getCellRangeByName("B1").setFormula('=VANTREL_IMAGE("undone|SEQ0";A1)')
            document.calculate()
            picture = lambda: self.shape_named(sheet, "vantrel:undone")  # noqa: E731
            self.assertIsNotNone(wait_for(picture, complete=True))
            short = pixel_width(picture())
            sheet.getCellRangeByName("A1").setString("H-AGAGAGAGAGAGAGAGAG-OH")
            document.calculate()
            self.assertTrue(wait_for(lambda: pixel_width(picture()) > short))
            time.sleep(1)  # the refit that follows a redraw
            self.assertEqual(undo.getAllUndoActionTitles(), ("Input", "Input", "Input"))
            undo.undo()
            self.assertEqual(sheet.getCellRangeByName("A1").getString(), "H-AG-OH")
            document.calculate()
            self.assertTrue(wait_for(lambda: pixel_width(picture()) == short))
            time.sleep(1)
            page = sheet.DrawPage
            self.assertEqual([page.getByIndex(i).Name for i in range(page.Count)],
                             ["vantrel:undone"])
        finally:
            document.setModified(False)
            document.close(True)

    def test_a_picture_follows_its_cells_size(self):
        sheet = self.document.Sheets.getByIndex(0)
        sheet.getCellRangeByName("H1").setString(PEPTIDE)
        sheet.getCellRangeByName("I4").setFormula('=VANTREL_IMAGE("fit|SEQ0";H1)')
        self.document.calculate()
        shape = wait_for(lambda: self.shape_named(sheet, "vantrel:fit"), complete=True)
        self.assertIsNotNone(shape)
        cell = sheet.getCellRangeByName("I4")
        self.assertTrue(fits(shape, cell), sizes(shape, cell))

        # A wider column, then a taller row; each time the picture grows with its cell, keeps
        # its proportions and stays on the cell, without the sheet being calculated again.
        pixels = shape.Graphic.SizePixel
        for change in (lambda: setattr(sheet.Columns.getByName("I"), "Width", 3 * cell.Size.Width),
                       lambda: setattr(sheet.Rows.getByIndex(3), "Height", 6 * cell.Size.Height)):
            before = shape.Size
            change()
            grown = wait_for(lambda: shape.Size.Width > before.Width + 10 and fits(shape, cell))
            self.assertTrue(grown, sizes(shape, cell))
            self.assertAlmostEqual(shape.Size.Width / shape.Size.Height,
                                   pixels.Width / pixels.Height, delta=0.02 * pixels.Width /
                                   pixels.Height)

    def test_a_large_protein_is_the_raster_of_its_cell_drawn_again_as_the_cell_grows(self):
        sheet = self.document.Sheets.getByIndex(0)
        sheet.getCellRangeByName("K1").setString(PEPTIDE)
        sheet.getCellRangeByName("K2").setString(
            "H-" + ("ACDEFGHIKLMNPQRSTVWY" * 50) + "-OH")
        sheet.getCellRangeByName("L1").setFormula('=VANTREL_IMAGE("small|SEQ1";K1)')
        sheet.getCellRangeByName("L2").setFormula('=VANTREL_IMAGE("large|SEQ1";K2)')
        self.document.calculate()
        small = wait_for(lambda: self.shape_named(sheet, "vantrel:small"), complete=True)
        large = wait_for(lambda: self.shape_named(sheet, "vantrel:large"), complete=True)
        self.assertIsNotNone(small)
        self.assertIsNotNone(large)
        context = self.office.context
        # A peptide's picture is a drawing, whatever its cell.
        self.assertIn("<path", svg_text(context, small.Graphic))
        self.assertIsNone(raster_size(svg_text(context, small.Graphic)))
        # A thousand residues in a cell of the default size: a raster of what the cell shows at
        # 400 %, twice over (96 dots per inch: 0.3 pixels per 1/100 mm), no more.
        cell = sheet.getCellRangeByName("L2")
        first = raster_size(svg_text(context, large.Graphic))
        self.assertIsNotNone(first)
        self.assertLessEqual(first[1], cell.Size.Height * 0.31)
        self.assertGreater(first[1], cell.Size.Height * 0.29)
        self.assertTrue(fits(large, cell), sizes(large, cell))

        # A row ten times as tall: the picture grows with it and is drawn again with the detail
        # the taller cell shows, without the sheet being calculated again.
        sheet.Rows.getByIndex(1).Height = 10 * cell.Size.Height
        finer = wait_for(lambda: (raster_size(svg_text(context, large.Graphic)) or first)[1] >
                         5 * first[1])
        self.assertTrue(finer, "the picture was not drawn again for the taller row")
        self.assertTrue(wait_for(lambda: fits(large, cell)), sizes(large, cell))
        grown = raster_size(svg_text(context, large.Graphic))
        self.assertLessEqual(max(grown[0] / cell.Size.Width, grown[1] / cell.Size.Height), 0.31)

    def test_a_reopened_workbook_with_pictures_is_not_modified(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        path = os.path.join(folder.name, "pictures.ods")
        saved = self.office.new_spreadsheet()
        sheet = saved.Sheets.getByIndex(0)
        sheet.getCellRangeByName("A1").setString(PEPTIDE)
        sheet.getCellRangeByName("B1").setFormula('=VANTREL_IMAGE("kept1|SEQ0";A1)')
        sheet.getCellRangeByName("B2").setFormula('=VANTREL_IMAGE("kept2|MOL0";A1)')
        saved.calculate()
        for name in ("vantrel:kept1", "vantrel:kept2"):
            self.assertIsNotNone(wait_for(lambda: self.shape_named(sheet, name),
                                          complete=True))
        saved.storeToURL(uno.systemPathToFileUrl(path), ())
        saved.close(True)

        hidden = PropertyValue()
        hidden.Name, hidden.Value = "Hidden", True
        reopened = self.office.desktop.loadComponentFromURL(
            uno.systemPathToFileUrl(path), "_blank", 0, (hidden,))
        self.addCleanup(reopened.close, True)
        # The redraw that draws a later picture has drawn the reopened workbook's again.
        marker = self.office.new_spreadsheet()
        self.addCleanup(marker.close, True)
        marker_sheet = marker.Sheets.getByIndex(0)
        marker_sheet.getCellRangeByName("A1").setString(PEPTIDE)
        marker_sheet.getCellRangeByName("B1").setFormula('=VANTREL_IMAGE("marker|SEQ0";A1)')
        marker.calculate()
        self.assertIsNotNone(wait_for(lambda: self.shape_named(marker_sheet, "vantrel:marker"),
                                      complete=True))
        self.assertFalse(reopened.isModified(), "closing it would ask to save changes")
        names = [reopened.Sheets.getByIndex(0).DrawPage.getByIndex(i).Name
                 for i in range(reopened.Sheets.getByIndex(0).DrawPage.Count)]
        self.assertEqual(sorted(names), ["vantrel:kept1", "vantrel:kept2"])


def sizes(shape, cell):
    return "picture %s at %s, cell %s at %s" % (
        (shape.Size.Width, shape.Size.Height), (shape.Position.X, shape.Position.Y),
        (cell.Size.Width, cell.Size.Height), (cell.Position.X, cell.Position.Y))


def fits(shape, cell):
    """On the cell, inside it, and filling it in width or height."""
    size, box = shape.Size, cell.Size
    return (shape.Position.X, shape.Position.Y) == (cell.Position.X, cell.Position.Y) and \
        size.Width <= box.Width + 2 and size.Height <= box.Height + 2 and \
        (abs(size.Width - box.Width) <= 2 or abs(size.Height - box.Height) <= 2)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
