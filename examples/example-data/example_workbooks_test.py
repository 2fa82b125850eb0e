"""The example workbooks in real, headless Calc with the add-in installed: every formula in them
computes without an error, together they use every worksheet function of the add-in, the key
values equal outside references, and each picture formula gets its picture on its cell.

    example_workbooks_test.py PROFILE_ROOT SERVER HOME EXAMPLE_FOLDER
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import uno
from com.sun.star.table.CellContentType import FORMULA

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "clients", "sheetserver", "calc"))
import calc_office  # noqa: E402

ROOT, SERVER, HOME, FOLDER = sys.argv[1:5] if len(sys.argv) >= 5 else (None,) * 4
INTRODUCTION = "VantrelForSpreadsheets_Introduction.ods"
DEMO = "VantrelForSpreadsheets_CellPictures_Demo.ods"
FUNCTION_CALL = re.compile(r"VANTREL_[A-Z_]+(?=\()", re.IGNORECASE)

# Formulas, InChIKeys and monoisotopic masses by RDKit 2022.09 (ExactMolWt) of the structures
# built from the sequences (core/structure/testdata/rdkit_peptides.tsv for oxytocin and
# insulin; vasopressin's disulfide and amide, Phospho-Kemptide's phosphate added by RDKit
# edits); the InChIKeys are PubChem's.
REFERENCES = {
    "Oxytocin": ("C43H66N12O12S2", 1006.436458, "XNOPRXBHLZRZKH-DSZYJQQASA-N"),
    "Vasopressin": ("C46H65N15O12S2", 1083.437855, None),
    "Insulin": ("C257H383N65O77S6", 5803.637649, "PBGKTOXHQIOBKM-FHFVDXKLSA-N"),
    "Phospho-Kemptide": ("C32H62N13O12P", 851.437851, None),
}
UNIPROT_ROW = "14-3-3 protein theta (UniProt P27348)"


def worksheet_functions():
    listing = subprocess.run([SERVER, "--method-table"], capture_output=True, check=True)
    table = json.loads(listing.stdout)
    methods = [m for m in table["methods"] if m["core_call"] != "Server"]
    return {m["name"] for m in methods + table["worksheet_methods"]}


def formula_cells(sheet):
    """(cell name, cell) of every formula cell of the sheet's used area."""
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    end = cursor.RangeAddress
    for row in range(end.EndRow + 1):
        for column in range(end.EndColumn + 1):
            cell = sheet.getCellByPosition(column, row)
            if cell.Type == FORMULA:
                yield cell.AbsoluteName, cell


def table_of(sheet, first_heading):
    """The rows below the heading row whose first cell is first_heading, as dictionaries from
    heading to cell."""
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    end = cursor.RangeAddress
    headings, rows = None, {}
    for row in range(end.EndRow + 1):
        cells = [sheet.getCellByPosition(c, row) for c in range(end.EndColumn + 1)]
        if headings is None:
            if cells[0].String == first_heading:
                headings = [c.String for c in cells]
            continue
        rows[cells[0].String] = dict(zip(headings, cells))
    return rows


class ExampleWorkbooks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A copy, so that the office's lock files stay out of the build's example folder.
        cls.folder = tempfile.TemporaryDirectory()
        cls.examples = os.path.join(cls.folder.name, "examples")
        shutil.copytree(FOLDER, cls.examples)
        cls.office = calc_office.OfficeSession(ROOT, HOME)
        cls.documents = {name: cls.load(name) for name in (INTRODUCTION, DEMO)}

    @classmethod
    def load(cls, name):
        from com.sun.star.beans import PropertyValue
        hidden = PropertyValue()
        hidden.Name, hidden.Value = "Hidden", True
        url = uno.systemPathToFileUrl(os.path.join(cls.examples, name))
        document = cls.office.desktop.loadComponentFromURL(url, "_blank", 0, (hidden,))
        document.calculateAll()
        return document

    @classmethod
    def tearDownClass(cls):
        cls.office.close()
        cls.folder.cleanup()

    def sheets(self):
        for name, document in self.documents.items():
            for index in range(document.Sheets.Count):
                yield name, document.Sheets.getByIndex(index)

    def test_every_formula_computes(self):
        count = 0
        for name, sheet in self.sheets():
            for cell_name, cell in formula_cells(sheet):
                count += 1
                with self.subTest(workbook=name, cell=cell_name, formula=cell.Formula):
                    self.assertEqual(cell.Error, 0)
                    self.assertFalse(cell.String.startswith("ERROR"), cell.String)
        self.assertGreater(count, 100)

    def test_every_worksheet_function_is_used(self):
        used = {call.upper() for _, sheet in self.sheets()
                for _, cell in formula_cells(sheet) for call in FUNCTION_CALL.findall(cell.Formula)}
        self.assertEqual(sorted(worksheet_functions() - used), [])

    def test_key_values_equal_the_references(self):
        proteins = table_of(self.documents[INTRODUCTION].Sheets.getByName("Proteins"), "Name")
        for name, (formula, mass, key) in REFERENCES.items():
            with self.subTest(protein=name):
                row = proteins[name]
                self.assertEqual(row["Formula"].String.replace(" ", ""), formula)
                self.assertAlmostEqual(row["Monoisotopic mass"].Value, mass, delta=1e-4)
                if key:
                    self.assertEqual(row["InChIKey"].String, key)
        # The UniProt entry states its own sequence mass, rounded, on its SQ line.
        entry = proteins[UNIPROT_ROW]
        stated = re.search(r"^SQ .*?(\d+) MW;", entry["Protein text"].String, re.M)
        self.assertEqual(entry["Format"].String, "UniProt")
        self.assertEqual(entry["ID"].String, "1433T_HUMAN")
        self.assertEqual(round(entry["Sequence mass"].Value), int(stated.group(1)))

    def test_each_picture_formula_has_its_picture_on_its_cell(self):
        sheet = self.documents[DEMO].Sheets.getByIndex(0)
        expected = {}
        for _, cell in formula_cells(sheet):
            found = re.search(r'VANTREL_IMAGE\("([^"|]+)', cell.Formula, re.IGNORECASE)
            if found:
                expected["vantrel:" + found.group(1)] = cell.CellAddress
        self.assertGreaterEqual(len(expected), 9)
        # Moments on an idle machine; a loaded one may take minutes.
        deadline = time.monotonic() + 180
        while time.monotonic() < deadline and len(self.pictures(sheet)) < len(expected):
            time.sleep(0.2)
        pictures = self.pictures(sheet)
        for name, address in expected.items():
            with self.subTest(picture=name):
                self.assertIn(name, pictures)
                self.assertEqual(pictures[name], (address.Column, address.Row))

    @staticmethod
    def pictures(sheet):
        found = {}
        page = sheet.DrawPage
        for index in range(page.Count):
            shape = page.getByIndex(index)
            anchor = shape.Anchor
            if shape.Name.startswith("vantrel:") and anchor is not None and \
                    shape.Graphic is not None:
                found[shape.Name] = (anchor.CellAddress.Column, anchor.CellAddress.Row)
        return found


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[5:])
