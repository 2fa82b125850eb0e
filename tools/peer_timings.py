#!/usr/bin/python3
"""Times BioPython on the inputs of our speed benchmarks, as the peer figures beside them:

- formula and both masses of a plain protein of 30, 300, 3000 and 30000 residues (the sequence
  of BM_PlainFormulaAndMasses in bench/protein_functions_bench.cpp): ProteinAnalysis's average
  and monoisotopic molecular_weight, and the sum formula from its amino acid counts (BioPython
  has no formula of its own, so the residue formulas are summed here, plus one water); and
  ProteinAnalysis's average molecular_weight alone, the cheapest figure it offers;
- FASTA reading of bench/data/proteins_680.fasta (BM_FastaFile in bench/formats_bench.cpp):
  SeqIO.parse over the whole file, every record's sequence taken as text.

Each figure is timed with timeit in several rounds; the script prints the fastest and the
slowest round per call. On a shared machine run it more than once and quote the range.

Run with Debian's python3-biopython: /usr/bin/python3 tools/peer_timings.py
"""
import pathlib
import timeit

from Bio import SeqIO
from Bio.SeqUtils.ProtParam import ProteinAnalysis

ROOT = pathlib.Path(__file__).resolve().parent.parent
FASTA = ROOT / "bench/data/proteins_680.fasta"
PATTERN = "ACDEFGHIKLMNPQRSTVWY"
ROUNDS = 7

# In-chain residue formulas (C, H, N, O, S): the free amino acid less one water.
RESIDUE_ATOMS = {
    "A": (3, 5, 1, 1, 0), "C": (3, 5, 1, 1, 1), "D": (4, 5, 1, 3, 0), "E": (5, 7, 1, 3, 0),
    "F": (9, 9, 1, 1, 0), "G": (2, 3, 1, 1, 0), "H": (6, 7, 3, 1, 0), "I": (6, 11, 1, 1, 0),
    "K": (6, 12, 2, 1, 0), "L": (6, 11, 1, 1, 0), "M": (5, 9, 1, 1, 1), "N": (4, 6, 2, 2, 0),
    "P": (5, 7, 1, 1, 0), "Q": (5, 8, 2, 2, 0), "R": (6, 12, 4, 1, 0), "S": (3, 5, 1, 2, 0),
    "T": (4, 7, 1, 2, 0), "V": (5, 9, 1, 1, 0), "W": (11, 10, 2, 1, 0), "Y": (9, 9, 1, 2, 0),
}


def sequence(length):
    return (PATTERN * (length // len(PATTERN) + 1))[:length]


def formula(analysis):
    totals = [0, 2, 0, 1, 0]  # one water
    for letter, count in analysis.count_amino_acids().items():
        for k, atoms in enumerate(RESIDUE_ATOMS[letter]):
            totals[k] += count * atoms
    return " ".join(f"{symbol}{n}" for symbol, n in zip("CHNOS", totals) if n)


def formula_and_masses(text):
    average = ProteinAnalysis(text).molecular_weight()
    mono_analysis = ProteinAnalysis(text, monoisotopic=True)
    return formula(mono_analysis), average, mono_analysis.molecular_weight()


def read_fasta():
    return [str(record.seq) for record in SeqIO.parse(str(FASTA), "fasta")]


def timed(label, call):
    timer = timeit.Timer(call)
    number, _ = timer.autorange()
    rounds = [t / number for t in timer.repeat(repeat=ROUNDS, number=number)]
    print(f"{label:<40} {min(rounds) * 1e3:10.4f} ms  (slowest round {max(rounds) * 1e3:.4f} ms)")


def main():
    for length in (30, 300, 3000, 30000):
        text = sequence(length)
        timed(f"formula and masses, {length} residues", lambda: formula_and_masses(text))
        timed(f"average mass alone, {length} residues",
              lambda: ProteinAnalysis(text).molecular_weight())
    records = read_fasta()
    timed(f"SeqIO FASTA, {len(records)} records", read_fasta)


if __name__ == "__main__":
    main()
