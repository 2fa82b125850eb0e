"""The add-in's component library as the office loads it: it needs nothing beyond what the
office has loaded already (the UNO runtime, the C and C++ runtimes), so neither the core
library, nor Qt, nor a sanitizer runtime, which the office does not carry; and it offers the
office one entry, the component factory.

    calc_addin_library_test.py COMPONENT_LIBRARY
"""
import re
import subprocess
import sys
import unittest

LIBRARY = sys.argv[1] if len(sys.argv) >= 2 else None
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


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[2:])
