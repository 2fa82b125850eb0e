#!/usr/bin/env python3
"""Writes bench/data/proteins_680.fasta, the many-record FASTA file of the reading benchmarks
(bench/formats_bench.cpp and bench/peer_ratios.py): 680 records in UniProt's FASTA download
layout (60 residues a line), with lengths and residue frequencies taken from the 100 Swiss-Prot
entries of core/formats/testdata/uniprot/SWISS100.dat and residues drawn from a fixed seed.

Run once from anywhere; the file is committed.
"""
import pathlib
import random

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCE = ROOT / "core/formats/testdata/uniprot/SWISS100.dat"
TARGET = ROOT / "bench/data/proteins_680.fasta"
RECORDS = 680


def swiss_sequences(path):
    sequences = []
    current = None
    for line in path.read_text().splitlines():
        if line.startswith("SQ"):
            current = ""
        elif line == "//":
            sequences.append(current)
            current = None
        elif current is not None:
            current += line.replace(" ", "")
    return sequences


def main():
    sequences = swiss_sequences(SOURCE)
    pool = "".join(sequences)
    lengths = [len(s) for s in sequences]
    chooser = random.Random(680)
    lines = []
    for n in range(RECORDS):
        length = lengths[n % len(lengths)]
        sequence = "".join(chooser.choice(pool) for _ in range(length))
        lines.append(f">sp|B{n:05d}|BENCH{n}_HUMAN Benchmark protein {n} OS=Homo sapiens OX=9606 "
                     f"GN=BEN{n} PE=1 SV=1")
        lines.extend(sequence[i:i + 60] for i in range(0, length, 60))
    TARGET.write_text("\n".join(lines) + "\n")
    print(f"wrote {TARGET}: {RECORDS} records, {sum(lengths[n % len(lengths)] for n in range(RECORDS))}"
          " residues")


if __name__ == "__main__":
    main()
