"""Picture cells get their pictures in real Calc however they come into a workbook whose pictures
are settled: typed, pasted from another workbook, set on a sheet inserted or in a sheet copied,
moved by rows inserted above them and then given a new input, or made by undoing their
deletion. Headless, so that no cell is in view and none is calculated for a window.

    calc_found_pictures_test.py PROFILE_ROOT HOME
"""
import os
import sys
import tempfile
import time
import unittest

import uno

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calc_office  # noqa: E402
from calc_office import properties  # noqa: E402
from picture_sheets import picture_names, protein, saved_picture_files, set_picture  # noqa: E402

(ROOT, HOME), _DISPLAY, UNITTEST_ARGUMENTS = calc_office.test_arguments(2)
# How long pictures may take to come on a loaded machine, nothing else happening.
ARRIVAL_SECONDS = 120


class FoundPictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.office = calc_office.OfficeSession(ROOT, HOME)
        cls.dispatcher = cls.office.context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.DispatchHelper", cls.office.context)
        cls.folder = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.office.close()
        cls.folder.cleanup()

    def close(self, document):
        if self.office.answers():
            document.setModified(False)
            document.close(True)

    def settled_workbook(self):
        """A workbook with one picture cell whose picture is placed."""
        document = self.office.new_spreadsheet()
        self.addCleanup(self.close, document)
        sheet = document.Sheets.getByIndex(0)
        set_picture(sheet, 1, "first", protein(12))
        self.assertEqual(self.wait_for_pictures(sheet, ["first"]), ["first"])
        return document

    def wait_for_pictures(self, sheet, expected):
        deadline = time.monotonic() + ARRIVAL_SECONDS
        while picture_names(sheet) != expected and time.monotonic() < deadline:
            time.sleep(0.2)
        return picture_names(sheet)

    def dispatch(self, document, command, cell=None, **arguments):
        """A command as the user gives it from the menu or the keyboard, on the cell selected."""
        controller = document.getCurrentController()
        if cell is not None:
            controller.select(controller.getActiveSheet().getCellRangeByName(cell))
        self.dispatcher.executeDispatch(controller.getFrame(), command, "", 0,
                                        properties(**arguments))

    def type_into(self, document, cell, text):
        self.dispatch(document, ".uno:EnterString", cell, StringName=text)

    def test_picture_cells_come_however_they_are_made(self):
        def typed(document):
            sheet = document.Sheets.getByIndex(0)
            sheet.getCellRangeByName("A40").setString(protein(9))
            self.type_into(document, "B40", '=VANTREL_IMAGE("made|SEQ0";A40)')
            return sheet

        def pasted(document):
            source = self.office.new_spreadsheet()
            self.addCleanup(self.close, source)
            set_picture(source.Sheets.getByIndex(0), 1, "made", protein(9))
            self.dispatch(source, ".uno:Copy", "A1:B1")
            self.dispatch(document, ".uno:Paste", "A50")
            return document.Sheets.getByIndex(0)

        def on_a_sheet_inserted(document):
            document.Sheets.insertNewByName("Inserted", 1)
            sheet = document.Sheets.getByName("Inserted")
            set_picture(sheet, 30, "made", protein(9))
            return sheet

        def undone(document):
            sheet = document.Sheets.getByIndex(0)
            set_picture(sheet, 60, "made", protein(9))
            self.assertEqual(self.wait_for_pictures(sheet, ["first", "made"]),
                             ["first", "made"])
            self.dispatch(document, ".uno:ClearContents", "B60", Flag=31)
            sheet.DrawPage.remove(sheet.DrawPage.getByIndex(
                [shape.Name for shape in sheet.DrawPage].index("vantrel:made")))
            self.dispatch(document, ".uno:Undo")
            return sheet

        for make in (typed, pasted, on_a_sheet_inserted, undone):
            with self.subTest(made=make.__name__):
                document = self.settled_workbook()
                sheet = make(document)
                # The settled picture is on the first sheet.
                expected = ["first", "made"] if sheet.Name == "Sheet1" else ["made"]
                self.assertEqual(self.wait_for_pictures(sheet, expected), expected)

    def test_a_copied_sheet_whose_picture_name_is_typed(self):
        document = self.settled_workbook()
        sheet = document.Sheets.getByIndex(0)
        sheet.getCellRangeByName("C5").setString("named|SEQ0")
        sheet.getCellRangeByName("D5").setFormula("=VANTREL_IMAGE(C5;A1)")
        self.assertEqual(self.wait_for_pictures(sheet, ["first", "named"]), ["first", "named"])
        document.Sheets.copyByName("Sheet1", "Copied", 1)
        copied = document.Sheets.getByName("Copied")
        document.getCurrentController().setActiveSheet(copied)
        self.type_into(document, "C5", "renamed|SEQ0")
        self.assertIn("renamed", self.wait_for_pictures(copied, ["first", "named", "renamed"]))

    def test_a_picture_moved_by_rows_inserted_above_follows_its_input(self):
        document = self.settled_workbook()
        sheet = document.Sheets.getByIndex(0)
        set_picture(sheet, 30, "moved", protein(8))
        self.assertEqual(self.wait_for_pictures(sheet, ["first", "moved"]), ["first", "moved"])
        path = os.path.join(self.folder.name, "moved.ods")
        document.storeToURL(uno.systemPathToFileUrl(path), properties(FilterName="calc8"))
        before = saved_picture_files(path)
        self.dispatch(document, ".uno:InsertRowsBefore", "A10:A14")
        self.assertIn("VANTREL_IMAGE", sheet.getCellRangeByName("B35").getFormula())
        self.type_into(document, "A35", protein(40))
        document.storeToURL(uno.systemPathToFileUrl(path), properties(FilterName="calc8"))
        after = saved_picture_files(path)
        self.assertEqual(sorted(after), ["first", "moved"])
        self.assertTrue(after["moved"] != before["moved"], "the new input's picture")
        self.assertTrue(after["first"] == before["first"], "the other kept")


if __name__ == "__main__":
    unittest.main(argv=UNITTEST_ARGUMENTS)
