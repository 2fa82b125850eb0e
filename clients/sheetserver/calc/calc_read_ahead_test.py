"""A loading document's calls asked ahead in one stream, in real, headless Calc: a sheet of
many cells (failing ones, references to cells of its own and of other sheets, repeated
questions, literal arguments, omitted ones, and calls that cannot be read ahead) is made cell
by cell in one office and saved; a second office, which calculates the file as it loads it,
must give every cell the same value or error, must say the same reason for each failing
cell ("Why did this cell fail?"), and must have asked the server ahead of the cells (which
the add-in's server service tells; its types are read from the installed extension).

    calc_read_ahead_test.py PROFILE_ROOT HOME
"""
import glob
import os
import sys
import tempfile
import unittest

ROOT, HOME = sys.argv[1:3] if len(sys.argv) >= 3 else (None, None)
# The bridge must know the add-in's own types to call its services: the extension's type
# library joins the office's before the bridge starts.
os.environ["URE_MORE_TYPES"] = " ".join(
    ["file:///usr/lib/libreoffice/program/types/offapi.rdb"] +
    ["file://" + path for path in glob.glob(os.path.join(
        ROOT or "", "packages", "cache", "uno_packages", "*", "vantrel-calc.oxt",
        "vantrel_types.rdb"))])

import uno  # noqa: E402
from com.sun.star.beans import PropertyValue  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calc_office  # noqa: E402

COMMANDS_SERVICE = "org.quorvane.vantrel.Commands"
SERVER_SERVICE = "org.quorvane.vantrel.VantrelServer"

PEPTIDES = ["H-ACDE-OH", "[Ac]-CYIQNCPLG-[NH2]", "H-ACDE-OH.H-KLM-OH", "[Nope]-CYI-OH",
            "H-C(1)YIQNC(1)PLG-[NH2]", "H-GGG-OH", "not a protein"]
MULTIPLIERS = [3, 2.5, -2, 0]
# Formulas of the sheet, by row; {r} is the row's number. Every peptide row holds them all.
ROW_FORMULAS = ["=VANTREL_FORMULA(A{r})", "=VANTREL_MW_MONO($A${r})", "=VANTREL_AS_FASTA(A{r})",
                "=VANTREL_FORMULA_MULT(\"H2O\";B{r})", "=VANTREL_SEQ_RENDER_INFO(A{r})",
                "=VANTREL_SEQ_RENDER_INFO(A{r};5)", "=VANTREL_FORMULA(Data.A{r})",
                "=VANTREL_FORMULA($'My data'.$A${r})", "=VANTREL_FORMULA(Q{r})",
                "=VANTREL_FORMULA(A{r})&\"!\"", "=VANTREL_INLINE_MODS(A{r};\"\")"]
OTHER_FORMULAS = ["=VANTREL_VERSION()", "=VANTREL_FORMULA_MULT(\"H2O\";2.5)",
                  "=VANTREL_FORMULA_MULT(\"C2H6O\";4;\"N\")", "=VANTREL_FORMULA(12)",
                  "=VANTREL_FORMULA(Z999)", "=VANTREL_FORMULA(\"H-\"\"A-OH\")",
                  "=VANTREL_KIVREL_DISTANCE(A1;A2)", "=VANTREL_MW_AVG(A1:A2)"]
REPEATS = 30  # the first row's formulas again, further down: the same questions


def hidden():
    flag = PropertyValue()
    flag.Name, flag.Value = "Hidden", True
    return flag


def fill(document):
    sheets = document.Sheets
    sheets.insertNewByName("Data", 1)
    sheets.insertNewByName("My data", 2)
    sheet = sheets.getByIndex(0)
    for row, peptide in enumerate(PEPTIDES):
        sheet.getCellByPosition(0, row).setString(peptide)
        sheet.getCellByPosition(1, row).setValue(MULTIPLIERS[row % len(MULTIPLIERS)])
        # A formula as an argument: calculated first, so asked by its cell alone.
        sheet.getCellByPosition(16, row).setFormula("=A%d" % (row + 1))
        for other in ("Data", "My data"):
            sheets.getByName(other).getCellByPosition(0, row).setString(peptide[::-1])
    formulas = []
    for row in range(len(PEPTIDES)):
        formulas += [(row, column + 2, f.format(r=row + 1)) for column, f in enumerate(ROW_FORMULAS)]
    base = len(PEPTIDES)
    formulas += [(base, column, f) for column, f in enumerate(OTHER_FORMULAS)]
    for repeat in range(REPEATS):
        formulas += [(base + 1 + repeat, column + 2, f.format(r=1))
                     for column, f in enumerate(ROW_FORMULAS)]
    for row, column, formula in formulas:
        sheet.getCellByPosition(column, row).setFormula(formula)
    return [(row, column) for row, column, _ in formulas]


def asked_ahead(office):
    return office.context.ServiceManager.createInstanceWithContext(
        SERVER_SERVICE, office.context).questionsAskedAhead()


def results(office, document, cells, folder):
    """Each cell's (formula, error code, text, number, what "Why did this cell fail?" says)."""
    document.getCurrentController().getFrame().activate()
    commands = office.context.ServiceManager.createInstanceWithContext(COMMANDS_SERVICE,
                                                                       office.context)
    sheet = document.Sheets.getByIndex(0)
    told = os.path.join(folder, "why.txt")
    found = []
    for row, column in cells:
        cell = sheet.getCellByPosition(column, row)
        reason = None
        if cell.getError():
            document.getCurrentController().select(cell)
            commands.trigger("why_failed\n" + told)
            with open(told, encoding="utf-8") as text:
                reason = text.read()
        found.append((cell.getFormula(), cell.getError(), cell.getString(), cell.getValue(),
                      reason))
    return found


class ReadAhead(unittest.TestCase):
    def test_a_loaded_sheet_gets_the_values_of_cells_made_one_by_one(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "sheet.ods")
            office = calc_office.OfficeSession(ROOT, HOME)
            try:
                document = office.new_spreadsheet()
                cells = fill(document)
                one_by_one = results(office, document, cells, folder)
                document.storeToURL(uno.systemPathToFileUrl(path), ())
                document.close(True)
            finally:
                office.close()

            office = calc_office.OfficeSession(ROOT, HOME)
            try:
                self.assertEqual(asked_ahead(office), 0)
                document = office.desktop.loadComponentFromURL(
                    uno.systemPathToFileUrl(path), "_blank", 0, (hidden(),))
                asked = asked_ahead(office)
                loaded = results(office, document, cells, folder)
                document.close(True)
            finally:
                office.close()

        failing = [r for r in one_by_one if r[1]]
        self.assertGreater(len(failing), 10)
        self.assertTrue(all("Err:502" not in r[4] for r in failing), "every failing call says why")
        self.assertGreater(len(one_by_one) - len(failing), 100)
        for before, after in zip(one_by_one, loaded):
            self.assertEqual(before, after)
        # Every distinct question that can be read ahead, and only those: the first row's
        # repeated ones count once, the formulas of another formula's value and the
        # composed ones not at all.
        self.assertGreater(asked, 40)
        self.assertLess(asked, len(one_by_one) - REPEATS * len(ROW_FORMULAS))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
