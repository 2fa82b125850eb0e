#!/usr/bin/python3
"""Writes UniProtKB entries in the flat-file layout of 2014 to 2019, with evidence tags.

Run once:  /usr/bin/python3 tools/make_uniprot_evidence_fixtures.py FOLDER
FOLDER holds the test entries of Biopython (Tests/SwissProt of Debian's python-biopython-doc,
installed under /usr/share/doc/python-biopython-doc, or unpacked from the package that
"apt-get download python-biopython-doc" fetches). The output is committed to
core/formats/testdata/uniprot/evidence/; the build and the tests never need the package.

From 2014 UniProt put evidence tags ("{ECO:0000269|PubMed:10364224}") after feature
descriptions, names and comments; late in 2019 it gave the feature table its present layout
(locations such as "1..255" from column 22, "/note=" and "/evidence=" qualifier lines). Two
entries of Biopython's set were written in the older layout and are copied unchanged:
  F2CXE6.txt  (2015)  tags in DE, in CC on a line of their own, on a feature with no text
  H2CNN8.txt  (2014)  tags in DE and on features with no text
Five more, written in the present layout, have their feature table rewritten in the layout of
the time, as the UniProt user manual of those releases gives it: the key in columns 6-13, the
start and end positions right-aligned in columns 15-20 and 22-27, the description from column
35 ending with a period, the evidence after it in braces followed by another period, lines
broken at blanks before column 76 and continued from column 35, and a chain's identifier on a
line "/FTId=PRO_....". Their other lines stay as the entries have them.
  1433E_HUMAN.txt  (P62258)  acetylations, phosphorylations, an alternative modification
                             beside an alternative isopeptide bond at K50
  DNJC5_MOUSE.txt  (P60904)  phosphorylations and an acetylation
  YTHD3_HUMAN.txt  (Q7Z739)  an initiator methionine removed, an N-acetylserine at the
                             chain's start
  CLD1_HUMAN.txt   (O95832)  a disulfide bond whose description is its evidence tag alone
  PSBL_ORYSJ.txt   (P60137)  comments whose evidence tags run on over the next line
"""
import gzip
import pathlib
import re
import shutil
import sys

OUTPUT = (pathlib.Path(__file__).resolve().parent.parent / "core" / "formats" / "testdata" /
          "uniprot" / "evidence")
COPIED = ["F2CXE6.txt", "H2CNN8.txt"]
REWRITTEN = {
    "P62258.txt.gz": "1433E_HUMAN.txt",
    "P60904.txt.gz": "DNJC5_MOUSE.txt",
    "Q7Z739.txt.gz": "YTHD3_HUMAN.txt",
    "O95832.txt.gz": "CLD1_HUMAN.txt",
    "P60137.txt.gz": "PSBL_ORYSJ.txt",
}
WIDTH = 75
FIRST = "FT   %-8s %6s %6s       "
NEXT = "FT" + " " * 32


def read_entry(path):
    opener = gzip.open if path.suffix == ".gz" else open
    with opener(path, "rt") as text:
        return text.read().splitlines()


def features(lines):
    """The features of a present-layout table: key, location and qualifiers by name."""
    found = []
    for line in lines:
        if not line.startswith("FT "):
            continue
        if line[5] != " ":
            found.append({"key": line[5:21].strip(), "location": line[21:].strip(), "q": []})
            continue
        text = line[21:]
        if text.startswith("/"):
            name, _, value = text[1:].partition("=")
            found[-1]["q"].append([name, value])
        else:
            value = found[-1]["q"][-1][1]
            glue = "" if value.endswith("-") else " "
            found[-1]["q"][-1][1] = value + glue + text
    return found


def qualifier(feature, name):
    for key, value in feature["q"]:
        if key == name:
            return value.strip('"')
    return None


def wrapped(first, words):
    lines = []
    line = first
    for word in words:
        room = line if line.endswith(" ") else line + " "
        if len(room) + len(word) > WIDTH and not line.endswith(" "):
            lines.append(line)
            line = NEXT + word
        else:
            line = room + word
    lines.append(line.rstrip())
    return lines


def old_feature(feature):
    location = feature["location"]
    if ":" in location:
        return []  # a location in another entry's sequence
    start, _, end = location.partition("..")
    end = end or start
    note = qualifier(feature, "note") or qualifier(feature, "ligand")
    evidence = qualifier(feature, "evidence")
    description = ""
    if note:
        description = note if note.endswith(".") else note + "."
    if evidence:
        description += (" " if description else "") + "{" + evidence + "}."
    first = FIRST % (feature["key"], start, end)
    lines = wrapped(first, description.split()) if description else [first.rstrip()]
    identifier = qualifier(feature, "id")
    if identifier:
        lines.append(NEXT + "/FTId=" + identifier + ".")
    return lines


def rewritten(lines):
    table = features(lines)
    out = []
    for line in lines:
        if line.startswith("FT "):
            if table is not None:
                for feature in table:
                    out.extend(old_feature(feature))
                table = None
            continue
        out.append(line)
    return out


def main():
    source = pathlib.Path(sys.argv[1])
    OUTPUT.mkdir(parents=True, exist_ok=True)
    for name in COPIED:
        shutil.copyfile(source / name, OUTPUT / name)
    for name, target in REWRITTEN.items():
        lines = rewritten(read_entry(source / name))
        assert all(len(l) <= 80 for l in lines if l.startswith("FT")), target
        assert not any(re.match(r"FT {19}/", l) for l in lines), target
        (OUTPUT / target).write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
