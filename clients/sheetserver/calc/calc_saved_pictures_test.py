"""What real Calc writes of its picture cells, in a window on the X11 display plug-in (run under
a virtual display): a save right after a picture's input changed holds the new input's picture
however far the drawing in the background has come; a save right after a fill-down holds the
pictures drawn for it several at once, each as drawn alone, also when the servers are killed
while it draws; the picture of a cell in a hidden or filtered row is drawn with the detail the
cell shows at its row's own height; a save of a workbook whose pictures lie on a sheet never
shown ends, with the pictures.

    calc_saved_pictures_test.py PROFILE_ROOT HOME [--display]
"""
import base64
import os
import re
import signal
import struct
import subprocess
import sys
import threading
import time
import unittest
import zipfile

import uno

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calc_office  # noqa: E402
from calc_office import log, properties  # noqa: E402
from picture_sheets import (filter_rows, picture_column, protein,  # noqa: E402
                            saved_picture_files, set_picture, wait_for_pictures)

(ROOT, HOME), DISPLAY, UNITTEST_ARGUMENTS = calc_office.test_arguments(2)
# How long pictures may take to come, and a save to end, on a loaded machine.
ARRIVAL_SECONDS = 120
SAVE_SECONDS = 120
# No file the office writes may grow beyond this: a save that writes without end ends the
# office, not the disk.
FILE_LIMIT = 512 << 20
# A workbook of one small picture is written in far less.
SMALL_WORKBOOK = 1 << 20


def png_sizes(svg):
    """The width and height of each PNG image that the SVG picture carries as data."""
    sizes = []
    for digits in re.findall(rb"data:image/png;base64,([A-Za-z0-9+/]{32})", svg):
        header = base64.b64decode(digits)
        sizes.append(struct.unpack(">II", header[16:24]))
    return sizes


def saved_frame_sizes(path):
    """The width and height that a saved workbook gives each cell picture's frame."""
    with zipfile.ZipFile(path) as package:
        content = package.read("content.xml").decode("utf-8")
    sizes = {}
    for frame in re.finditer(r'<draw:frame[^>]*draw:name="vantrel:([^"]*)"[^>]*>', content):
        size = re.search(r'svg:width="([^"]*)" svg:height="([^"]*)"', frame.group(0))
        sizes[frame.group(1)] = size.groups() if size else None
    return sizes


def inches(length):
    """An ODF length in inches, as Calc writes its frames."""
    return float(length[:-2]) if length.endswith("in") else float("nan")


def pdf_images(path):
    """The images a PDF file draws, as pdfimages lists them (one line each)."""
    listed = subprocess.run(["pdfimages", "-list", path], capture_output=True, text=True,
                            check=True).stdout.splitlines()
    return listed[2:]


class SavedPictures(calc_office.WorkbookWindows, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.start_office(ROOT, HOME, display=DISPLAY, file_limit=FILE_LIMIT)

    @classmethod
    def tearDownClass(cls):
        cls.end_office()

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

    def settled_pictures(self, chains):
        """The picture of each chain once drawn and placed, from a workbook of its own: a
        picture's shape comes when its drawing is placed."""
        document = self.new_workbook()
        sheet = document.Sheets.getByIndex(0)
        names = sorted("settled%d" % row for row in range(1, len(chains) + 1))
        for row, chain in enumerate(chains, start=1):
            set_picture(sheet, row, "settled%d" % row, chain)
        self.assertEqual(wait_for_pictures(sheet, names, ARRIVAL_SECONDS), names)
        saved = saved_picture_files(self.store(document, "settled.ods", "calc8"))
        return [saved["settled%d" % row] for row in range(1, len(chains) + 1)]

    def test_a_save_right_after_a_copy_and_an_input_change_holds_the_new_input(self):
        chains = (protein(400), protein(400, 1))
        settled = self.settled_pictures(chains)
        self.assertNotEqual(settled[0], settled[1])
        document = self.new_workbook()
        sheet = document.Sheets.getByIndex(0)
        set_picture(sheet, 300, "turn", chains[0])
        self.assertEqual(wait_for_pictures(sheet, ["turn"], ARRIVAL_SECONDS), ["turn"])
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

    def server_processes(self):
        """The functions servers that the office runs."""
        found = []
        for pid in calc_office.descendants(self.office.process.pid):
            try:
                with open("/proc/%d/comm" % pid, encoding="utf-8") as comm:
                    if comm.read().strip() == "VantrelComServe":
                        found.append(pid)
            except OSError:
                pass  # ended meanwhile
        return found

    def filled_down(self, first, count, prefix, residues):
        """A new workbook with a column of picture cells filled down below its window."""
        document = self.new_workbook()
        picture_column(document.Sheets.getByIndex(0), "B", first, count, prefix, filled=True,
                       residues=residues)
        return document

    def test_a_save_right_after_a_fill_down_holds_each_picture_as_drawn_alone(self):
        # Vector pictures and rasters, drawn several at once for the save, are byte for byte
        # those drawn one after another in the background.
        first, count, (low, high) = 1000, 16, (590, 605)
        settled = self.settled_pictures(
            [protein(low + row % (high - low + 1)) for row in range(count)])
        document = self.filled_down(first, count, "fill", (low, high))
        saved = saved_picture_files(self.store(document, "filled.ods", "calc8"))
        self.assertEqual(sorted(saved), sorted("fill%d" % (first + row) for row in range(count)))
        for row in range(count):
            self.assertTrue(saved["fill%d" % (first + row)] == settled[row],
                            "row %d: not the picture drawn alone" % (first + row))
        if (os.cpu_count() or 1) > 1:
            self.assertGreater(len(self.server_processes()), 1, "drawn by one server alone")

    def test_servers_killed_during_a_save_leave_calc_answering_with_every_picture(self):
        first, count = 1000, 40
        document = self.filled_down(first, count, "kill", (300, 339))
        killed = []

        def kill_servers():
            for pid in self.server_processes():
                os.kill(pid, signal.SIGKILL)
                killed.append(pid)
        killer = threading.Timer(0.5, kill_servers)
        killer.start()
        path = self.store(document, "killed.ods", "calc8")
        killer.join()
        self.assertTrue(killed, "no server was running")
        self.assertTrue(self.office.answers())
        sheet = document.Sheets.getByIndex(0)
        self.assertEqual(sheet.getCellRangeByName("C%d" % first).getString(),
                         "kill%d|SEQ0" % first)
        self.assertEqual(sorted(saved_picture_files(path)),
                         sorted("kill%d" % (first + row) for row in range(count)))

    def hide(self, sheet, row, how):
        """Hides the sheet's row: by hand, or by a standard filter on column C that keeps
        only the rows marked "shown" (row 1 the header)."""
        if how == "hidden":
            sheet.getRows().getByIndex(row - 1).IsVisible = False
            return
        sheet.getCellRangeByName("C1").setString("kept")
        for each in range(2, row + 2):
            sheet.getCellRangeByName("C%d" % each).setString(
                "filtered" if each == row else "shown")
        filter_rows(sheet.getCellRangeByName("A1:C%d" % (row + 1)), 2, "shown")

    def shown_and_unseen(self, chain):
        """A new workbook whose first sheet has the chain's picture in rows 4 ("shown") and 5
        ("unseen", the row the tests hide), both come; and that sheet."""
        document = self.new_workbook()
        sheet = document.Sheets.getByIndex(0)
        set_picture(sheet, 4, "shown", chain)
        set_picture(sheet, 5, "unseen", chain)
        self.assertEqual(wait_for_pictures(sheet, ["shown", "unseen"], ARRIVAL_SECONDS),
                         ["shown", "unseen"])
        return document, sheet

    def test_a_picture_in_a_hidden_row_is_drawn_at_its_rows_own_height(self):
        chain = protein(3000)
        # Set before the row is hidden and waited for, or set in the hidden row and saved at
        # once; each beside the same picture in a row shown, of the same height.
        for how, drawn_first in (("hidden", False), ("hidden", True), ("filtered", False)):
            with self.subTest(how=how, drawn_first=drawn_first):
                if drawn_first:
                    document, sheet = self.shown_and_unseen(chain)
                    self.hide(sheet, 5, how)
                else:
                    document = self.new_workbook()
                    sheet = document.Sheets.getByIndex(0)
                    set_picture(sheet, 4, "shown", chain)
                    self.hide(sheet, 5, how)
                    set_picture(sheet, 5, "unseen", chain)
                self.assertFalse(sheet.getRows().getByIndex(4).IsVisible)
                name = "%s-%s" % (how, drawn_first)
                saved = self.store(document, name + ".ods", "calc8")
                if not drawn_first:
                    # Computed while its row is hidden, it comes once the row is shown.
                    self.assertEqual(sorted(saved_picture_files(saved)), ["shown"])
                    sheet.getRows().getByIndex(4).IsVisible = True
                    self.assertEqual(wait_for_pictures(sheet, ["shown", "unseen"],
                                                       ARRIVAL_SECONDS), ["shown", "unseen"])
                    saved = self.store(document, name + "-shown.ods", "calc8")
                pictures = saved_picture_files(saved)
                self.assertEqual(sorted(pictures), ["shown", "unseen"])
                self.assertEqual(len(png_sizes(pictures["shown"])), 1, "a large picture's raster")
                self.assertEqual(png_sizes(pictures["unseen"]), png_sizes(pictures["shown"]))

    def test_a_picture_whose_row_is_hidden_after_it_came_keeps_its_size(self):
        # Calc keeps such a shape at its size, neither shown nor printed, so that the row shown
        # again, or the file opened elsewhere, has the whole picture: the redraw that follows
        # leaves it so, rather than fitting it to the hidden cell.
        chain = protein(200)
        for how, changed in (("hidden", False), ("filtered", False), ("hidden", True)):
            with self.subTest(how=how, changed=changed):
                document, sheet = self.shown_and_unseen(chain)
                both = pdf_images(self.store(document, how + "-both.pdf", "calc_pdf_Export"))
                self.hide(sheet, 5, how)
                if changed:
                    set_picture(sheet, 5, "unseen", protein(200, 1))
                # A picture that comes after the hiding has been through the redraw after it.
                set_picture(sheet, 9, "later", protein(20))
                self.assertEqual(wait_for_pictures(sheet, ["later", "shown", "unseen"],
                                                   ARRIVAL_SECONDS),
                                 ["later", "shown", "unseen"])
                saved = self.store(document, "%s-%s.ods" % (how, changed), "calc8")
                pictures = saved_picture_files(saved)
                self.assertEqual(pictures["unseen"] != pictures["shown"], changed)
                sizes = saved_frame_sizes(saved)
                # Calc rounds a hidden shape's size through its own units: within 1 %.
                for unseen, shown in zip(sizes["unseen"], sizes["shown"]):
                    self.assertAlmostEqual(inches(unseen), inches(shown),
                                           delta=inches(shown) / 100, msg=sizes)
                printed = pdf_images(self.store(document, "%s-%s.pdf" % (how, changed),
                                                "calc_pdf_Export"))
                later = pdf_images(self.store(self.later_only(), how + "-later.pdf",
                                              "calc_pdf_Export"))
                self.assertEqual(len(printed), len(both) // 2 + len(later), printed)

    def later_only(self):
        """A workbook of the small picture alone, as the hidden row's workbook prints it."""
        document = self.new_workbook()
        sheet = document.Sheets.getByIndex(0)
        set_picture(sheet, 9, "later", protein(20))
        self.assertEqual(wait_for_pictures(sheet, ["later"], ARRIVAL_SECONDS), ["later"])
        return document

    def anchor_cell(self, sheet, name):
        """The address of the cell the sheet's picture of that name is anchored to; None for a
        picture anchored to the page."""
        page = sheet.DrawPage
        for index in range(page.Count):
            shape = page.getByIndex(index)
            if shape.Name == "vantrel:" + name:
                anchor = shape.Anchor
                if not hasattr(anchor, "CellAddress"):
                    return None
                address = anchor.CellAddress
                return (address.Sheet, address.Column, address.Row)
        return None

    def assert_saved_small_with(self, path, names):
        self.assertLess(os.path.getsize(path), SMALL_WORKBOOK)
        self.assertEqual(sorted(saved_picture_files(path)), names)

    def test_a_save_of_pictures_on_a_sheet_never_shown_ends(self):
        document = self.new_workbook()
        document.Sheets.insertNewByName("Second", 1)
        set_picture(document.Sheets.getByIndex(1), 2, "unseen", protein(20))
        path = self.store(document, "unseen.ods", "calc8", save_as=True)
        self.assert_saved_small_with(path, ["unseen"])
        self.assertEqual(wait_for_pictures(document.Sheets.getByIndex(1), ["unseen"],
                                           ARRIVAL_SECONDS), ["unseen"])
        reopened = self.open_window(self.office.desktop.loadComponentFromURL(
            uno.systemPathToFileUrl(path), "_blank", 0, ()))
        # Once its sheet is shown and changes, the picture is on its cell, and a save with
        # another sheet shown again ends too.
        for name, workbook in (("made", document), ("reopened", reopened)):
            with self.subTest(workbook=name):
                controller = workbook.getCurrentController()
                second = workbook.Sheets.getByIndex(1)
                controller.setActiveSheet(second)
                second.getCellRangeByName("C2").setString("shown")
                deadline = time.monotonic() + ARRIVAL_SECONDS
                while self.anchor_cell(second, "unseen") is None and \
                        time.monotonic() < deadline:
                    time.sleep(0.2)
                self.assertEqual(self.anchor_cell(second, "unseen"), (1, 1, 1))
                self.assertEqual(second.DrawPage.Count, 1, "the picture's shape only")
                controller.setActiveSheet(workbook.Sheets.getByIndex(0))
                self.assert_saved_small_with(
                    self.store(workbook, name + ".ods", "calc8", save_as=True), ["unseen"])

if __name__ == "__main__":
    unittest.main(argv=UNITTEST_ARGUMENTS)
