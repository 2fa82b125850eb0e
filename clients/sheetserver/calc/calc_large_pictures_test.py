"""Cell pictures of small and large proteins in real Calc, headless or, with --display, in a
window on the X11 display plug-in (run under a virtual display): the office must live through
pictures of 10, 3,000 and 10,000 residues, which the add-in places while the office paints,
and a picture of a megabyte of protein text is refused at once, its cell failing with the
reason and its earlier picture taken away.

    calc_large_pictures_test.py PROFILE_ROOT HOME [--display]

Only what the office gives without drawing is read here: a picture's size in pixels would
have the office paint it into a bitmap on the bridge's thread.
"""
import os
import sys
import tempfile
import time
import unittest

import uno  # noqa: F401 - makes the com.sun.star modules importable

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calc_office  # noqa: E402

ROOT, HOME = sys.argv[1:3] if len(sys.argv) >= 3 else (None, None)
DISPLAY = "--display" in sys.argv[3:]
RESIDUES = "ACDEFGHIKLMNPQRSTVWY"


def protein(residues):
    return "H-" + (RESIDUES * (residues // len(RESIDUES) + 1))[:residues] + "-OH"


class LargePictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.office = calc_office.OfficeSession(ROOT, HOME, display=DISPLAY)
        cls.document, cls.commands = cls.office.commands_document()
        cls.sheet = cls.document.Sheets.getByIndex(0)

    @classmethod
    def tearDownClass(cls):
        # Unmodified, so that an office with windows ends without asking to save it.
        if cls.office.process.poll() is None:
            cls.document.setModified(False)
        cls.office.close()
        cls.folder.cleanup()

    def alive(self):
        return self.office.process.poll() is None

    def shape(self, name):
        page = self.sheet.DrawPage
        try:
            for index in range(page.Count):
                if page.getByIndex(index).Name == name:
                    return page.getByIndex(index)
        except Exception:  # noqa: BLE001 - the add-in changed the page meanwhile
            pass
        return None

    def placed(self, name):
        """The shape with its anchor and SVG picture; None until then."""
        shape = self.shape(name)
        try:
            if shape is not None and shape.Anchor is not None and \
                    shape.Graphic.MimeType == "image/svg+xml":
                return shape
        except AttributeError:
            pass  # read while the add-in works on it
        return None

    def wait(self, condition, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and self.alive():
            found = condition()
            if found:
                return found
            time.sleep(0.2)
        return condition() if self.alive() else None

    def why(self, cell):
        self.document.getCurrentController().select(self.sheet.getCellRangeByName(cell))
        path = os.path.join(self.folder.name, "why-%s.txt" % cell)
        self.commands.trigger("why_failed\n" + path)
        with open(path, encoding="utf-8") as told:
            return told.read()

    def test_pictures_of_small_and_large_proteins(self):
        for row, residues in enumerate((10, 3000, 10000), start=1):
            self.sheet.getCellRangeByName("A%d" % row).setString(protein(residues))
            self.sheet.getCellRangeByName("B%d" % row).setFormula(
                '=VANTREL_IMAGE("p%d|MOL0";A%d)' % (residues, row))
        self.document.calculate()
        for residues in (10, 3000, 10000):
            with self.subTest(residues=residues):
                shape = self.wait(lambda: self.placed("vantrel:p%d" % residues), 120)
                self.assertIsNotNone(shape, "no picture" if self.alive() else "the office ended")
                self.assertGreater(shape.Size.Width, 0)
        # Calc goes on: a window that is painted, a cell that is calculated.
        self.sheet.getCellRangeByName("C1").setFormula('=VANTREL_FORMULA("H-AG-OH")')
        self.assertEqual(self.sheet.getCellRangeByName("C1").getString(), "C5 H10 N2 O3")
        time.sleep(1)
        self.assertTrue(self.alive())

    def test_a_megabyte_of_protein_is_refused_at_once(self):
        cell = self.sheet.getCellRangeByName("E1")
        self.sheet.getCellRangeByName("D1").setString(protein(20))
        cell.setFormula('=VANTREL_IMAGE("huge|MOL0";D1)')
        self.document.calculate()
        self.assertIsNotNone(self.wait(lambda: self.placed("vantrel:huge"), 60))

        self.sheet.getCellRangeByName("D1").setString(protein(1000000))
        self.document.calculate()
        self.assertEqual(cell.getError(), 502)
        told = self.why("E1")
        self.assertTrue(told.startswith("Sheet1.E1: The picture is not drawn: "
                                        "quorvane::ResultTooLargeError: "), told)
        # The picture of what the cell held before goes.
        self.assertTrue(self.wait(lambda: self.shape("vantrel:huge") is None, 60),
                        "the earlier picture stays")
        self.assertTrue(self.alive())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + [a for a in sys.argv[3:] if a != "--display"])
