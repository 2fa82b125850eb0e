"""Failing cells in real, headless Calc, driven over UNO: the menu's "Why did this cell fail?"
tells the server's reason for the current cell, or for the failing cell its error comes from
(here written to the file that the command's second line names, as a script asks for it),
without touching the document's undo list or modified state; a server that died while Calc
was idle is replaced for the next call, which costs no error value; and a cell calculated
again after the modification database changed gives the new database's answer, not one the
add-in kept from before. A molfile longer than a cell holds
is a text saying so, not an error value. The office works in a home of the test's own, with a
copy of the database; a second office on a home variable that names a folder no longer there
is told so, naming the variable, by the explanation and by Preview Cell.

    calc_cell_errors_test.py PROFILE_ROOT HOME
"""
import os
import shutil
import signal
import sqlite3
import sys
import tempfile
import time
import unittest

import uno  # noqa: F401 - makes the com.sun.star modules importable

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calc_office  # noqa: E402

ROOT, HOME = sys.argv[1:3] if len(sys.argv) >= 3 else (None, None)
SERVER_NAME = "VantrelComServer"
DATABASE = "vantrel_desktop_mod_db.database"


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


class OfficeOnAHome(unittest.TestCase):
    """An office on the home that the class makes (make_home) in a folder of its own, and what
    a menu command tells of the current cell in the file that a script names."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.office = calc_office.OfficeSession(ROOT, cls.make_home())
        cls.document, cls.commands = cls.office.commands_document()
        cls.sheet = cls.document.Sheets.getByIndex(0)

    @classmethod
    def tearDownClass(cls):
        cls.office.close()
        cls.folder.cleanup()

    def told(self, command, cell):
        self.document.getCurrentController().select(self.sheet.getCellRangeByName(cell))
        path = os.path.join(self.folder.name, "%s-%s.txt" % (command, cell))
        self.commands.trigger("%s\n%s" % (command, path))
        with open(path, encoding="utf-8") as told:
            return told.read()


class CellErrors(OfficeOnAHome):
    @classmethod
    def make_home(cls):
        home = os.path.join(cls.folder.name, "home")
        for part in ("bin", "db"):
            os.makedirs(os.path.join(home, part))
        os.symlink(os.path.realpath(os.path.join(HOME, "lib")), os.path.join(home, "lib"))
        os.symlink(os.path.realpath(os.path.join(HOME, "bin", SERVER_NAME)),
                   os.path.join(home, "bin", SERVER_NAME))
        cls.database = os.path.join(home, "db", DATABASE)
        shutil.copy(os.path.join(HOME, "db", DATABASE), cls.database)
        return home

    def why(self, cell, formula):
        """The command's explanation for the cell holding the formula."""
        if formula is not None:
            self.sheet.getCellRangeByName(cell).setFormula(formula)
        return self.told("why_failed", cell)

    def test_the_reason_for_each_kind_of_cell(self):
        cases = [
            ("A1", '=VANTREL_AS_FASTA("H-ACDE-OH.H-KLM-OH")',
             "Sheet1.A1: Writing to ", "FASTA cannot state a protein of more than one chain"),
            ("A2", '=VANTREL_FORMULA_MULT("H2O";2.5)',
             "Sheet1.A2: ", 'Argument "multiplier" of VANTREL_FORMULA_MULT must be an integer: '
                            '"2.5".'),
            ("A3", '=VANTREL_MW_MONO(VANTREL_AS_HVK("[Nope]-CYI-OH"))',
             "Sheet1.A3: ", "The name 'Nope' cannot be mapped"),
            ("A4", '=VANTREL_FORMULA("H-AG-OH")', "Sheet1.A4: ", "without error"),
            ("A5", "=1/0", "Sheet1.A5: Err:532", "comes from Calc"),
            ("A6", None, "Sheet1.A6 holds no formula.", ""),
            ("A7", '=VANTREL_AS_FASTA("H-ACDE-OH.H-KLM-OH")', "Sheet1.A7: Writing to ",
             "FASTA cannot state"),
            # Calc passes an argument's error on without calling the function: the reason is
            # the failing cell's it comes from, directly or through other cells.
            ("A8", "=VANTREL_MW_MONO(A7)",
             "Sheet1.A8: Err:502 comes from Sheet1.A7: Writing to ", "FASTA cannot state"),
            ("A9", '=VANTREL_FORMULA(A8&"")', "Sheet1.A9: Err:502 comes from Sheet1.A7: ",
             "FASTA cannot state"),
            # A whole column read: its million cells are not looked at one by one.
            ("Z1", "=1/0", "Sheet1.Z1: Err:532", "comes from Calc"),
            ("A10", "=SUM(Z:Z)", "Sheet1.A10: Err:532", "comes from Calc"),
            ("A11", "=VANTREL_MW_MONO(A7)+COUNT(AA:AA)",
             "Sheet1.A11: Err:502 comes from Sheet1.A7: ", "FASTA cannot state"),
        ]
        for cell, formula, start, reason in cases:
            with self.subTest(cell=cell, formula=formula):
                told = self.why(cell, formula)
                self.assertTrue(told.startswith(start), told)
                self.assertIn(reason, told)
                self.assertNotIn("\n", told)
                self.assertNotIn("Error: ", told, "no class of an error")

    def test_mistyped_input_is_told_in_the_systems_own_words(self):
        """A fingerprint of garbage, a number or a truth value for a protein, a letter that is
        no residue: the reason names what was typed as it was typed, with no text of the
        standard library."""
        cases = [
            ("C1", '=VANTREL_TANIMOTO_SCORE("garbage";"0101")',
             "Invalid fingerprint character 'g' at position 1 of the first fingerprint: a "
             "fingerprint holds only the characters '0' and '1'."),
            # Both arguments bad: the first is named, as the one to mend first.
            ("C5", '=VANTREL_TANIMOTO_SCORE("zz";"yy")',
             "Invalid fingerprint character 'z' at position 1 of the first fingerprint"),
            ("C6", '=VANTREL_TANIMOTO_SCORE("01";"0y")',
             "Invalid fingerprint character 'y' at position 2 of the second fingerprint"),
            ("C2", "=VANTREL_MW_MONO(42)",
             "Input '42' is too short for a protein in HVK, GPMAW, UniProt, FASTA, or MDL "
             "molfile format."),
            ("C3", "=VANTREL_MW_MONO(TRUE())", "is too short for a protein in HVK"),
            ("C4", '=VANTREL_FORMULA("H-\u00c4-OH")', "Unknown residue symbol '\u00c4'."),
        ]
        for cell, formula, reason in cases:
            with self.subTest(cell=cell, formula=formula):
                told = self.why(cell, formula)
                self.assertTrue(told.startswith("Sheet1.%s: " % cell), told)
                self.assertIn(reason, told)
                for library_text in ("std::", "bitset", "data length", "quorvane::", "class "):
                    self.assertNotIn(library_text, told)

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

    def test_a_molfile_too_large_for_a_cell_says_so_in_the_cell(self):
        cell = self.sheet.getCellRangeByName("F1")
        cell.setFormula('=VANTREL_AS_MOLFILE("H-%s-OH")' % ("W" * 40))
        self.assertEqual(cell.getError(), 0)
        self.assertEqual(cell.getString(), "ERROR: Molfile string too large for LibreOffice Calc.")
        cell.setFormula('=VANTREL_AS_MOLFILE("H-W-OH")')
        self.assertEqual(cell.getError(), 0)
        self.assertTrue(cell.getString().rstrip().endswith("M  END"), cell.getString())

    def test_the_message_box_comes_back_headless(self):
        # Without a second line the explanation goes to a message box, which a headless office
        # does not wait on.
        target = self.sheet.getCellRangeByName("C1")
        target.setFormula('=VANTREL_AS_FASTA("H-A-OH.H-K-OH")')
        self.document.getCurrentController().select(target)
        self.commands.trigger("why_failed")

    def test_a_server_that_died_while_calc_was_idle_costs_no_error_value(self):
        cell = self.sheet.getCellRangeByName("D1")
        cell.setFormula('=VANTREL_MW_MONO("H-CYIQNCPLG-OH")')
        self.assertEqual(cell.getError(), 0)
        servers = descendants_named(self.office.process.pid, SERVER_NAME)
        self.assertEqual(len(servers), 1, "one server for the office")
        os.kill(servers[0], signal.SIGKILL)
        deadline = time.monotonic() + 10
        while servers[0] in descendants_named(self.office.process.pid, SERVER_NAME) and \
                time.monotonic() < deadline:
            time.sleep(0.05)

        # The next call finds the server gone before it answered: a new server answers it.
        cell.setFormula('=VANTREL_MW_MONO("H-AG-OH")')
        self.assertEqual(cell.getError(), 0)
        self.assertAlmostEqual(cell.getValue(), 146.069142, places=5)  # Ala-Gly, as RDKit has it
        replaced = descendants_named(self.office.process.pid, SERVER_NAME)
        self.assertEqual(len(replaced), 1)
        self.assertNotEqual(replaced[0], servers[0])

    def test_a_changed_database_gives_new_answers(self):
        cell = self.sheet.getCellRangeByName("E1")
        cell.setFormula('=VANTREL_MW_MONO("[Ac]-AG-OH")')
        self.assertAlmostEqual(cell.getValue(), 188.0797069, places=6)
        cell.setFormula('=VANTREL_MW_MONO("[Ac]-AG-OH")')
        self.assertEqual(cell.getError(), 0)
        # The acetyl group switched off, as the administration program does it.
        self.enable_acetyl("N")
        self.addCleanup(self.enable_acetyl, "Y")
        # The core library notices the change on a thread of its own, soon.
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            cell.setFormula('=VANTREL_MW_MONO("[Ac]-AG-OH")')
            if cell.getError() != 0:
                break
            time.sleep(0.1)
        self.assertEqual(cell.getError(), 502)
        self.assertIn("The name 'Ac' cannot be mapped", self.why("E1", None))

    def enable_acetyl(self, flag):
        with sqlite3.connect(self.database) as database:
            database.execute("update MODIFICATIONS set is_enabled = ? where primary_name = 'Ac'",
                             (flag,))


class StaleHome(OfficeOnAHome):
    """The office started with the home variable naming a folder that an earlier install left
    behind (written with a trailing slash, as users write folders): every Vantrel cell fails,
    and both the cell's explanation and Preview Cell say which variable named which folder."""

    @classmethod
    def make_home(cls):
        cls.stale = os.path.join(cls.folder.name, "old-home")
        return cls.stale + "/"

    def test_the_cell_and_the_preview_name_the_variable_and_its_folder(self):
        cell = self.sheet.getCellRangeByName("A1")
        cell.setFormula('=VANTREL_FORMULA("H-AG-OH")')
        self.assertEqual(cell.getError(), 502)
        self.sheet.getCellRangeByName("B1").setString("H-AG-OH")
        reason = ('The Vantrel functions server "%s/bin/VantrelComServer" was not found: the '
                  'folder "%s" that the environment variable VANTREL_FOR_SPREADSHEETS_5_HOME '
                  'names does not exist.' % (self.stale, self.stale))
        why = self.told("why_failed", "A1")
        self.assertTrue(why.startswith("Sheet1.A1: "), why)
        self.assertTrue(why.endswith(reason), why)
        preview = self.told("preview", "B1")
        self.assertTrue(preview.endswith(reason), preview)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
