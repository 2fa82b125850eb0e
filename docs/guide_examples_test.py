"""Every example formula of a document gives the result the document prints, computed by the
functions server the Calc add-in calls. The examples are the document's table rows
"| `=FORMULA` | `RESULT` |" ("(empty)" for an empty result, "Error: `MESSAGE`" for a formula
that fails with that message). A result ending in "…" is the beginning of a longer one; a
number is compared at the decimals the document prints. The user's guide also shows every
cell function; a document given with --examples-only need not.

    guide_examples_test.py DOCUMENT.md SERVER HOME [--examples-only]
"""
import json
import os
import re
import subprocess
import sys
import unittest

GUIDE, SERVER, HOME = sys.argv[1:4] if len(sys.argv) >= 4 else (None, None, None)
EXAMPLES_ONLY = "--examples-only" in sys.argv[4:]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "clients",
                                "sheetserver", "calc", "pythonpath"))
import vantrel_sheet_client as client  # noqa: E402

EXAMPLE = re.compile(r"^\| `(=.*)` \| (?:`(.*)`|\(empty\)|Error: `(.*)`) \|$")
CONTINUED = "…"


class Failure(str):
    """The message of a formula that fails, as a document prints it or the server gives it."""


def examples(markdown):
    """(formula, printed result) of each example row; a printed failure is a Failure."""
    found = []
    for line in markdown.splitlines():
        match = EXAMPLE.match(line)
        if match:
            value, failure = match.group(2), match.group(3)
            found.append((match.group(1), Failure(failure) if failure is not None else value or ""))
    return found


class Formula:
    """A Calc formula of function calls, text (with "" for a quote), numbers, CHAR(n) and the
    & operator, evaluated with the server's methods."""

    TOKEN = re.compile(r'\s*(?:(?P<text>"(?:[^"]|"")*")|(?P<number>\d+(?:\.\d+)?)|'
                       r'(?P<name>[A-Z_][A-Z0-9_]*)|(?P<sign>[();&]))')

    def __init__(self, text, call):
        self.tokens = self.tokenize(text[1:])  # after its "="
        self.position = 0
        self.call = call

    def tokenize(self, text):
        tokens = []
        position = 0
        while position < len(text):
            match = self.TOKEN.match(text, position)
            if not match:
                raise ValueError("cannot read %r" % text[position:])
            kind = match.lastgroup
            value = match.group(kind)
            if kind == "text":
                value = value[1:-1].replace('""', '"')
            elif kind == "number":
                value = float(value)
            tokens.append((kind, value))
            position = match.end()
        return tokens

    def peek(self):
        return self.tokens[self.position] if self.position < len(self.tokens) else (None, None)

    def take(self, sign=None):
        token = self.peek()
        if sign is not None and token != ("sign", sign):
            raise ValueError("expected %s, found %r" % (sign, token))
        self.position += 1
        return token

    def value(self):
        result = self.term()
        while self.peek() == ("sign", "&"):
            self.take("&")
            result = str(result) + str(self.term())
        return result

    def term(self):
        kind, value = self.take()
        if kind in ("text", "number"):
            return value
        if kind != "name":
            raise ValueError("unexpected %r" % value)
        self.take("(")
        arguments = []
        while self.peek() != ("sign", ")"):
            arguments.append(self.value())
            if self.peek() == ("sign", ";"):
                self.take(";")
        self.take(")")
        if value == "CHAR":
            return chr(int(arguments[0]))
        return self.call(value, arguments)

    def evaluate(self):
        result = self.value()
        if self.position != len(self.tokens):
            raise ValueError("text after the formula")
        return result


def agrees(actual, printed):
    if isinstance(actual, Failure) or isinstance(printed, Failure):
        return isinstance(actual, Failure) and isinstance(printed, Failure) and actual == printed
    if isinstance(actual, (int, float)):
        decimals = len(printed.split(".")[1]) if "." in printed else 0
        return round(actual, decimals) == float(printed)
    if printed.endswith(CONTINUED):
        return actual.startswith(printed[:-len(CONTINUED)])
    return actual == printed


NUMBER_WORDS = {"one": 1, "two": 2, "three": 3, "four": 4, "five": 5, "six": 6, "seven": 7,
                "eight": 8, "nine": 9, "ten": 10, "twenty": 20, "thirty": 30, "forty": 40,
                "fifty": 50, "sixty": 60}
COUNT = re.compile(r"\b(\d+|[a-z]+(?:-[a-z]+)?)\s+cell\s+functions\b", re.IGNORECASE)


def counts_of_cell_functions(text):
    """Each number of cell functions that a text states ("forty-one cell functions", "41 cell
    functions", across a line break too), as an integer."""
    found = []
    for match in COUNT.finditer(text):
        word = match.group(1).lower()
        parts = word.split("-")
        if word.isdigit():
            found.append(int(word))
        elif all(part in NUMBER_WORDS for part in parts):
            found.append(sum(NUMBER_WORDS[part] for part in parts))
    return found


class GuideExamples(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        environment = dict(os.environ, VANTREL_FOR_SPREADSHEETS_5_HOME=HOME)
        cls.server = client.SheetServer(SERVER, environment)
        listing = subprocess.run([SERVER, "--method-table"], capture_output=True, check=True)
        table = json.loads(listing.stdout)
        cls.dispids = {m["name"]: m["dispid"] for m in table["methods"]}
        # What Calc shows as the add-in's functions: the computing ones and the picture one.
        cls.cell_functions = {m["name"] for m in table["methods"] + table["worksheet_methods"]
                              if m["name"].startswith("VANTREL_")}
        with open(GUIDE, encoding="utf-8") as guide:
            cls.examples = examples(guide.read())

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def call(self, name, arguments):
        return self.server.invoke(self.dispids[name], arguments)

    def test_the_document_has_examples(self):
        self.assertNotEqual(self.examples, [])

    def test_every_cell_function_has_an_example(self):
        if EXAMPLES_ONLY:
            self.skipTest("a document of one subject")
        shown = {name for formula, _ in self.examples for name in re.findall(r"(\w+)\(", formula)}
        functions = {name for name in self.dispids if name.startswith("VANTREL_")}
        self.assertEqual(functions - shown, set())

    def test_the_documents_give_one_count_of_cell_functions(self):
        if EXAMPLES_ONLY:
            self.skipTest("a document of one subject")
        folder = os.path.dirname(os.path.abspath(GUIDE))
        stated = {}
        for document in (GUIDE, os.path.join(folder, "release-notes.md"),
                         os.path.join(folder, "..", "README.md")):
            with open(document, encoding="utf-8") as text:
                stated[os.path.basename(document)] = counts_of_cell_functions(text.read())
        for document, counts in stated.items():
            with self.subTest(document=document):
                self.assertNotEqual(counts, [], "states no count")
                self.assertEqual(set(counts), {len(self.cell_functions)})

    def test_the_release_notes_name_the_core_library_as_it_names_itself(self):
        # The edition's release and the core library's build have dates of their own; the
        # notes say which is which.
        if EXAMPLES_ONLY:
            self.skipTest("a document of one subject")
        banner = re.search(r"V[\d.]+ \d{4}-\d\d-\d\d \(r\d+", self.call("VANTREL_VERSION", []))
        self.assertIsNotNone(banner)
        notes = os.path.join(os.path.dirname(os.path.abspath(GUIDE)), "release-notes.md")
        with open(notes, encoding="utf-8") as text:
            self.assertIn(banner.group(0), " ".join(text.read().split()))

    def test_counts_are_read_in_words_and_digits(self):
        self.assertEqual(counts_of_cell_functions(
            "The forty-one cell functions; all 40 cell\n  functions; the cell functions"),
            [41, 40])

    def test_each_example_gives_the_printed_result(self):
        for formula, printed in self.examples:
            with self.subTest(formula=formula):
                try:
                    actual = Formula(formula, self.call).evaluate()
                except client.MethodFailed as failure:
                    if not isinstance(printed, Failure):
                        raise
                    actual = Failure(str(failure))
                if isinstance(actual, str) and not isinstance(actual, Failure):
                    actual = actual.rstrip("\n") if not printed.endswith(CONTINUED) else actual
                self.assertTrue(agrees(actual, printed), "%r is %r" % (formula, actual))

    def test_a_wrong_result_is_seen(self):
        # The comparison itself: a guide that printed a wrong value must fail.
        self.assertFalse(agrees("C2 H4", "C2 H5"))
        self.assertFalse(agrees(1007.18734, "1007.20"))
        self.assertTrue(agrees(1007.18734, "1007.19"))
        self.assertFalse(agrees("ID   X", "ID   Y…"))
        # A failure agrees only with the same printed failure, never with a value.
        self.assertTrue(agrees(Failure("Empty chain."), Failure("Empty chain.")))
        self.assertFalse(agrees(Failure("Empty chain."), Failure("Empty chain")))
        self.assertFalse(agrees("Empty chain.", Failure("Empty chain.")))
        self.assertFalse(agrees(Failure("Empty chain."), "Empty chain."))

    def test_rows_are_read_as_values_and_failures(self):
        rows = examples("| `=F(\"a\")` | `x` |\n| `=F()` | (empty) |\n"
                        "| `=F(1)` | Error: `Empty chain.` |\n| Formula | Result |\n")
        self.assertEqual(rows, [('=F("a")', "x"), ("=F()", ""), ("=F(1)", "Empty chain.")])
        self.assertEqual([isinstance(printed, Failure) for _, printed in rows],
                         [False, False, True])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
