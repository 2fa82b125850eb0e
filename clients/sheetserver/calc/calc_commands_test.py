"""The add-in's menu commands in real, headless Calc: the selection written as an SD file and
read back into a sheet of its own. The file names come as the commands' second line, as a
script gives them, in place of the file dialog.

    calc_commands_test.py PROFILE_ROOT HOME
"""
import os
import sys
import tempfile
import unittest

import uno  # noqa: F401 - makes the com.sun.star modules importable

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calc_office  # noqa: E402

ROOT, HOME = sys.argv[1:3] if len(sys.argv) >= 3 else (None, None)
RDKIT_MOLFILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "core",
                             "molecule", "testdata",
                             "rdkit_arginyl_alanine_explicit_h_v2000.mol")
RDKIT_SD_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared",
                             "testdata", "sd", "rdkit_empty_items.sdf")
ROWS = (("Structure", "ID", "Mass"),
        ("[Ac]-CYIQNCPLG-[NH2]", "oxytocin", 1007.44),
        ("H-AG-OH", "dipeptide", ""))


class CalcCommands(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.office = calc_office.OfficeSession(ROOT, HOME)
        cls.document, cls.commands = cls.office.commands_document()
        cls.folder = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.office.close()
        cls.folder.cleanup()

    def export_cells(self, cell_range, rows, file_name):
        """Writes the rows into the cells, selects them and exports them as the SD file of that
        name in the test's folder; gives the file's path."""
        cells = self.document.Sheets.getByIndex(0).getCellRangeByName(cell_range)
        cells.setDataArray(rows)
        self.document.getCurrentController().select(cells)
        path = os.path.join(self.folder.name, file_name)
        self.commands.trigger("export_sd\n" + path)
        return path

    def test_selection_to_sd_file_and_back(self):
        path = self.export_cells("A1:C3", ROWS, "peptides.sdf")

        with open(path, encoding="utf-8") as sd:
            text = sd.read()
        self.assertEqual(text.count("$$$$"), 2)
        self.assertIn(">  <ID>\noxytocin\n", text)
        self.assertIn(">  <Mass>\n1007.44\n", text)
        self.assertEqual(text.count("<Mass>"), 1, "an empty value is left out")

        self.commands.trigger("import_sd\n" + path)
        imported = self.document.Sheets.getByName("peptides")
        self.assertEqual(self.document.getCurrentController().getActiveSheet().Name, "peptides",
                         "the user is taken to the imported sheet")
        rows = imported.getCellRangeByName("A1:C3").getDataArray()
        self.assertEqual(rows[0], ("Structure", "ID", "Mass"))
        self.assertEqual([row[1] for row in rows[1:]], ["oxytocin", "dipeptide"])
        self.assertEqual(rows[1][2], "1007.44")
        self.assertIn("CYIQNCPLG", rows[1][0].replace("-", ""))
        self.assertTrue(rows[2][0], "the second record's structure")

    def test_an_sd_file_of_a_windows_program_reads_whole(self):
        # Written as Windows programs write: Windows-1252 text, here in a value, a data item's
        # name and the first record's molfile name line.
        path = self.export_cells("L1:M3", (("Structure", "Origin"),
                                           ("H-CYIQNCPLG-OH", "caf\u00e9"),
                                           ("H-AG-OH", "\u20ac 5")), "windows.sdf")
        with open(path, encoding="utf-8") as sd:
            text = sd.read()
        text = "Caf\u00e9 peptide" + text[text.index("\n"):]
        text = text.replace("<Origin>", "<Origine \u00b5>")
        with open(path, "w", encoding="cp1252", newline="") as sd:
            sd.write(text)

        self.commands.trigger("import_sd\n" + path)
        rows = self.document.Sheets.getByName("windows").getCellRangeByName("A1:B3").getDataArray()
        self.assertEqual(rows[0], ("Structure", "Origine \u00b5"))
        self.assertEqual([row[1] for row in rows[1:]], ["caf\u00e9", "\u20ac 5"])
        self.assertIn("CYIQNCPLG", rows[1][0].replace("-", ""))
        self.assertIn("AG", rows[2][0].replace("-", ""))

    def test_an_sd_file_with_a_bad_record_reads_the_others(self):
        path = self.export_cells("O1:P3", (("Structure", "ID"), ("H-CYIQNCPLG-OH", "first"),
                                           ("H-AG-OH", "last")), "one_bad.sdf")
        with open(path, encoding="utf-8") as sd:
            first, last = sd.read().split("$$$$\n")[:2]
        # A record whose counts line names no molfile version, between the two.
        bad = "bad\n\n\n  0  0  0  0  0  0  0  0  0  0999 V4000\nM  END\n>  <ID>\nbad\n\n"
        text = first + "$$$$\n" + bad + "$$$$\n" + last + "$$$$\n"
        with open(path, "w", encoding="utf-8") as sd:
            sd.write(text)

        self.commands.trigger("import_sd\n" + path)
        rows = self.document.Sheets.getByName("one_bad").getCellRangeByName("A1:B4").getDataArray()
        self.assertEqual([row[1] for row in rows], ["ID", "first", "last", ""])
        self.assertIn("CYIQNCPLG", rows[1][0].replace("-", ""))
        with open(path, encoding="utf-8") as sd:
            self.assertEqual(sd.read(), text, "the message about the record left out goes to a "
                                              "message box, not into the file read")

    def test_an_sd_file_as_rdkit_writes_it_reads_whole(self):
        # RDKit writes an item with an empty value as its label, an empty value line and the
        # empty line that ends it: every record is read, its empty items left empty.
        self.commands.trigger("import_sd\n" + RDKIT_SD_FILE)
        rows = self.document.Sheets.getByName("rdkit_empty_items").getCellRangeByName(
            "A1:G3").getDataArray()
        self.assertEqual(rows[0], ("Structure", "id", "primary_name", "type", "unique_extra_key",
                                   "comments", "flags"))
        self.assertEqual([row[2:] for row in rows[1:]],
                         [("Tfa", "N-terminal", "-", "trifluoroacetyl", "NY"),
                          ("NHMe", "C-terminal", "-", "", "NY")])
        self.assertTrue(all(row[0] for row in rows[1:]), "each record's structure")

    def test_a_cell_saved_as_molfile_reads_back_as_its_protein(self):
        sheet = self.document.Sheets.getByIndex(0)
        sheet.getCellRangeByName("E1").setString("H-C(1)YIQNC(1)PLG-[NH2]")
        self.document.getCurrentController().select(sheet.getCellRangeByName("E1"))
        path = os.path.join(self.folder.name, "bridged.mol")
        self.commands.trigger("save_molfile\n" + path)
        with open(path, encoding="utf-8") as molfile:
            self.assertIn("M  END", molfile.read())
        self.document.getCurrentController().select(sheet.getCellRangeByName("E2"))
        self.commands.trigger("read_molfile\n" + path)
        text = sheet.getCellRangeByName("E2").getString()
        self.assertIn("C(1)", text.replace("Cys", "C"), text)

    def test_a_failing_command_writes_nothing(self):
        sheet = self.document.Sheets.getByIndex(0)
        sheet.getCellRangeByName("G1").setString("H-CY(-OH")
        self.document.getCurrentController().select(sheet.getCellRangeByName("G1"))
        path = os.path.join(self.folder.name, "bad.mol")
        try:
            self.commands.trigger("save_molfile\n" + path)
        except Exception:  # noqa: BLE001 - a hidden document has no window for the message
            pass
        self.assertFalse(os.path.exists(path))

    def leftovers(self):
        return [name for name in os.listdir(self.folder.name)
                if name.startswith(".vantrel-") or ".part" in name]

    def test_rows_and_values_that_cannot_be_written_are_left_out(self):
        # A protein that cannot be read, a value on two lines and a column without a name:
        # the other rows and values are written, over the old file.
        path = os.path.join(self.folder.name, "partly.sdf")
        with open(path, "wb") as old:
            old.write(b"a complete file the user had\n$$$$\n")
        # A molfile as RDKit writes it with its hydrogens, as the SD import keeps it.
        with open(RDKIT_MOLFILE, encoding="utf-8") as molfile:
            rdkit_molfile = molfile.read()
        self.export_cells("R1:U5", (("Structure", "ID", "Note", ""),
                                    ("H-CYIQNCPLG-OH", "first", "one\ntwo", "no name"),
                                    ("H-CY(-OH", "unreadable", "", ""),
                                    (rdkit_molfile, "rdkit", "", ""),
                                    ("H-AG-OH", "last", "plain", "")), "partly.sdf")
        with open(path, encoding="utf-8") as sd:
            records = sd.read().split("$$$$\n")
        self.assertEqual(len(records), 4, records)
        self.assertIn(">  <ID>\nfirst\n", records[0])
        self.assertNotIn("<Note>", records[0])
        self.assertIn(">  <ID>\nrdkit\n", records[1])
        self.assertIn(">  <ID>\nlast\n", records[2])
        self.assertIn(">  <Note>\nplain\n", records[2])
        self.assertNotIn("unreadable", "".join(records))
        self.assertFalse(self.leftovers())

    def test_an_export_of_no_readable_row_leaves_the_old_file_as_it_was(self):
        path = os.path.join(self.folder.name, "kept.sdf")
        with open(path, "wb") as old:
            old.write(b"a complete file the user had\n$$$$\n")
        try:
            self.export_cells("I1:J3", (("Structure", "ID"), ("H-CY(-OH", "first"),
                                        ("not a protein", "second")), "kept.sdf")
        except Exception:  # noqa: BLE001 - a hidden document has no window for the message
            pass
        with open(path, "rb") as kept:
            self.assertEqual(kept.read(), b"a complete file the user had\n$$$$\n")
        self.assertFalse(self.leftovers())

    def test_an_export_to_a_link_writes_the_file_it_leads_to(self):
        target = os.path.join(self.folder.name, "target.sdf")
        with open(target, "wb") as old:
            old.write(b"old\n")
        os.symlink("target.sdf", os.path.join(self.folder.name, "link.sdf"))
        self.export_cells("W1:X2", (("Structure", "ID"), ("H-AG-OH", "linked")), "link.sdf")
        self.assertTrue(os.path.islink(os.path.join(self.folder.name, "link.sdf")))
        with open(target, encoding="utf-8") as sd:
            self.assertIn(">  <ID>\nlinked\n", sd.read())
        self.assertFalse(self.leftovers())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
