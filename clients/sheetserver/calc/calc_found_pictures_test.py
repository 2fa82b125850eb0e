"""Picture cells get their pictures in real Calc however they come into a workbook whose pictures
are settled: typed, pasted from another workbook, set on a sheet inserted or in a sheet copied,
moved by rows inserted above them and then given a new input, or made by undoing their
deletion; and however a change the office does not report cell by cell brings them, in a
workbook of many formulas with pictures or without: set by a script (also far right of every
cell), filled down, redone,
sorted, or set in rows inserted where the add-in's watched bands of rows met. Headless, so that
no cell is in view and none is calculated for a window.

    calc_found_pictures_test.py PROFILE_ROOT HOME
"""
import os
import sys
import tempfile
import time
import unittest

import uno
from com.sun.star.table import TableSortField

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calc_office  # noqa: E402
from calc_office import properties  # noqa: E402
from picture_sheets import (picture_column, picture_names, protein,  # noqa: E402
                            saved_picture_files, set_picture)
from com.sun.star.sheet.FillDirection import TO_BOTTOM  # noqa: E402

(ROOT, HOME), _DISPLAY, UNITTEST_ARGUMENTS = calc_office.test_arguments(2)
# How long pictures may take to come on a loaded machine, nothing else happening.
ARRIVAL_SECONDS = 120
# Plain formulas of a workbook, more than a few thousand, so that its rows are watched in bands.
PLAIN_FORMULAS = 12000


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

    def workbook_of_formulas(self, pictures):
        """A workbook of many plain formulas in column E, one picture cell in row 1 whose picture
        is placed, or none, and the names of its pictures."""
        document = self.settled_workbook() if pictures else self.office.new_spreadsheet()
        if not pictures:
            self.addCleanup(self.close, document)
        sheet = document.Sheets.getByIndex(0)
        sheet.getCellRangeByName("E1").setFormula("=ROW()+1")
        sheet.getCellRangeByName("E1:E%d" % PLAIN_FORMULAS).fillAuto(TO_BOTTOM, 1)
        document.calculate()
        expected = ["first"] if pictures else []
        # Settled: the fill looked at.
        time.sleep(1)
        self.assertEqual(self.wait_for_pictures(sheet, expected), expected)
        return document, expected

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

    def test_picture_cells_that_changes_not_reported_cell_by_cell_bring(self):
        def by_a_script(document):
            set_picture(document.Sheets.getByIndex(0), 9000, "made", protein(9))
            return ["made"]

        def far_right_of_every_cell(document):
            # Further right of the workbook's cells than its watched bands reach.
            sheet = document.Sheets.getByIndex(0)
            sheet.getCellRangeByName("A9000").setString(protein(9))
            sheet.getCellRangeByName("ZZ9000").setFormula('=VANTREL_IMAGE("far|SEQ0";A9000)')
            return ["far"]

        def filled_down(document):
            picture_column(document.Sheets.getByIndex(0), "B", 9000, 3, "filled", True)
            return ["filled9000", "filled9001", "filled9002"]

        def redone(document):
            sheet = document.Sheets.getByIndex(0)
            sheet.getCellRangeByName("A9000").setString(protein(9))
            self.type_into(document, "B9000", '=VANTREL_IMAGE("made|SEQ0";A9000)')
            self.wait_for_pictures(sheet, sorted(expected + ["made"]))
            self.dispatch(document, ".uno:Undo")
            time.sleep(1)
            names = [shape.Name for shape in sheet.DrawPage]
            if "vantrel:made" in names:
                sheet.DrawPage.remove(sheet.DrawPage.getByIndex(names.index("vantrel:made")))
            self.assertNotIn("made", picture_names(sheet))
            self.dispatch(document, ".uno:Redo")
            return ["made"]

        def sorted_to_another_row(document):
            sheet = document.Sheets.getByIndex(0)
            sheet.getCellRangeByName("C9000:C9003").setDataArray(
                (("y",), ("x",), ("w",), ("v",)))
            set_picture(sheet, 9003, "made", protein(9))
            table = sheet.getCellRangeByName("A9000:C9003")
            by_c = TableSortField()
            by_c.Field, by_c.IsAscending = 2, True
            descriptor = table.createSortDescriptor()
            for entry in descriptor:
                if entry.Name == "SortFields":
                    entry.Value = uno.Any("[]com.sun.star.table.TableSortField", (by_c,))
            table.sort(descriptor)
            self.assertIn("VANTREL_IMAGE", sheet.getCellRangeByName("B9000").getFormula())
            return ["made"]

        def in_rows_inserted_where_bands_meet(document):
            # Rows inserted one by one before each row around where the first band of rows
            # ends, the row further down first, so that one of them is inserted right where
            # two bands meet; once the add-in looked at the insertions, a script sets a picture
            # cell in each row inserted.
            sheet = document.Sheets.getByIndex(0)
            for row in range(4100, 4090, -1):
                self.dispatch(document, ".uno:InsertRowsBefore", "A%d" % row)
                time.sleep(0.5)
            time.sleep(1)
            names = []
            for row in range(4090, 4115):
                if not sheet.getCellRangeByName("E%d" % row).getFormula():
                    set_picture(sheet, row, "inserted%d" % row, protein(9))
                    names.append("inserted%d" % row)
            self.assertEqual(len(names), 10)
            return names

        for pictures in (True, False):
            for make in (by_a_script, far_right_of_every_cell, filled_down, redone,
                         sorted_to_another_row, in_rows_inserted_where_bands_meet):
                with self.subTest(made=make.__name__, pictures=pictures):
                    document, expected = self.workbook_of_formulas(pictures)
                    sheet = document.Sheets.getByIndex(0)
                    made = sorted(expected + make(document))
                    self.assertEqual(self.wait_for_pictures(sheet, made), made)

    def test_rows_inserted_or_deleted_by_a_script_leave_each_picture_on_its_own_cell(self):
        # Plain formulas that do not depend on their row, so that rows inserted or deleted above
        # a band of them only move it; a picture named by its row below them, one in the rows
        # deleted, then one set in a row inserted. None of it is reported cell by cell.
        document = self.settled_workbook()
        sheet = document.Sheets.getByIndex(0)
        sheet.getCellRangeByName("E1").setFormula("=D1+1")
        sheet.getCellRangeByName("E1:E%d" % PLAIN_FORMULAS).fillAuto(TO_BOTTOM, 1)
        set_picture(sheet, 5000, "deleted", protein(9))
        sheet.getCellRangeByName("A9000").setString(protein(10))
        sheet.getCellRangeByName("B9000").setFormula('=VANTREL_IMAGE("r"&ROW()&"|SEQ0";A9000)')
        expected = ["deleted", "first", "r9000"]
        self.assertEqual(self.wait_for_pictures(sheet, expected), expected)
        rows = sheet.getRows()
        steps = [(lambda: rows.removeByIndex(3999, 1500), ["first", "r7500"]),
                 (lambda: rows.insertByIndex(100, 3), ["first", "r7503"]),
                 (lambda: set_picture(sheet, 102, "inserted", protein(11)),
                  ["first", "inserted", "r7503"]),
                 (lambda: rows.removeByIndex(6999, 503), ["first", "inserted", "r7000"])]
        for step, expected in steps:
            step()
            self.assertEqual(self.wait_for_pictures(sheet, expected), expected)
            for shape in sheet.DrawPage:
                row = shape.Anchor.getCellAddress().Row + 1
                self.assertIn("VANTREL_IMAGE", sheet.getCellRangeByName("B%d" % row).getFormula())
                self.assertEqual(shape.Anchor.getCellAddress().Column, 1, shape.Name)
                if shape.Name.startswith("vantrel:r"):
                    self.assertEqual(shape.Name, "vantrel:r%d" % row)
            # Settled: the next step is looked at on its own.
            time.sleep(1)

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
