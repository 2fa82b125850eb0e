"""What real Calc writes of its picture cells, in a window on the X11 display plug-in (run under
a virtual display): a save right after a picture's input changed holds the new input's picture
however far the drawing in the background has come.

    calc_saved_pictures_test.py PROFILE_ROOT HOME [--display]
"""
import os
import sys
import tempfile
import threading
import time
import unittest

import uno

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calc_office  # noqa: E402
from calc_office import log, properties  # noqa: E402
from picture_sheets import (picture_names, protein, saved_picture_files,  # noqa: E402
                            set_picture)

(ROOT, HOME), DISPLAY, UNITTEST_ARGUMENTS = calc_office.test_arguments(2)
# How long pictures may take to come, and a save to end, on a loaded machine.
ARRIVAL_SECONDS = 120
SAVE_SECONDS = 120
# No file the office writes may grow beyond this: a save that writes without end ends the
# office, not the disk.
FILE_LIMIT = 512 << 20


class SavedPictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.office = calc_office.OfficeSession(ROOT, HOME, display=DISPLAY,
                                               file_limit=FILE_LIMIT)
        cls.folder = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.office.close()
        cls.folder.cleanup()

    def new_workbook(self):
        document = self.office.new_spreadsheet()
        self.office.place_window(document, 1200, 900)
        if DISPLAY:
            document.getCurrentController().setFirstVisibleRow(0)  # row 1 in view
        self.addCleanup(self.close, document)
        return document

    def close(self, document):
        if self.office.answers():
            document.setModified(False)
            document.close(True)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def store(self, document, name, filter_name, save_as=False):
        """Writes the document as a user's Save As or Export does; an office that has not
        ended it within the bound is shown and ended, and the test fails."""
        path = self.path(name)
        store = document.storeAsURL if save_as else document.storeToURL
        failed = []

        def write():
            try:
                store(uno.systemPathToFileUrl(path), properties(FilterName=filter_name))
            except Exception as error:  # noqa: BLE001 - reported by the test
                failed.append(error)
            finally:
                done.set()
        done = threading.Event()
        threading.Thread(target=write, daemon=True).start()
        if not done.wait(SAVE_SECONDS):
            log("the save of %s had not ended after %d s; where the office is:" %
                (name, SAVE_SECONDS))
            self.office.tell_where()
            self.office.kill()
            self.fail("the save of %s did not end within %d s" % (name, SAVE_SECONDS))
        self.assertEqual(failed, [], "the save of %s failed" % name)
        return path

    def wait_for_pictures(self, sheet, expected):
        deadline = time.monotonic() + ARRIVAL_SECONDS
        while picture_names(sheet) != expected and time.monotonic() < deadline:
            time.sleep(0.2)
        return picture_names(sheet)

    def settled_pictures(self, chains):
        """The picture of each chain once drawn and placed, from a workbook of its own: a
        picture's shape comes when its drawing is placed."""
        document = self.new_workbook()
        sheet = document.Sheets.getByIndex(0)
        names = sorted("settled%d" % row for row in range(1, len(chains) + 1))
        for row, chain in enumerate(chains, start=1):
            set_picture(sheet, row, "settled%d" % row, chain)
        self.assertEqual(self.wait_for_pictures(sheet, names), names)
        saved = saved_picture_files(self.store(document, "settled.ods", "calc8"))
        return [saved["settled%d" % row] for row in range(1, len(chains) + 1)]

    def test_a_save_right_after_a_copy_and_an_input_change_holds_the_new_input(self):
        chains = (protein(400), protein(400, 1))
        settled = self.settled_pictures(chains)
        self.assertNotEqual(settled[0], settled[1])
        document = self.new_workbook()
        sheet = document.Sheets.getByIndex(0)
        set_picture(sheet, 300, "turn", chains[0])
        self.assertEqual(self.wait_for_pictures(sheet, ["turn"]), ["turn"])
        # The copy's pictures ask for a redraw, which comes while the input changes and the
        # save is asked for; it is met at each stage of its drawing by one delay or another.
        for turn in range(24):
            shown = (turn + 1) % 2
            self.store(document, "copy.ods", "calc8")
            sheet.getCellRangeByName("A300").setString(chains[shown])
            time.sleep((0.05, 0.12, 0.2, 0.3)[turn % 4])
            saved = saved_picture_files(self.store(document, "turn.ods", "calc8",
                                                   save_as=True))
            self.assertTrue(saved.get("turn") == settled[shown],
                            "turn %d: not the picture of the cell's input" % turn)


if __name__ == "__main__":
    unittest.main(argv=UNITTEST_ARGUMENTS)
