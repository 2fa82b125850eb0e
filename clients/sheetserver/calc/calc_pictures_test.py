"""Cell pictures in real, headless Calc, driven over UNO: a VANTREL_IMAGE formula gets its
picture as a graphic shape anchored to its own cell, drawn from the server's SVG file.

    calc_pictures_test.py PROFILE_ROOT HOME
"""
import os
import subprocess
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


def connect(pipe, office):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    deadline = time.monotonic() + 60
    while True:
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except Exception:  # noqa: BLE001 - not listening yet
            if office.poll() is not None or time.monotonic() > deadline:
                raise
            time.sleep(0.2)


def wait_for(condition, seconds=20, anchored=False):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = condition()
        if found and (not anchored or found.Anchor is not None):
            return found
        time.sleep(0.1)
    return None


class CalcPictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        pipe = "vantrel_test_%d" % os.getpid()
        cls.office = subprocess.Popen(
            [calc_office.OFFICE, "--headless", "--norestore", "--invisible"] +
            calc_office.office_flags(ROOT) + ["--accept=pipe,name=%s;urp;" % pipe],
            env=calc_office.office_environment(ROOT, HOME))
        context = connect(pipe, cls.office)
        cls.desktop = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", context)
        hidden = PropertyValue()
        hidden.Name, hidden.Value = "Hidden", True
        cls.document = cls.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                                        (hidden,))

    @classmethod
    def tearDownClass(cls):
        try:
            cls.document.close(True)
            cls.desktop.terminate()
        except Exception:  # noqa: BLE001 - the bridge goes down with the office
            pass
        try:
            cls.office.wait(timeout=30)
        except subprocess.TimeoutExpired:
            cls.office.kill()
            cls.office.wait()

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
                shape = wait_for(lambda: self.shape_named(sheet, name), anchored=True)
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
        first = wait_for(lambda: self.shape_named(sheet, "vantrel:grow"))
        self.assertIsNotNone(first)
        first_width = first.Graphic.SizePixel.Width
        sheet.getCellRangeByName("E1").setString("H-AGAGAGAGAGAGAGAGAG-OH")
        self.document.calculate()
        wider = wait_for(lambda: (self.shape_named(sheet, "vantrel:grow") or first)
                         .Graphic.SizePixel.Width > first_width)
        self.assertTrue(wider, "the picture was not drawn again")
        names = [sheet.DrawPage.getByIndex(i).Name for i in range(sheet.DrawPage.Count)]
        self.assertEqual(names.count("vantrel:grow"), 1)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
