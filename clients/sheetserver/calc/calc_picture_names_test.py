"""Each picture cell gets a picture of its own in real Calc, in a window on the X11 display
plug-in (run under a virtual display), however its formula makes its picture's name or reaches
the picture function: a name made by a formula filled down a column (a picture per cell, each
on its cell, in view and saved), and a picture called through a named expression.

    calc_picture_names_test.py PROFILE_ROOT HOME [--display]
"""
import os
import sys
import unittest

import uno
from com.sun.star.sheet.FillDirection import TO_BOTTOM
from com.sun.star.table import CellAddress

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calc_office  # noqa: E402
from calc_office import properties  # noqa: E402
from picture_sheets import PREFIX, protein, saved_pictures, wait_for_pictures  # noqa: E402

(ROOT, HOME), DISPLAY, UNITTEST_ARGUMENTS = calc_office.test_arguments(2)
# How long pictures may take to come on a loaded machine, nothing else happening.
ARRIVAL_SECONDS = 120
ROWS = 20


class PictureNames(calc_office.WorkbookWindows, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.start_office(ROOT, HOME, display=DISPLAY)

    @classmethod
    def tearDownClass(cls):
        cls.end_office()

    def anchors(self, sheet):
        """The cell each picture of the sheet is anchored to, by picture name."""
        found = {}
        for shape in sheet.DrawPage:
            if shape.Name.startswith(PREFIX) and shape.Anchor is not None:
                address = shape.Anchor.getCellAddress()
                found[shape.Name[len(PREFIX):]] = (address.Column, address.Row)
        return found

    def saved(self, document, name):
        path = self.path(name)
        document.storeAsURL(uno.systemPathToFileUrl(path), properties(FilterName="calc8"))
        return saved_pictures(path)

    def test_a_name_made_by_a_formula_gives_each_cell_its_picture(self):
        # Chains in I1:I20, the formula in H1 filled down H1:H20, as a user names a column's
        # pictures; the names each cell's formula makes, and the options they carry.
        formulas = {
            "joined": ('=VANTREL_IMAGE("h"&ROW();I1)', "h%d"),
            "joined with options": ('=VANTREL_IMAGE("h"&ROW()&"|SEQ0";I1)', "h%d"),
            "a function": ('=VANTREL_IMAGE(CONCATENATE("c";ROW();"|SEQ1");I1)', "c%d"),
            "a cell and a number": ('=VANTREL_IMAGE($K$1&TEXT(ROW()*2;"000");I1)', "k%03d"),
        }
        for kind, (formula, name) in formulas.items():
            with self.subTest(formula=kind):
                document = self.new_workbook()
                sheet = document.Sheets.getByIndex(0)
                sheet.getCellRangeByName("I1:I%d" % ROWS).setDataArray(
                    tuple((protein(5 + row),) for row in range(ROWS)))
                sheet.getCellRangeByName("K1").setString("k")
                sheet.getCellRangeByName("H1").setFormula(formula)
                sheet.getCellRangeByName("H1:H%d" % ROWS).fillAuto(TO_BOTTOM, 1)
                numbers = [row * 2 if "TEXT" in formula else row for row in range(1, ROWS + 1)]
                expected = sorted(name % number for number in numbers)
                self.assertEqual(wait_for_pictures(sheet, expected, ARRIVAL_SECONDS), expected)
                # Each on its own cell, in column H.
                self.assertEqual(self.anchors(sheet),
                                 {name % number: (7, row) for row, number in enumerate(numbers)})
                self.assertEqual(self.saved(document, "column %s.ods" % kind.replace(" ", "_")),
                                 expected)

    def test_a_picture_called_through_a_named_expression(self):
        document = self.new_workbook()
        sheet = document.Sheets.getByIndex(0)
        sheet.getCellRangeByName("A2").setString(protein(9))
        base = CellAddress()
        document.NamedRanges.addNewByName("PicN", 'VANTREL_IMAGE("nmf|SEQ0";$Sheet1.$A$2)',
                                          base, 0)
        sheet.getCellRangeByName("B2").setFormula("=PicN")
        self.assertEqual(sheet.getCellRangeByName("B2").getString(), protein(9))
        self.assertEqual(wait_for_pictures(sheet, ["nmf"], ARRIVAL_SECONDS), ["nmf"])
        self.assertEqual(self.anchors(sheet), {"nmf": (1, 1)})
        self.assertEqual(self.saved(document, "named.ods"), ["nmf"])


if __name__ == "__main__":
    unittest.main(argv=UNITTEST_ARGUMENTS)
