"""Where real Calc, in a window on the X11 display plug-in (run under a virtual display), has a
picture cell's picture: on its own cell and nowhere else. A picture cell moved as a drag moves it
keeps one picture; one computed while its row is hidden or filtered out is on no other cell,
printed nowhere, and on its own cell at its size once the row is shown; the pictures of a sheet
never shown, or of its copy, are saved anchored to their cells.

    calc_placed_pictures_test.py PROFILE_ROOT HOME [--display]
"""
import os
import re
import subprocess
import sys
import time
import unittest
import zipfile

import uno
from com.sun.star.table import CellAddress

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calc_office  # noqa: E402
from calc_office import properties  # noqa: E402
from picture_sheets import PREFIX, filter_rows, protein, wait_for_pictures  # noqa: E402

(ROOT, HOME), DISPLAY, UNITTEST_ARGUMENTS = calc_office.test_arguments(2)
# How long pictures may take to come on a loaded machine.
ARRIVAL_SECONDS = 120
# How long a redraw that would add a wrong picture is given to come, and one that takes a
# wrong picture off, to end.
SETTLING_SECONDS = 4
PLACING_SECONDS = 30


def shapes(sheet):
    """Each cell picture on the sheet's page: its name (without the prefix), the (column, row)
    of the cell it is anchored to (None: the page), its size and whether it is visible."""
    found = []
    page = sheet.DrawPage
    for index in range(page.Count):
        shape = page.getByIndex(index)
        if not shape.Name.startswith(PREFIX):
            continue
        anchor = shape.Anchor
        cell = None
        if hasattr(anchor, "CellAddress"):
            cell = (anchor.CellAddress.Column, anchor.CellAddress.Row)
        size = shape.getSize()
        found.append((shape.Name[len(PREFIX):], cell, (size.Width, size.Height), shape.Visible))
    return sorted(found)


def wait_until(condition, seconds=ARRIVAL_SECONDS):
    deadline = time.monotonic() + seconds
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.2)
    return condition()


def saved_frames(path):
    """The cell pictures a saved workbook holds, by sheet name: for each frame its picture name
    and whether it is anchored to a cell (not among the sheet's page-anchored shapes)."""
    with zipfile.ZipFile(path) as package:
        content = package.read("content.xml").decode("utf-8")
    found = {}
    for table in re.finditer(r'<table:table table:name="([^"]*)".*?</table:table>', content,
                             re.S):
        on_page = " ".join(re.findall(r"<table:shapes>.*?</table:shapes>", table.group(0), re.S))
        frames = []
        for frame in re.finditer(r'<draw:frame[^>]*draw:name="vantrel:([^"]*)"', table.group(0)):
            frames.append((frame.group(1), frame.group(0) not in on_page))
        found[table.group(1)] = sorted(frames)
    return found


def pdf_images(path):
    """How many images the PDF file draws."""
    listed = subprocess.run(["pdfimages", "-list", path], capture_output=True, text=True,
                            check=True).stdout.splitlines()
    return len(listed) - 2


def cell(sheet, name):
    return sheet.getCellRangeByName(name)


class PlacedPictures(calc_office.WorkbookWindows, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.start_office(ROOT, HOME, display=DISPLAY)

    @classmethod
    def tearDownClass(cls):
        cls.end_office()

    def store(self, document, name, filter_name="calc8"):
        path = self.path(name)
        document.storeToURL(uno.systemPathToFileUrl(path), properties(FilterName=filter_name))
        return path

    def reopen(self, path):
        return self.open_window(self.office.desktop.loadComponentFromURL(
            uno.systemPathToFileUrl(path), "_blank", 0, ()))

    def test_a_picture_cell_moved_as_a_drag_moves_it_keeps_one_picture(self):
        document = self.new_workbook()
        sheet = document.Sheets.getByIndex(0)
        cell(sheet, "A2").setString(protein(20))
        cell(sheet, "B2").setFormula('=VANTREL_IMAGE("drag|SEQ0";$A$2)')
        self.assertEqual(wait_for_pictures(sheet, ["drag"], ARRIVAL_SECONDS), ["drag"])
        # In view, out of view, and back into view.
        for source, target, column, row in (("B2", "F2", 5, 1), ("F2", "F300", 5, 299),
                                            ("F300", "D3", 3, 2)):
            with self.subTest(source=source, target=target):
                address = CellAddress()
                address.Sheet, address.Column, address.Row = 0, column, row
                sheet.moveRange(address, cell(sheet, source).RangeAddress)
                self.assertTrue(wait_until(lambda: [(name, anchor) for name, anchor, _, _ in
                                                    shapes(sheet)] == [("drag", (column, row))],
                                           PLACING_SECONDS), shapes(sheet))
                time.sleep(SETTLING_SECONDS)
                self.assertEqual(len(shapes(sheet)), 1, shapes(sheet))
                saved = saved_frames(self.store(document, "moved.ods"))
                self.assertEqual(saved["Sheet1"], [("drag", True)])

    def test_a_picture_computed_while_its_row_is_hidden_is_on_its_own_cell_once_shown(self):
        chain = protein(200)
        # The same two pictures in rows shown: what a print of the shown cells holds.
        shown_only = self.new_workbook()
        sheet = shown_only.Sheets.getByIndex(0)
        for row in (2, 4):
            cell(sheet, "A%d" % row).setString(chain)
            cell(sheet, "B%d" % row).setFormula('=VANTREL_IMAGE("p%d|SEQ0";A%d)' % (row, row))
        self.assertEqual(wait_for_pictures(sheet, ["p2", "p4"], ARRIVAL_SECONDS), ["p2", "p4"])
        printed_shown = pdf_images(self.store(shown_only, "shown.pdf", "calc_pdf_Export"))
        document = self.new_workbook()
        sheet = document.Sheets.getByIndex(0)
        cell(sheet, "C1").setString("kept")
        for row in range(2, 7):
            cell(sheet, "A%d" % row).setString(chain)
            cell(sheet, "C%d" % row).setString("filtered" if row == 3 else "shown")
        filter_rows(cell(sheet, "A1:C4"), 2, "shown")
        sheet.getRows().getByIndex(5).IsVisible = False
        for row in (2, 3, 4, 6):
            cell(sheet, "B%d" % row).setFormula('=VANTREL_IMAGE("p%d|SEQ0";A%d)' % (row, row))
        self.assertTrue(wait_until(lambda: {"p2", "p4"} <= {s[0] for s in shapes(sheet)}))
        time.sleep(SETTLING_SECONDS)
        # No picture of a hidden cell on another cell or shown anywhere.
        for name, anchor, _, visible in shapes(sheet):
            self.assertEqual(anchor, (1, int(name[1:]) - 1), shapes(sheet))
        self.assertEqual(pdf_images(self.store(document, "hidden.pdf", "calc_pdf_Export")),
                         printed_shown)
        saved = self.store(document, "hidden.ods")
        self.assertTrue(all(on_cell for _, on_cell in saved_frames(saved)["Sheet1"]))
        # Once shown, by the filter removed and by hand, live and in the reopened file.
        reopened = self.reopen(saved)
        for name, workbook in (("live", document), ("reopened", reopened)):
            with self.subTest(workbook=name):
                each = workbook.Sheets.getByIndex(0)
                table = cell(each, "A1:C4")
                table.filter(table.createFilterDescriptor(True))  # the filter removed
                each.getRows().getByIndex(5).IsVisible = True
                self.assertTrue(wait_until(lambda: [s[:2] for s in shapes(each)] == [
                    ("p%d" % row, (1, row - 1)) for row in (2, 3, 4, 6)]), shapes(each))
                sizes = {name: size for name, _, size, _ in shapes(each)}
                for row in (3, 4, 6):
                    for side, expected in zip(sizes["p%d" % row], sizes["p2"]):
                        self.assertAlmostEqual(side, expected, delta=expected / 100, msg=sizes)

    def test_pictures_of_a_sheet_never_shown_are_saved_on_their_cells(self):
        document = self.new_workbook()
        document.Sheets.insertNewByName("Second", 1)
        second = document.Sheets.getByIndex(1)
        names = ["s%d" % row for row in range(2, 6)]
        for row in range(2, 6):
            cell(second, "A%d" % row).setString(protein(10 + row))
            cell(second, "B%d" % row).setFormula('=VANTREL_IMAGE("s%d|SEQ0";A%d)' % (row, row))
        # Copied at once, before any picture came.
        document.Sheets.copyByName("Second", "Copy", 2)
        copy = document.Sheets.getByName("Copy")
        self.assertEqual(wait_for_pictures(second, names, ARRIVAL_SECONDS), names)
        self.assertEqual(wait_for_pictures(copy, names, ARRIVAL_SECONDS), names)
        on_cells = [("s%d" % row, (1, row - 1)) for row in range(2, 6)]
        # The copy shown: its pictures are on their cells, and only they.
        controller = document.getCurrentController()
        controller.setActiveSheet(copy)
        self.assertTrue(wait_until(lambda: [s[:2] for s in shapes(copy)] == on_cells),
                        shapes(copy))
        controller.setActiveSheet(document.Sheets.getByIndex(0))
        controller.select(cell(document.Sheets.getByIndex(0), "C5"))
        saved = saved_frames(self.store(document, "unseen.ods"))
        for sheet in ("Second", "Copy"):
            self.assertEqual(saved[sheet], [(name, True) for name in names], saved)
        # The window shows what it showed before the save.
        self.assertEqual(controller.getActiveSheet().Name, "Sheet1")
        self.assertEqual(controller.getSelection().AbsoluteName, "$Sheet1.$C$5")
        controller.setActiveSheet(second)
        self.assertTrue(wait_until(lambda: [s[:2] for s in shapes(second)] == on_cells),
                        shapes(second))
        controller.setActiveSheet(document.Sheets.getByIndex(0))


if __name__ == "__main__":
    unittest.main(argv=UNITTEST_ARGUMENTS)
