#!/usr/bin/env python3
"""Writes the FASTA fixtures of core/formats/testdata/fasta/ from the first entry of the
Swiss-Prot sample file core/formats/testdata/uniprot/SWISS100.dat, in UniProt's own FASTA
download layout (header ">sp|<accession>|<entry name> <name> OS=... OX=... GN=... PE=... SV=...",
60 residues a line): once with LF and once with CR LF line ends.

Run once from the repository root; the fixtures are committed.
"""
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCE = ROOT / "core/formats/testdata/uniprot/SWISS100.dat"
TARGET = ROOT / "core/formats/testdata/fasta"


def first_entry(path):
    lines = []
    for line in path.read_text().splitlines():
        lines.append(line)
        if line == "//":
            break
    return lines


def main():
    entry = first_entry(SOURCE)
    name = entry[0].split()[1]
    accession = next(l for l in entry if l.startswith("AC")).split()[1].rstrip(";")
    full = next(l for l in entry if l.startswith("DE   RecName: Full="))
    protein = full[len("DE   RecName: Full="):].rstrip(";")
    sequence = ""
    in_sequence = False
    for line in entry:
        if line.startswith("SQ"):
            in_sequence = True
        elif line == "//":
            break
        elif in_sequence:
            sequence += line.replace(" ", "")
    header = (f">sp|{accession}|{name} {protein} OS=Homo sapiens OX=9606 GN=YWHAB PE=1 SV=3")
    body = [sequence[i:i + 60] for i in range(0, len(sequence), 60)]
    text = "\n".join([header] + body) + "\n"
    TARGET.mkdir(parents=True, exist_ok=True)
    (TARGET / f"{accession}.fasta").write_bytes(text.encode())
    (TARGET / f"{accession}_crlf.fasta").write_bytes(text.replace("\n", "\r\n").encode())


if __name__ == "__main__":
    main()
