"""Quitting Calc is never held by the add-in: an office in a window on the X11 display plug-in
(run under a virtual display), with pictures on two open workbooks and more being drawn, ends
within seconds of being asked, its functions server with it, time after time.

    calc_quit_test.py PROFILE_ROOT HOME [--display]
"""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calc_office  # noqa: E402
from picture_sheets import picture_names, protein, set_picture  # noqa: E402

(ROOT, HOME), DISPLAY, UNITTEST_ARGUMENTS = calc_office.test_arguments(2)
QUITS = 20
# What "within seconds" allows on a loaded machine.
ENDING_SECONDS = 10


def running(pid):
    """Whether the process runs (a zombie has ended)."""
    try:
        with open("/proc/%d/stat" % pid, encoding="utf-8") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class Quitting(unittest.TestCase):
    def workbook(self, office, turn):
        document = office.new_spreadsheet()
        office.place_window(document, 1000, 700)
        sheet = document.Sheets.getByIndex(0)
        for row, residues in ((1, 12), (2, 3000), (200, 40)):
            set_picture(sheet, row, "q%d" % row, protein(residues, turn % 20))
        return document, sheet

    def test_calc_with_pictures_on_two_workbooks_quits_within_seconds(self):
        endings = []
        for turn in range(QUITS):
            office = calc_office.OfficeSession(ROOT, HOME, display=DISPLAY)
            try:
                office.hide_tip_of_the_day()
                workbooks = [self.workbook(office, turn) for _ in range(2)]
                sheets = [sheet for _, sheet in workbooks]
                deadline = time.monotonic() + 120
                while min(len(picture_names(sheet)) for sheet in sheets) < 3 and \
                        time.monotonic() < deadline:
                    time.sleep(0.2)
                self.assertEqual([len(picture_names(sheet)) for sheet in sheets], [3, 3])
                # More to draw while the office is asked to end: a long chain in each.
                for document, sheet in workbooks:
                    sheet.getCellRangeByName("A2").setString(protein(8000, turn % 20 + 1))
                    # As saved: the office asks nothing before it ends.
                    document.setModified(False)
                time.sleep(0.3 * (turn % 4))
                processes = [office.process.pid] + calc_office.descendants(office.process.pid)
                started = time.monotonic()
                office.ask_to_end()
                while any(running(pid) for pid in processes) and \
                        time.monotonic() - started < 60:
                    time.sleep(0.05)
                ending = time.monotonic() - started
                endings.append(ending)
                calc_office.log("quit %d ended in %.1f s" % (turn + 1, ending))
                self.assertLess(ending, ENDING_SECONDS,
                                "quit %d: the office or its server still ran" % (turn + 1))
            finally:
                if office.process.poll() is None:
                    office.tell_where()
                    office.kill()
                office.process.wait()
                if office.watchdog is not None:
                    office.watchdog.cancel()
        calc_office.log("longest ending %.1f s" % max(endings))


if __name__ == "__main__":
    unittest.main(argv=UNITTEST_ARGUMENTS)
