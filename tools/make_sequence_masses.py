#!/usr/bin/python3
"""Writes core/protein/testdata/sequence_masses.tsv: average masses of a few peptides computed
by BioPython's ProteinAnalysis, an independent check of the sequence mass.

BioPython weighs free amino acids (IUPAC average masses) and removes one water per peptide
bond; its residue masses differ from the residue table's by up to about 0.005 each, so the
test compares within 0.005 per residue.

Run once with Debian's python3-biopython: /usr/bin/python3 tools/make_sequence_masses.py
"""

import pathlib

from Bio.SeqUtils.ProtParam import ProteinAnalysis

PEPTIDES = [
    "G",
    "A",
    "GG",
    "ACDEFGHIKLMNPQRSTVWY",
    "MKWVTFISLLFLFSSAYS",
    "CC",
    "UO",
    "WWWWWWWWWW",
    "RPPGFSPFR",
    "YGGFM",
]

out = pathlib.Path(__file__).resolve().parent.parent / "core/protein/testdata/sequence_masses.tsv"
with out.open("w") as f:
    f.write("# sequence\taverage mass (BioPython ProteinAnalysis)\n")
    for peptide in PEPTIDES:
        f.write(f"{peptide}\t{ProteinAnalysis(peptide).molecular_weight():.4f}\n")
print(f"wrote {out}")
