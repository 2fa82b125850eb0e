"""Cell pictures of small and large proteins in real Calc, headless or, with --display, in a
window on the X11 display plug-in (run under a virtual display): the office must live through
pictures of 10, 3,000 and 10,000 residues, which the add-in places while the office paints,
and a picture of a megabyte of protein text is refused at once, its cell failing with the
reason and its earlier picture taken away. Pictures up to the cell limit, long chains in a
row that are millions of pixels wide, are copied to the clipboard, saved, autosaved and read
back, and the office lives on.

    calc_large_pictures_test.py PROFILE_ROOT HOME [--display]

Only what the office gives without drawing is read here: a picture's size in pixels would
have the office paint it into a bitmap on the bridge's thread.
"""
import os
import re
import shutil
import sys
import tempfile
import time
import unittest
import zipfile

import uno  # noqa: F401 - makes the com.sun.star modules importable

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calc_office  # noqa: E402

ROOT, HOME = sys.argv[1:3] if len(sys.argv) >= 3 else (None, None)
DISPLAY = "--display" in sys.argv[3:]
RESIDUES = "ACDEFGHIKLMNPQRSTVWY"
CELL_TEXT_LIMIT = 32000  # characters of a function's argument, the picture's text among them


def protein(residues):
    return "H-" + (RESIDUES * (residues // len(RESIDUES) + 1))[:residues] + "-OH"


class LargePictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.office = calc_office.OfficeSession(ROOT, HOME, display=DISPLAY, autosave=True)
        cls.autosave = cls.office.set_autosave(True, 1)
        cls.document, cls.commands = cls.office.commands_document()
        cls.sheet = cls.document.Sheets.getByIndex(0)

    @classmethod
    def tearDownClass(cls):
        # Unmodified, so that an office with windows ends without asking to save it.
        if cls.office.answers():
            cls.office.set_autosave(*cls.autosave)
            cls.document.setModified(False)
        cls.office.close()
        cls.folder.cleanup()

    def alive(self):
        return self.office.answers()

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

    def test_a_megabyte_of_protein_is_refused_at_once(self):
        cell = self.sheet.getCellRangeByName("E1")
        self.sheet.getCellRangeByName("D1").setString(protein(20))
        cell.setFormula('=VANTREL_IMAGE("huge|MOL0";D1)')
        self.document.calculate()
        self.assertIsNotNone(self.wait(lambda: self.placed("vantrel:huge"), 60))

        for residues in (40000, 1000000):
            self.sheet.getCellRangeByName("D1").setString(protein(residues))
            self.document.calculate()
            self.assertEqual(cell.getError(), 502)
            self.assertEqual(self.why("E1"), "Sheet1.E1: The picture is not drawn: the protein "
                             "has more than 32000 residues, the most a cell picture shows.")
        # The picture of what the cell held before goes.
        self.assertTrue(self.wait(lambda: self.shape("vantrel:huge") is None, 60),
                        "the earlier picture stays")
        self.assertTrue(self.alive())

    def copy_to_clipboard(self, shape):
        """Copies the shape as a user does and takes the office's bitmap of it from the
        clipboard, which the office makes only when asked for it; its size in bytes."""
        self.document.getCurrentController().select(shape)
        context = self.office.context
        context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.DispatchHelper", context).executeDispatch(
            self.document.getCurrentController().getFrame(), ".uno:Copy", "", 0, ())
        contents = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.datatransfer.clipboard.SystemClipboard", context).getContents()
        for flavor in contents.getTransferDataFlavors():
            if flavor.MimeType.startswith(("image/png", "application/x-openoffice-bitmap")):
                return len(contents.getTransferData(flavor).value)
        return 0

    def pictures_of(self, path, names):
        """The named pictures that the workbook's file holds on its first sheet, each with its
        SVG graphic, as the office reads them from the file."""
        from com.sun.star.beans import PropertyValue
        hidden = PropertyValue()
        hidden.Name, hidden.Value = "Hidden", True
        # Not calculated at loading, so that the pictures are the file's, not drawn anew.
        recalculation = self.office.set_recalculation_on_load(1)
        try:
            document = self.office.desktop.loadComponentFromURL(
                uno.systemPathToFileUrl(path), "_blank", 0, (hidden,))
        finally:
            self.office.set_recalculation_on_load(recalculation)
        try:
            page = document.Sheets.getByIndex(0).DrawPage
            shapes = [page.getByIndex(index) for index in range(page.Count)]
            return sorted(shape.Name for shape in shapes if shape.Name in names and
                          shape.Graphic.MimeType == "image/svg+xml")
        finally:
            document.close(True)

    def test_pictures_of_small_and_large_proteins(self):
        # Chains in a row as the molecule pictures draw them, millions of pixels wide, and a
        # sequence in lines of three-letter codes, of the longest protein text a cell may hold,
        # hundreds of thousands of pixels tall.
        longest = CELL_TEXT_LIMIT - len(protein(0))
        pictures = {"p10": (10, "MOL0"), "p3000": (3000, "MOL0"), "p10000": (10000, "MOL0"),
                    "lineslimit": (longest, "SEQ1")}
        for row, (name, (residues, options)) in enumerate(pictures.items(), start=1):
            self.sheet.getCellRangeByName("A%d" % row).setString(protein(residues))
            self.sheet.getCellRangeByName("B%d" % row).setFormula(
                '=VANTREL_IMAGE("%s|%s";A%d)' % (name, options, row))
        self.document.calculate()
        calc_office.log("calculated the picture cells")
        names = sorted("vantrel:" + name for name in pictures)
        for name in names:
            with self.subTest(picture=name):
                shape = self.wait(lambda: self.placed(name), 240)
                calc_office.log("%s placed" % name if shape else "no %s" % name)
                self.assertIsNotNone(shape, "no picture" if self.alive() else "the office ended")
                self.assertGreater(shape.Size.Width, 0)
        # Calc goes on: a window that is painted, a cell that is calculated.
        self.sheet.getCellRangeByName("C1").setFormula('=VANTREL_FORMULA("H-AG-OH")')
        self.assertEqual(self.sheet.getCellRangeByName("C1").getString(), "C5 H10 N2 O3")
        time.sleep(1)
        self.assertTrue(self.alive())
        self.copied_saved_and_autosaved(names)

    def copied_saved_and_autosaved(self, names):
        """The pictures copied to the clipboard, the workbook saved and read back with its
        pictures, and autosaved with them; the office lives through it all."""
        placed_at = time.time()
        for name in names:
            self.assertGreater(self.copy_to_clipboard(self.placed(name)), 0, name)
            calc_office.log("copied " + name)
            self.assertTrue(self.alive(), "the office ended copying " + name)

        saved = os.path.join(self.folder.name, "pictures.ods")
        from com.sun.star.beans import PropertyValue
        filter_name = PropertyValue()
        filter_name.Name, filter_name.Value = "FilterName", "calc8"
        self.document.storeToURL(uno.systemPathToFileUrl(saved), (filter_name,))
        self.assertTrue(self.alive(), "the office ended saving")
        calc_office.log("saved")
        self.assertEqual(self.pictures_of(saved, names), names)
        calc_office.log("read back")

        # AutoRecovery, every minute, saves the modified workbook with its pictures; a
        # headless office does not autosave.
        if not DISPLAY:
            return
        self.document.setModified(True)
        backups = self.office.backup_folder()

        def autosaved():
            for name in os.listdir(backups) if os.path.isdir(backups) else ():
                path = os.path.join(backups, name)
                # Complete once its zip directory, written last, is there.
                if name.endswith(".ods") and os.path.getmtime(path) > placed_at and \
                        zipfile.is_zipfile(path):
                    return path
            return None
        backup = self.wait(autosaved, 150)
        calc_office.log("autosaved" if backup else "not autosaved")
        self.assertIsNotNone(backup, "nothing autosaved" if self.alive() else "the office ended")
        # Read from a copy: the office writes it anew every minute.
        copy = os.path.join(self.folder.name, "autosaved.ods")
        shutil.copyfile(backup, copy)
        with zipfile.ZipFile(copy) as package:
            self.assertIsNone(package.testzip(), "copied while the office rewrote it")
            content = package.read("content.xml").decode("utf-8")
            svg = [name for name in package.namelist()
                   if name.startswith("Pictures/") and name.endswith(".svg")]
        self.assertEqual(sorted(re.findall(r'draw:name="(vantrel:[^"]*)"', content)), names)
        self.assertEqual(len(svg), len(names))
        self.assertTrue(self.alive())

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + [a for a in sys.argv[3:] if a != "--display"])
