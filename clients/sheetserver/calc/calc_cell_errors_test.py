"""Failing cells in real, headless Calc, driven over UNO: the menu's "Why did this cell fail?"
tells the server's reason for the current cell (here written to the file that the command's
second line names, as a script asks for it), without touching the document's undo list or
modified state; and a server that dies costs one error value, after which the cell computes
again.

    calc_cell_errors_test.py PROFILE_ROOT HOME
"""
import os
import signal
import sys
import tempfile
import time
import unittest

import uno  # noqa: F401 - makes the com.sun.star modules importable

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calc_office  # noqa: E402

ROOT, HOME = sys.argv[1:3] if len(sys.argv) >= 3 else (None, None)
SERVER_NAME = "VantrelComServer"


def parent_of(pid):
    with open("/proc/%d/stat" % pid, encoding="utf-8") as stat:
        return int(stat.read().rsplit(")", 1)[1].split()[1])


def descendants_named(ancestor, name):
    """The processes of that name that the ancestor started, directly or not."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.path.basename(os.readlink("/proc/%s/exe" % entry)) != name:
                continue
            pid = int(entry)
            while pid > 1 and pid != ancestor:
                pid = parent_of(pid)
        except (OSError, ValueError, IndexError):
            continue  # ended meanwhile
        if pid == ancestor:
            found.append(int(entry))
    return found


class CellErrors(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.office = calc_office.OfficeSession(ROOT, HOME)
        cls.document, cls.commands = cls.office.commands_document()
        cls.sheet = cls.document.Sheets.getByIndex(0)
        cls.folder = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.office.close()
        cls.folder.cleanup()

    def why(self, cell, formula):
        """The command's explanation for the cell holding the formula."""
        target = self.sheet.getCellRangeByName(cell)
        if formula is not None:
            target.setFormula(formula)
        self.document.getCurrentController().select(target)
        path = os.path.join(self.folder.name, "why-%s.txt" % cell)
        self.commands.trigger("why_failed\n" + path)
        with open(path, encoding="utf-8") as told:
            return told.read()

    def test_the_reason_for_each_kind_of_cell(self):
        cases = [
            ("A1", '=VANTREL_AS_FASTA("H-ACDE-OH.H-KLM-OH")',
             "Sheet1.A1: quorvane::", "FASTA cannot state a protein of more than one chain"),
            ("A2", '=VANTREL_FORMULA_MULT("H2O";2.5)',
             "Sheet1.A2: ", 'Argument "multiplier" of VANTREL_FORMULA_MULT must be an integer: '
                            '"2.5".'),
            ("A3", '=VANTREL_MW_MONO(VANTREL_AS_HVK("[Nope]-CYI-OH"))',
             "Sheet1.A3: ", "The name 'Nope' cannot be mapped"),
            ("A4", '=VANTREL_FORMULA("H-AG-OH")', "Sheet1.A4: ", "without error"),
            ("A5", "=1/0", "Sheet1.A5: Err:532", "comes from Calc"),
            ("A6", None, "Sheet1.A6 holds no formula.", ""),
        ]
        for cell, formula, start, reason in cases:
            with self.subTest(cell=cell, formula=formula):
                told = self.why(cell, formula)
                self.assertTrue(told.startswith(start), told)
                self.assertIn(reason, told)
                self.assertNotIn("\n", told)

    def test_asking_leaves_the_document_as_it_was(self):
        cell = self.sheet.getCellRangeByName("B1")
        cell.setFormula('=VANTREL_AS_FASTA("H-A-OH.H-K-OH")')
        formula = cell.getFormula()
        self.document.setModified(False)
        undo = self.document.getUndoManager()
        actions = undo.getAllUndoActionTitles()
        self.why("B1", None)
        self.assertFalse(self.document.isModified())
        self.assertEqual(undo.getAllUndoActionTitles(), actions)
        self.assertEqual(cell.getFormula(), formula)
        self.assertEqual(cell.getError(), 502)

    def test_the_message_box_comes_back_headless(self):
        # Without a second line the explanation goes to a message box, which a headless office
        # does not wait on.
        target = self.sheet.getCellRangeByName("C1")
        target.setFormula('=VANTREL_AS_FASTA("H-A-OH.H-K-OH")')
        self.document.getCurrentController().select(target)
        self.commands.trigger("why_failed")

    def test_a_server_that_dies_costs_one_error_value(self):
        cell = self.sheet.getCellRangeByName("D1")
        cell.setFormula('=VANTREL_MW_MONO("[Ac]-CYIQNCPLG-[NH2]")')
        mass = cell.getValue()
        self.assertAlmostEqual(mass, 1050.4626723, places=6)
        servers = descendants_named(self.office.process.pid, SERVER_NAME)
        self.assertEqual(len(servers), 1, "one server for the office")
        os.kill(servers[0], signal.SIGKILL)
        deadline = time.monotonic() + 10
        while servers[0] in descendants_named(self.office.process.pid, SERVER_NAME) and \
                time.monotonic() < deadline:
            time.sleep(0.05)

        # Calculated again, the cell meets the ended server: one error value, with its reason.
        self.assertIn("stopped", self.why("D1", None))
        self.assertEqual(cell.getError(), 502)
        cell.setFormula('=VANTREL_MW_MONO("[Ac]-CYIQNCPLG-[NH2]")')
        self.assertEqual(cell.getError(), 0)
        self.assertAlmostEqual(cell.getValue(), mass, places=9)
        self.assertNotIn(servers[0], descendants_named(self.office.process.pid, SERVER_NAME))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
