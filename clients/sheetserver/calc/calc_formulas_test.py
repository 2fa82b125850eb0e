"""The add-in in real, headless Calc: a sheet of the forty cell functions on a few proteins is
recalculated and written as CSV, and every value must equal what the server answers for the
same method and arguments: through one server process for the whole table (a command-line
run costs a second of start-up each), and through its command line for a few. Bad input must
give an error value.

    calc_formulas_test.py PROFILE_ROOT SERVER HOME
"""
import csv
import os
import subprocess
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calc_office  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "pythonpath"))
import vantrel_sheet_client as client  # noqa: E402

ROOT, SERVER, HOME = sys.argv[1:4] if len(sys.argv) >= 4 else (None, None, None)
# Files store an add-in function by its programmatic name.
PREFIX = "ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS."

PEPTIDE = "[Ac]-CYIQNCPLG-[NH2]"
BRIDGED = "H-C(1)YIQNC(1)PLG-[NH2]"
FASTA = ">sp|P01178|OXYT_HUMAN Oxytocin\nCYIQNCPLG\n"
UNIPROT = ("ID   OXYT_HUMAN  Unreviewed;  9 AA.\nSQ   SEQUENCE   9 AA;  1010 MW;\n"
           "     CYIQNCPLG\n//\n")
LONGER = "H-CYIQNCPLGK-[NH2]"
PROTEINS = [PEPTIDE, BRIDGED, FASTA]

UNARY = ["VANTREL_FORMAT", "VANTREL_ID", "VANTREL_NAME", "VANTREL_FULL_SEQUENCE",
         "VANTREL_MODIFICATIONS", "VANTREL_INLINE_MODS", "VANTREL_SEQUENCE", "VANTREL_FORMULA",
         "VANTREL_AS_HVK", "VANTREL_AS_FASTA", "VANTREL_AS_UNIPROT", "VANTREL_AS_GPMAW",
         "VANTREL_AS_HELM", "VANTREL_AS_MOLFILE", "VANTREL_SEQ_RENDER_INFO",
         "VANTREL_MOL_RENDER_INFO", "VANTREL_NORM_SEQUENCE", "VANTREL_NORM_SEQUENCE_CHKSUM",
         "VANTREL_NORM_PROTEIN", "VANTREL_NORM_PROTEIN_CHKSUM", "VANTREL_PROTEIN_KEY",
         "VANTREL_PROTEIN_KEY_CHKSUM", "VANTREL_SEQUENCE_FINGERPRINT", "VANTREL_INCHI_STRING",
         "VANTREL_INCHI_KEY", "VANTREL_LIST", "VANTREL_FULL_SEQUENCE_MW", "VANTREL_MW_AVG",
         "VANTREL_MW_MONO"]
SPOT_CHECKED = {"VANTREL_MW_MONO", "VANTREL_INCHI_KEY", "VANTREL_NORM_PROTEIN"}
NUMBER_RESULTS = {"VANTREL_FULL_SEQUENCE_MW", "VANTREL_MW_AVG", "VANTREL_MW_MONO",
                  "VANTREL_KIVREL_DISTANCE", "VANTREL_TANIMOTO_SCORE",
                  "VANTREL_FORMULA_MASS_AVG", "VANTREL_FORMULA_MASS_MONO",
                  "VANTREL_FORMULA_ELEMENT_COUNT"}


def server_environment():
    return dict(os.environ, VANTREL_FOR_SPREADSHEETS_5_HOME=HOME)


def command_line_answer(method, arguments):
    """The command line's answer: (True, value text) or (False, error text)."""
    done = subprocess.run([SERVER, method] + [str(a) for a in arguments],
                          env=server_environment(), capture_output=True, timeout=120)
    if done.returncode == 0:
        return True, done.stdout.decode("utf-8")[:-1]
    return False, done.stderr.decode("utf-8")


class Server:
    """One server process for the expected values, called by method name."""

    def __init__(self):
        self.server = client.SheetServer(SERVER, server_environment())
        listing = subprocess.run([SERVER, "--method-table"], capture_output=True, check=True)
        import json
        self.dispids = {m["name"]: m["dispid"]
                        for m in json.loads(listing.stdout)["methods"]}

    def answer(self, method, arguments):
        try:
            value = self.server.invoke(self.dispids[method], list(arguments))
        except client.MethodFailed as failure:
            return False, str(failure)
        return True, value


def string_cell(text):
    paragraphs = "".join("<text:p>%s</text:p>" % escape(line) for line in text.split("\n"))
    return '<table:table-cell office:value-type="string">%s</table:table-cell>' % paragraphs


def number_cell(number):
    return ('<table:table-cell office:value-type="float" office:value="%s"/>' % number)


def formula_cell(method, references):
    arguments = ";".join(references)
    return ('<table:table-cell table:formula="of:=%s%s(%s)"/>' %
            (PREFIX, method, escape(arguments, {'"': "&quot;"})))


def fods(rows):
    body = "".join("<table:table-row>%s</table:table-row>" % "".join(cells) for cells in rows)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document '
            'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" '
            'office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.'
            'spreadsheet"><office:body><office:spreadsheet><table:table table:name="Sheet1">'
            '%s</table:table></office:spreadsheet></office:body></office:document>\n' % body)


def comparable(text):
    """The text without a molfile's time stamp (columns 11-20 of its second line), which
    changes with the minute in which the molfile was written."""
    text = text.replace("\r\n", "\n")
    if "M  END" not in text:
        return text
    lines = text.split("\n")
    lines[1] = lines[1][:10] + lines[1][20:]
    return "\n".join(lines)


def column(index):
    return "ABCDEFGHIJ"[index]


class Case:
    """One formula: the method and its arguments, each put into a cell of its own row
    (numbers as numbers), the formula after them."""

    def __init__(self, method, *arguments, error=False):
        self.method, self.arguments, self.error = method, list(arguments), error

    def row(self, row_number):
        cells = [number_cell(a) if isinstance(a, (int, float)) else string_cell(a)
                 for a in self.arguments]
        references = ["[.%s%d]" % (column(i), row_number) for i in range(len(cells))]
        while len(cells) < 4:
            cells.append("<table:table-cell/>")
        return cells + [formula_cell(self.method, references),
                        formula_cell_iserror(row_number)]


def formula_cell_iserror(row_number):
    return '<table:table-cell table:formula="of:=ISERROR([.E%d])"/>' % row_number


def cases(server):
    server_answer = server.answer
    listed = [Case("VANTREL_VERSION"), Case("VANTREL_ID", UNIPROT),
              Case("VANTREL_AS_HVK", FASTA, "residue-format=3-letter"),
              Case("VANTREL_SEQ_RENDER_INFO", LONGER, 5)]
    for method in UNARY:
        listed += [Case(method, protein) for protein in PROTEINS]
    _, kivrel = server_answer("VANTREL_KIVREL_DIFF", [LONGER, PEPTIDE])
    _, fingerprint1 = server_answer("VANTREL_SEQUENCE_FINGERPRINT", [PEPTIDE])
    _, fingerprint2 = server_answer("VANTREL_SEQUENCE_FINGERPRINT", [LONGER])
    listed += [
        Case("VANTREL_KIVREL_DIFF", LONGER, PEPTIDE),
        Case("VANTREL_KIVREL_APPLIED", kivrel, PEPTIDE),
        Case("VANTREL_KIVREL_DISTANCE", LONGER, PEPTIDE),
        Case("VANTREL_TANIMOTO_SCORE", fingerprint1, fingerprint2),
        Case("VANTREL_FORMULA_MASS_AVG", "C6H12O6"),
        Case("VANTREL_FORMULA_MASS_MONO", "C6H12O6"),
        Case("VANTREL_FORMULA_ADD", "C6H12O6", "H2O"),
        Case("VANTREL_FORMULA_SUB", "C6H12O6", "H2O"),
        Case("VANTREL_FORMULA_MULT", "CH2", 3),
        Case("VANTREL_FORMULA_ELEMENT_COUNT", "C6H12O6", "C"),
        # Bad input: an error value, which ISERROR() sees.
        Case("VANTREL_MW_MONO", "[Nope]-CYI-OH", error=True),
        Case("VANTREL_FORMULA_MASS_MONO", "C6H12Xx9", error=True),
        Case("VANTREL_FORMULA_MULT", "CH2", 2**31, error=True),
        # A multiplier that is not whole is refused, not cut to 2.
        Case("VANTREL_FORMULA_MULT", "H2O", 2.5, error=True),
    ]
    return listed


class CalcFormulas(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        server = Server()
        cls.cases = cases(server)
        cls.expected = [server.answer(c.method, c.arguments) for c in cls.cases]
        server.server.close()
        pool = ThreadPoolExecutor(max_workers=3)
        spot_checks = [c for c in cls.cases
                       if c.method in SPOT_CHECKED and c.arguments[0] == PEPTIDE]
        command_line = pool.map(lambda c: command_line_answer(c.method, c.arguments),
                                spot_checks)
        cls.work = tempfile.TemporaryDirectory()
        sheet = os.path.join(cls.work.name, "formulas.fods")
        with open(sheet, "w", encoding="utf-8") as out:
            out.write(fods([case.row(i + 1) for i, case in enumerate(cls.cases)]))
        calc_office.convert(ROOT, sheet, cls.work.name,
                            "csv:Text - txt - csv (StarCalc):44,34,76,1", HOME)
        with open(os.path.join(cls.work.name, "formulas.csv"), encoding="utf-8",
                  newline="") as source:
            cls.rows = list(csv.reader(source))
        cls.command_line = list(zip(spot_checks, command_line))
        pool.shutdown()

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_every_function_is_on_the_sheet(self):
        methods = {case.method for case in self.cases}
        self.assertEqual(len(methods), 40)

    def test_the_server_answers_as_its_command_line(self):
        self.assertEqual(len(self.command_line), len(SPOT_CHECKED))
        for case, (ok, text) in self.command_line:
            with self.subTest(method=case.method):
                self.assertTrue(ok, text)
                ok_too, value = self.expected[self.cases.index(case)]
                self.assertEqual(text, repr(value) if isinstance(value, float) else value)

    def test_values_equal_the_server(self):
        self.assertEqual(len(self.rows), len(self.cases))
        for case, (ok, expected), row in zip(self.cases, self.expected, self.rows):
            with self.subTest(method=case.method, arguments=case.arguments):
                value, is_error = row[4], row[5]
                if case.error:
                    self.assertFalse(ok, expected)
                    self.assertEqual(is_error, "TRUE")
                    # The add-in's IllegalArgumentException, as Calc shows it.
                    self.assertEqual(value, "Err:502")
                    continue
                self.assertTrue(ok, expected)
                self.assertEqual(is_error, "FALSE", value)
                if case.method in NUMBER_RESULTS:
                    self.assertAlmostEqual(float(value), float(expected),
                                           delta=abs(float(expected)) * 1e-9)
                else:
                    self.assertEqual(comparable(value), comparable(expected))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[4:])
