#!/usr/bin/python3
"""Writes core/api/testdata/mass_references.tsv: what a known-good library answers for the
formula and mass functions over a broad table of inputs, so that a change to how formulas are
summed or weighed can be checked to leave every answer unchanged to the last digit
(core/api/mass_references_test.cpp).

Run with a Release build folder of the library to take the answers from, after building its
default modification database (target default_mod_database):
    /usr/bin/python3 tools/make_mass_references.py BUILD
The output is committed.

The inputs: every record of the shipped modification file set in a short peptide (residue
modifications inside it, terminal ones at their end); plain peptides of 1 to 3,000 residues,
repeating and random-like; D forms, bridges, lactams, cycles, several chains, pasted and FASTA
texts; formulas with isotopes, charges, residue pseudo-atoms and large counts, alone and
combined. Masses are written with 17 significant digits, which give a double back exactly; a
refused input is written as "error: " and the library's message.
"""
import ctypes
import pathlib
import random
import sys

from core_library import CoreLibrary

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "core/api/testdata/mass_references.tsv"
SD_FILE = ROOT / "data/modifications/default_modifications.sdf"
ALPHABET = "ACDEFGHIKLMNPQRSTVWY"

PROTEIN_CODES = (1007, 2000, 2001, 2002)

FIXED_PROTEINS = [
    "H-G-OH",
    "H-GG-OH",
    "H-ARNDCEQGHILKMFPSTWYVUOX-OH",
    "H-OH-OH",
    " \r\n\tH-CC-OH",
    "\ufeffH-WW-OH",
    "H-AC-OH name=x",
    "H-A{d}FG{d}I{d}TK{d}C-OH",
    "H-C(1)YIQNC(1)PLG-[NH2]",
    "H-Cys(1)-Ala-Cys(1)-OH",
    "H-Cys(1)(thio1)-Ala-Cys(1)-Cys(thio1)-OH",
    "H-U(1)AU(1)-OH",
    "(cyclo)-RGD{d}FV-(cyclo)",
    "H-AK(lactam1)AAAD(lactam1)A-OH",
    "H-K(lactam1)[NMeAla]D(lactam1)-OH",
    "H-Lys(lactam1)-OH.H-Cys(1)-Cys(lactam1)-OH.H-Cys(1)-OH",
    "H-GIVEQC(1)C(2)TSIC(1)SLYQLENYC(3)N-OH.H-FVNQHLC(2)GSHLVEALYLVC(3)GERGFFYTPKT-OH",
    "[Ac]-YGGFL-[NH2]",
    "H-G[Ser(PO3H2)]F-OH",
    "H-XXX-OH",
    ">sp|P01308|INS\nMALWMRLLPLLALLALWGPDPAAAFVNQHLCGSHLVEALYLVCGERGFFYTPKTRREAEDLQVGQVELGGGPGAGSLQPLALEGSLQKRGIVEQCCTSICSLYQLENYCN\n",
    ">short\nACDE FGHI\r\nKLMN\n",
    "H--OH",
    "H-B-OH",
    "",
]

FORMULAS = [
    "C2H6O",
    "C2 H6 O1",
    "C6H12O6",
    "[13C]6 H12 O6",
    "[13C]1 H4",
    "C2H3O2{-1}",
    "H2O{+2}",
    "Na{+}",
    "H{+}",
    "C-1H-2O",
    "[2H]2 O",
    "D2O",
    "Gly Ala Cys2",
    "Ala30 Cys2 [13C]2",
    "C1000000 H2000000",
    "C2147483647",
    "Fe S4 C12 H20 N4 O8 P{-2}",
    "[18O]1 [17O]1 O-1 [15N]3",
    "Se C3 H5 N O",
    "Xx2",
    "",
]

FORMULA_PAIRS = [
    ("C2H6O", "H2O"),
    ("C6H12O6", "[13C]6 C-6"),
    ("H2O{+2}", "H{+}"),
    ("Gly Ala", "Cys2"),
    ("C2147483647", "C1"),
    ("[13C]1 H4", "[13C]1 H4"),
]
MULTIPLIERS = ["3", "-2", "0", "1000", "2147483647"]


def record_names():
    """(name, type) of every record of the shipped SD file, in file order."""
    records = []
    fields = {}
    lines = SD_FILE.read_text().splitlines()
    for k, line in enumerate(lines):
        if line.startswith(">  <") and k + 1 < len(lines):
            fields[line[4:line.index(">", 4)]] = lines[k + 1]
        elif line == "$$$$":
            records.append((fields.get("primary_name", ""), fields.get("type", "")))
            fields = {}
    return records


def modification_proteins():
    proteins = []
    for name, kind in record_names():
        if kind == "N-terminal":
            proteins.append(f"[{name}]-GYA-OH")
        elif kind == "C-terminal":
            proteins.append(f"H-GYA-[{name}]")
        else:
            proteins.append(f"H-G[{name}]A-OH")
            proteins.append(f"[Ac]-C(1)[{name}]C(1)WK-[NH2]")
    return proteins


def plain_proteins():
    proteins = []
    for length in (1, 2, 3, 5, 10, 30, 100, 300, 1000, 3000):
        proteins.append("H-" + (ALPHABET * (length // 20 + 1))[:length] + "-OH")
        pick = random.Random(39 + length)
        proteins.append("H-" + "".join(pick.choice(ALPHABET) for _ in range(length)) + "-OH")
    return proteins


def escaped(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
            .replace("\r", "\\r"))


def number(value):
    return format(value, ".17g")


class Answers:
    def __init__(self, core):
        self.core = core
        self.lib = core.library
        self.lib.VntlDsk_protein_mw.argtypes = [
            ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(ctypes.c_double)]
        self.lib.VntlDsk_unary_formula_func.argtypes = [
            ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(ctypes.c_double)]
        self.lib.VntlDsk_binary_formula_func2.argtypes = [
            ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p,
            ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_int)]

    def error(self):
        return "error: " + self.core.latest_error()

    def protein(self, text, code):
        if code < 2000:
            try:
                return self.core.unary(text, code).decode()
            except RuntimeError as failure:
                return "error: " + str(failure)
        mass = ctypes.c_double()
        if self.lib.VntlDsk_protein_mw(text.encode(), code, ctypes.byref(mass)) != 0:
            return self.error()
        return number(mass.value)

    def formula_mass(self, formula, code):
        mass = ctypes.c_double()
        if self.lib.VntlDsk_unary_formula_func(formula.encode(), code, ctypes.byref(mass)) != 0:
            return self.error()
        return number(mass.value)

    def combined(self, first, second, code, options):
        result = ctypes.c_char_p()
        length = ctypes.c_int()
        if self.lib.VntlDsk_binary_formula_func2(first.encode(), second.encode(), code,
                                                 options.encode(), ctypes.byref(result),
                                                 ctypes.byref(length)) != 0:
            return self.error()
        return ctypes.string_at(result, length.value).decode()


def main():
    answers = Answers(CoreLibrary(pathlib.Path(sys.argv[1]).resolve()))
    rows = []
    for protein in FIXED_PROTEINS + plain_proteins() + modification_proteins():
        for code in PROTEIN_CODES:
            rows.append((code, protein, "", "", answers.protein(protein, code)))
    for formula in FORMULAS:
        for code in (4000, 4001):
            rows.append((code, formula, "", "", answers.formula_mass(formula, code)))
    for first, second in FORMULA_PAIRS:
        for code in (5000, 5001):
            for options in ("N", "G"):
                rows.append((code, first, second, options,
                             answers.combined(first, second, code, options)))
    for formula in FORMULAS:
        for multiplier in MULTIPLIERS:
            rows.append((5002, formula, multiplier, "N",
                         answers.combined(formula, multiplier, 5002, "N")))
    lines = [
        "# Answers of the formula and mass functions, made by tools/make_mass_references.py"
        " from a known-good build; backslash escapes \\\\, \\t, \\n and \\r in the texts.",
        "code\tinput\toperand\toptions\tanswer",
    ]
    for row in rows:
        lines.append("\t".join(escaped(str(column)) for column in row))
    OUT.write_text("\n".join(lines) + "\n")
    print(f"{len(rows)} answers written to {OUT}")


if __name__ == "__main__":
    main()
