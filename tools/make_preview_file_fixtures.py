#!/usr/bin/python3
"""Writes clients/shared/testdata/*.preview: preview files as the spreadsheet functions server
writes them, with the core library's own render-info texts, for the preview file tests.

  oxytocin.preview  information line, sequence render info (function code 1014, 20 residues per
                    line), -1 (three-letter codes), molecule render info (1015), 0 (one-letter)
  failure.preview   a protein the core library refuses: its error text on one line, without
                    the leading "class ", then four empty lines

Every line ends with CR LF. Run once after building the library and the default database:
  /usr/bin/python3 tools/make_preview_file_fixtures.py [build/dev]
"""

import pathlib
import sys

from core_library import CoreLibrary

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = ROOT / (sys.argv[1] if len(sys.argv) > 1 else "build/dev")
OUT = ROOT / "clients/shared/testdata"


def clean_error_text(text):
    text = text.replace("\r", "").replace("\n", " ")
    return text[len("class "):] if text.startswith("class ") else text


def main():
    core = CoreLibrary(BUILD)

    def unary(protein, code, options):
        return core.unary(protein, code, options).decode()

    def lines(*texts):
        return "".join(text + "\r\n" for text in texts).encode()

    OUT.mkdir(parents=True, exist_ok=True)
    oxytocin = "H-C(1)YIQNC(1)PLG-[NH2] name=Oxytocin"
    (OUT / "oxytocin.preview").write_bytes(lines(
        "Oxytocin, cyclic disulfide", unary(oxytocin, 1014, "20"), "-1",
        unary(oxytocin, 1015, "residues-per-line=10 label-name=on"), "0"))

    try:
        unary("H-CY[NoSuchModification]QNC-OH", 1014, "20")
        sys.exit("the core library read a protein with an unknown modification")
    except RuntimeError as error:
        message = clean_error_text(str(error))
    (OUT / "failure.preview").write_bytes(lines(message, "", "", "", ""))
    print(f"wrote {OUT}")


main()
