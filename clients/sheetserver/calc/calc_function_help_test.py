"""The Function Wizard's texts in real, headless Calc: for every worksheet function of the
add-in, the name, description and arguments that Calc's function descriptions give (what the
wizard shows) must be the method table's, as the server lists it, argument names with blanks
for underscores.

    calc_function_help_test.py PROFILE_ROOT SERVER HOME
"""
import json
import os
import subprocess
import sys
import unittest

import uno  # noqa: F401 - makes the com.sun.star modules importable

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calc_office  # noqa: E402

ROOT, SERVER, HOME = sys.argv[1:4] if len(sys.argv) >= 4 else (None, None, None)
ADD_IN_CATEGORY = 11  # com.sun.star.sheet.FunctionCategory.ADDIN
PREFIX = "VANTREL_"


def worksheet_functions():
    """The cell functions and the picture function, by name, from the server's table."""
    listing = subprocess.run([SERVER, "--method-table"], capture_output=True, check=True)
    table = json.loads(listing.stdout)
    functions = [m for m in table["methods"] if m["core_call"] != "Server"]
    functions += table["worksheet_methods"]
    return {method["name"]: method for method in functions}


def wizard_functions(context):
    descriptions = context.ServiceManager.createInstanceWithContext(
        "com.sun.star.sheet.FunctionDescriptions", context)
    found = {}
    for index in range(descriptions.Count):
        properties = {p.Name: p.Value for p in descriptions.getByIndex(index)}
        # The category also holds the office's own add-in functions.
        if properties["Category"] == ADD_IN_CATEGORY and properties["Name"].startswith(PREFIX):
            found[properties["Name"]] = properties
    return found


class FunctionWizardTexts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.expected = worksheet_functions()
        office = calc_office.OfficeSession(ROOT, HOME)
        try:
            cls.shown = wizard_functions(office.context)
        finally:
            office.close()

    def test_every_function_is_offered(self):
        self.assertEqual(len(self.expected), 41)
        self.assertEqual(sorted(self.shown), sorted(self.expected))

    def test_descriptions_and_arguments_are_the_method_tables(self):
        for name, method in self.expected.items():
            with self.subTest(function=name):
                shown = self.shown.get(name)
                self.assertIsNotNone(shown, "not in the wizard")
                self.assertEqual(shown["Description"], method["help"])
                arguments = [(a.Name, a.Description, a.IsOptional) for a in shown["Arguments"] or ()]
                # Blanks for underscores, which GTK's labels take for shortcut marks.
                self.assertEqual(arguments, [(p["name"].replace("_", " "), p["help"],
                                              p["optional"]) for p in method["parameters"]])
                for argument in arguments:
                    self.assertNotIn("_", argument[0])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[4:])
