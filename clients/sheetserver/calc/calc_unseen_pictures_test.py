"""Picture cells that no window shows get their pictures in real Calc, in a window on the X11
display plug-in (run under a virtual display): formulas set below the window, filled down, or
in a workbook opened with them out of view (one saved without its pictures among them). What
the office writes or prints right after such a change, before any picture was drawn, holds
every picture: a save, an export to PDF, an autosave and a print; a save right after an input
out of view changed, to one the server cannot draw too, holds the new input's picture.

    calc_unseen_pictures_test.py PROFILE_ROOT HOME [--display]
"""
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

import uno

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calc_office  # noqa: E402
from calc_office import properties  # noqa: E402
from picture_sheets import (filter_rows, picture_column, picture_names,  # noqa: E402
                            protein, saved_picture_files, saved_pictures, set_picture,
                            wait_for_pictures)

(ROOT, HOME), DISPLAY, UNITTEST_ARGUMENTS = calc_office.test_arguments(2)
# How long pictures out of view may take to come on a loaded machine, nothing else happening.
ARRIVAL_SECONDS = 120


def without_pictures(path, copy):
    """A copy of the saved workbook without its cell pictures, as a spreadsheet without the
    add-in would write it after they were removed."""
    with zipfile.ZipFile(path) as source, zipfile.ZipFile(copy, "w") as target:
        for item in source.infolist():
            data = source.read(item.filename)
            if item.filename == "content.xml":
                data = re.sub(rb'<draw:frame[^>]*draw:name="vantrel:.*?</draw:frame>', b"", data,
                              flags=re.S)
            target.writestr(item, data)


def pdf_images(path):
    """How many images the PDF holds: a large protein's picture is a raster."""
    listing = subprocess.run(["pdfimages", "-list", path], capture_output=True, text=True,
                             check=True).stdout.splitlines()
    return len(listing) - 2


class UnseenPictures(calc_office.WorkbookWindows, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.office = calc_office.OfficeSession(ROOT, HOME, display=DISPLAY, autosave=True)
        cls.autosave = cls.office.set_autosave(False, 1)
        cls.folder = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        if cls.office.answers():
            cls.office.set_autosave(*cls.autosave)
        cls.office.close()
        cls.folder.cleanup()

    def store(self, document, name, filter_name):
        path = self.path(name)
        document.storeToURL(uno.systemPathToFileUrl(path), properties(FilterName=filter_name))
        return path

    def wait_for_pictures(self, sheet, expected, seconds=ARRIVAL_SECONDS):
        return wait_for_pictures(sheet, expected, seconds)

    def below_the_window(self, document):
        """A short chain and two long ones set by a script in rows far below the window."""
        sheet = document.Sheets.getByIndex(0)
        for row, name, residues in ((300, "out20", 20), (301, "out3000", 3000),
                                    (302, "out1000", 1000)):
            set_picture(sheet, row, name, protein(residues))
        return sheet

    def test_a_save_then_an_export_right_after_the_formulas_are_set(self):
        document = self.new_workbook()
        self.below_the_window(document)
        saved = self.store(document, "saved-first.ods", "calc8")
        self.assertEqual(saved_pictures(saved), ["out1000", "out20", "out3000"])
        exported = self.store(document, "saved-first.pdf", "calc_pdf_Export")
        self.assertGreaterEqual(pdf_images(exported), 2, "the long chains' pictures")

    def test_an_export_then_a_save_right_after_the_formulas_are_set(self):
        document = self.new_workbook()
        self.below_the_window(document)
        exported = self.store(document, "exported-first.pdf", "calc_pdf_Export")
        self.assertGreaterEqual(pdf_images(exported), 2, "the long chains' pictures")
        saved = self.store(document, "exported-first.ods", "calc8")
        self.assertEqual(saved_pictures(saved), ["out1000", "out20", "out3000"])

    def test_pictures_below_the_window_come_with_nothing_else_happening(self):
        document = self.new_workbook()
        sheet = self.below_the_window(document)
        self.assertEqual(self.wait_for_pictures(sheet, ["out1000", "out20", "out3000"]),
                         ["out1000", "out20", "out3000"])

    def test_a_save_right_after_an_input_out_of_view_changed(self):
        document = self.new_workbook()
        sheet = self.below_the_window(document)
        expected = ["out1000", "out20", "out3000"]
        self.assertEqual(self.wait_for_pictures(sheet, expected), expected)
        before = saved_picture_files(self.store(document, "unchanged.ods", "calc8"))
        # A chain, then a text the server cannot draw: its picture then shows why.
        for turn, chain in enumerate(("H-ACDEFG-OH", "H-A[Nope]G-OH")):
            with self.subTest(chain=chain):
                sheet.getCellRangeByName("A300").setString(chain)
                saved = saved_picture_files(self.store(document, "changed%d.ods" % turn,
                                                       "calc8"))
                self.assertEqual(sorted(saved), expected)
                # Compared whole, not shown: an SVG file is long.
                self.assertTrue(saved["out20"] != before["out20"], "the new input's picture")
                self.assertTrue(saved["out3000"] == before["out3000"], "the other kept")
                before = saved

    def test_a_column_filled_down_out_of_view_saved_at_once(self):
        document = self.new_workbook()
        sheet = document.Sheets.getByIndex(0)
        first, count = 1000, 200
        picture_column(sheet, "B", first, count, "fill", filled=True)
        saved = self.store(document, "filled.ods", "calc8")
        self.assertEqual(saved_pictures(saved),
                         sorted("fill%d" % (first + row) for row in range(count)))

    def test_pictures_in_rows_a_filter_hides_come_once_it_is_removed(self):
        document = self.new_workbook()
        sheet = document.Sheets.getByIndex(0)
        # The sheet's only picture formulas, in rows the filter hides, below the window: Calc
        # calculates them only when the add-in asks. While hidden they have no picture (Calc
        # would put it on the next row shown); the filter removed, they come on their cells.
        first = 300
        rows = (("shown", None, 5), ("hidden", "unseen302", 7), ("hidden", "unseen303", 9))
        table = sheet.getCellRangeByName("A%d:C%d" % (first, first + 3))
        table.setDataArray(
            (("chain", "picture", "kept"),) +
            tuple((protein(residues), "", kept) for kept, _name, residues in rows))
        filter_rows(table, 2, "shown")
        self.assertFalse(sheet.getRows().getByIndex(first + 1).IsVisible, "filtered out")
        for row, (_kept, name, _residues) in enumerate(rows, start=first + 1):
            if name:
                sheet.getCellRangeByName("B%d" % row).setFormula(
                    '=VANTREL_IMAGE("%s|SEQ0";A%d)' % (name, row))
        table.filter(table.createFilterDescriptor(True))
        expected = ["unseen302", "unseen303"]
        self.assertEqual(self.wait_for_pictures(sheet, expected, 30), expected)
        for shape in sheet.DrawPage:
            self.assertEqual(shape.Anchor.CellAddress.Row + 1, int(shape.Name[-3:]))

    def test_a_print_right_after_the_formulas_are_set(self):
        document = self.new_workbook()
        sheet = self.below_the_window(document)
        printed = self.path("printed.ps")
        document.print(properties(FileName=printed, Wait=True))
        # Brought in before the office printed, not after.
        self.assertEqual(picture_names(sheet), ["out1000", "out20", "out3000"])
        self.assertTrue(os.path.getsize(printed) > 0)

    def test_a_workbook_opened_with_pictures_out_of_view(self):
        document = self.new_workbook()
        sheet = self.below_the_window(document)
        self.assertEqual(self.wait_for_pictures(sheet, ["out1000", "out20", "out3000"]),
                         ["out1000", "out20", "out3000"])
        saved = self.store(document, "reopened.ods", "calc8")
        bare = self.path("without-pictures.ods")
        without_pictures(saved, bare)
        self.assertEqual(saved_pictures(bare), [])
        # Opened as it is, its cells not calculated, and exported at once; then left alone.
        before = self.office.set_recalculation_on_load(1)
        self.addCleanup(self.office.set_recalculation_on_load, before)
        for name in ("reopened.ods", "without-pictures.ods"):
            with self.subTest(workbook=name):
                opened = self.open_window(self.office.desktop.loadComponentFromURL(
                    uno.systemPathToFileUrl(self.path(name)), "_blank", 0,
                    properties(Hidden=not DISPLAY)))
                exported = self.store(opened, name + ".pdf", "calc_pdf_Export")
                self.assertGreaterEqual(pdf_images(exported), 2, "the long chains' pictures")
                self.assertEqual(
                    self.wait_for_pictures(opened.Sheets.getByIndex(0),
                                           ["out1000", "out20", "out3000"]),
                    ["out1000", "out20", "out3000"])

    @unittest.skipUnless(DISPLAY, "a headless office does not autosave")
    def test_an_autosave_holds_the_pictures_of_formulas_set_just_before(self):
        document = self.new_workbook()
        backups = self.office.backup_folder()
        known = set(os.listdir(backups)) if os.path.isdir(backups) else set()
        self.office.set_autosave(True, 1)
        self.addCleanup(self.office.set_autosave, False, 1)
        # Set when the next autosave is at most a minute away, so that it may come first.
        self.below_the_window(document)
        deadline = time.monotonic() + 150
        backup = None
        while backup is None and time.monotonic() < deadline:
            for name in os.listdir(backups) if os.path.isdir(backups) else ():
                path = os.path.join(backups, name)
                if name not in known and name.endswith(".ods") and zipfile.is_zipfile(path):
                    backup = path
            time.sleep(0.5)
        self.assertIsNotNone(backup, "nothing autosaved")
        copy = self.path("autosaved.ods")
        time.sleep(2)  # written whole
        with open(backup, "rb") as source, open(copy, "wb") as target:
            target.write(source.read())
        self.assertEqual(saved_pictures(copy), ["out1000", "out20", "out3000"])


if __name__ == "__main__":
    unittest.main(argv=UNITTEST_ARGUMENTS)
