"""The add-in's component library as the office loads it: it needs nothing beyond what the
office has loaded already (the UNO runtime, the C and C++ runtimes), so neither the core
library, nor Qt, nor a sanitizer runtime, which the office does not carry; and it offers the
office one entry, the component factory. The extension as shipped holds no path of the machine
that built it: the add-in finds the installed programs itself.

    calc_addin_library_test.py COMPONENT_LIBRARY OXT SOURCE_DIR BUILD_DIR
"""
import re
import subprocess
import sys
import unittest
import zipfile

LIBRARY, OXT, SOURCE_DIR, BUILD_DIR = sys.argv[1:5] if len(sys.argv) >= 5 else (None,) * 4
ALLOWED = re.compile(r"^(libuno_(cppu|cppuhelpergcc3|sal)\.so\.3|libstdc\+\+\.so\.6|"
                     r"libm\.so\.6|libgcc_s\.so\.1|libc\.so\.6)$")


def readelf(*options):
    return subprocess.run(["readelf", "--wide"] + list(options) + [LIBRARY],
                          capture_output=True, text=True, check=True).stdout


class ComponentLibrary(unittest.TestCase):
    def test_needs_only_what_the_office_has_loaded(self):
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", readelf("-d"))
        self.assertIn("libuno_cppu.so.3", needed)
        self.assertEqual([name for name in needed if not ALLOWED.match(name)], [])

    def test_offers_only_the_component_factory(self):
        exported = set()
        for line in readelf("--dyn-syms").splitlines():
            fields = line.split()
            # Num: Value Size Type Bind Vis Ndx Name
            if len(fields) >= 8 and fields[4] == "GLOBAL" and fields[6] != "UND":
                exported.add(fields[7].split("@")[0])
        self.assertEqual(exported, {"component_getFactory"})


class ShippedExtension(unittest.TestCase):
    def test_holds_no_path_of_the_build_machine(self):
        with zipfile.ZipFile(OXT) as extension:
            names = extension.namelist()
            self.assertIn("vantrel_calc.uno.so", names)
            for name in names:
                data = extension.read(name)
                for folder in (SOURCE_DIR, BUILD_DIR):
                    with self.subTest(member=name, folder=folder):
                        self.assertNotIn(folder.encode(), data)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[5:])
