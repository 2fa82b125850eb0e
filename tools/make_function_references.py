#!/usr/bin/python3
"""Writes core/api/testdata/peptide_references.tsv, the outside references of the mass functions
that the C client test (core/api/client_test.c) checks through the shared library.

Run once with Debian's python3-rdkit and python3-biopython:
    /usr/bin/python3 tools/make_function_references.py
The output is committed; the build and the tests never need RDKit or BioPython.

Each peptide is given as HVK with the names of the default modification database (data/) and
in the compact text of tools/make_builder_references.py, from which RDKit builds it on its own
(residue templates edited by PDB atom names). The references: RDKit's average mass (MolWt) and
monoisotopic mass (ExactMolWt) of the whole structure, and BioPython's ProteinAnalysis
molecular weight of the bare one-letter sequence.
"""
import pathlib

from Bio.SeqUtils.ProtParam import ProteinAnalysis
from rdkit import Chem
from rdkit.Chem import Descriptors

from make_builder_references import build

OUT = pathlib.Path(__file__).resolve().parent.parent / "core" / "api" / "testdata"

# HVK for the library, compact text for RDKit (Acetyl = the database's "Ac", Amide = "NH2").
PEPTIDES = [
    ("H-G-OH", "A:G"),
    ("H-ACDEFGHIKLMNPQRSTVWY-OH", "A:ACDEFGHIKLMNPQRSTVWY"),
    ("H-YGGFL-OH", "A:YGGFL"),
    ("[Ac]-YGGFL-[NH2]", "A:{Acetyl}YGGFL{Amide}"),
    ("H-A{d}FG{d}I{d}TK{d}C-OH", "A:AdFGdIdTKdC"),
    ("H-C(1)YIQNC(1)PLG-[NH2]", "A:CYIQNCPLG{Amide} | SS A1-A6"),
    ("(cyclo)-RGD{d}FV-(cyclo)", "A:RGDdFV | cyclo A"),
    ("H-AK(lactam1)AAAD(lactam1)A-OH", "A:AKAAADA | XL A2-A6"),
    ("H-GIVEQC(1)C(2)TSIC(1)SLYQLENYC(3)N-OH.H-FVNQHLC(2)GSHLVEALYLVC(3)GERGFFYTPKT-OH",
     "A:GIVEQCCTSICSLYQLENYCN B:FVNQHLCGSHLVEALYLVCGERGFFYTPKT"
     " | SS A6-A11 | SS A7-B7 | SS A20-B19"),
]


def bare_sequence(compact):
    chains = compact.split("|")[0].split()
    letters = ""
    for chain in chains:
        body = chain.split(":", 1)[1]
        for group in ("{Acetyl}", "{Amide}"):
            body = body.replace(group, "")
        letters += body.replace("d", "")
    return letters


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    lines = [
        "# Outside references of the mass functions, made by tools/make_function_references.py:"
        " RDKit " + Chem.rdBase.rdkitVersion + " MolWt and ExactMolWt of each peptide built by"
        " RDKit, BioPython ProteinAnalysis molecular_weight of its bare sequence.",
        "# hvk\taverage_mass\tmonoisotopic_mass\tsequence_mass",
    ]
    for hvk, compact in PEPTIDES:
        mol = build(compact)
        sequence_mass = ProteinAnalysis(bare_sequence(compact)).molecular_weight()
        lines.append("%s\t%.5f\t%.6f\t%.4f" % (hvk, Descriptors.MolWt(mol),
                                                Descriptors.ExactMolWt(mol), sequence_mass))
    (OUT / "peptide_references.tsv").write_text("\n".join(lines) + "\n")
    print("wrote", OUT / "peptide_references.tsv")


if __name__ == "__main__":
    main()
