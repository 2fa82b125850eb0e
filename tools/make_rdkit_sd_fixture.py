#!/usr/bin/python3
"""Writes the SD files of modifications that RDKit's SDWriter writes, for the tests of every
reader of SD files (the SD reader of the programs, the functions server and Calc, the import of
modification file sets) and as fuzz seeds, into clients/shared/testdata/sd/:

rdkit_empty_items.sdf: RDKit writes an item with an empty value as its label line, an empty
value line and the empty line that ends every item, so an empty item takes two empty lines. Two
terminal modifications that the default database lacks: trifluoroacetyl (N-terminal) with empty
UniProt and GPMAW names between filled items, and N-methyl amide (C-terminal) whose empty
comments are its last item, right before "$$$$".

rdkit_value_line_breaks.sdf: values ending in line breaks, as a value taken from a text file
with its line end is. RDKit writes each line of a value and then the empty line that ends every
item, so a value "x\\n" is written as "x" and two empty lines. Pentafluoropropionyl (N-terminal)
and N-propyl amide (C-terminal), whose last item, right before "$$$$", ends in a line break.
Beside it, rdkit_value_line_breaks.values.txt holds what RDKit reads back from that file: per
item the record number, the item name and the value, TAB-separated, with "\\n" for a line break
and "\\\\" for a backslash; an empty value is an item RDKit reads as empty.

Run once with Debian's python3-rdkit:  /usr/bin/python3 tools/make_rdkit_sd_fixture.py
The output is committed; the build and the tests never need RDKit.
"""
import io
import pathlib

from rdkit import Chem
from rdkit.Chem import rdDepictor

FOLDER = (pathlib.Path(__file__).resolve().parent.parent / "clients" / "shared" / "testdata" /
          "sd")

# SMILES with the R-group atom as a dummy atom, then the items in the order RDKit writes them.
EMPTY_ITEMS = [
    ("*C(=O)C(F)(F)F", [
        ("id", "7FA0C1D2E3F405162738495A6B7C8D01"),
        ("primary_name", "Tfa"),
        ("type", "N-terminal"),
        ("unique_extra_key", "-"),
        ("uniprot_name", ""),
        ("uniprot_name_dform", ""),
        ("gpmaw_name", ""),
        ("comments", "trifluoroacetyl"),
        ("flags", "NY"),
    ]),
    ("*NC", [
        ("id", "7FA0C1D2E3F405162738495A6B7C8D02"),
        ("primary_name", "NHMe"),
        ("type", "C-terminal"),
        ("unique_extra_key", "-"),
        ("uniprot_name", ""),
        ("uniprot_name_dform", ""),
        ("gpmaw_name", ""),
        ("flags", "NY"),
        ("comments", ""),
    ]),
]

LINE_BREAKS = [
    ("*C(=O)C(F)(F)C(F)(F)F", [
        ("id", "7FA0C1D2E3F405162738495A6B7C8D03"),
        ("primary_name", "Pfp\n"),
        ("type", "N-terminal"),
        ("unique_extra_key", "-\n"),
        ("uniprot_name", "\n"),
        ("uniprot_name_dform", ""),
        ("gpmaw_name", ""),
        ("comments", "pentafluoropropionyl\nfrom a text file\n\n"),
        ("flags", "NY"),
    ]),
    ("*NCCC", [
        ("id", "7FA0C1D2E3F405162738495A6B7C8D04"),
        ("primary_name", "NHPr"),
        ("type", "C-terminal\n"),
        ("unique_extra_key", "-"),
        ("uniprot_name", ""),
        ("uniprot_name_dform", ""),
        ("gpmaw_name", ""),
        ("comments", "N-propyl amide"),
        ("flags", "NY\n"),
    ]),
]


def terminal_modification(smiles, items):
    molecule = Chem.MolFromSmiles(smiles)
    for atom in molecule.GetAtoms():
        if atom.GetAtomicNum() == 0:
            atom.SetIntProp("_MolFileRLabel", 1)
    rdDepictor.Compute2DCoords(molecule)
    molecule.SetProp("_Name", dict(items)["primary_name"].strip())
    for name, value in items:
        molecule.SetProp(name, value)
    return molecule


def sd_text(records):
    text = io.StringIO()
    writer = Chem.SDWriter(text)
    for smiles, items in records:
        writer.write(terminal_modification(smiles, items))
    writer.close()
    return text.getvalue()


def escaped(value):
    return value.replace("\\", "\\\\").replace("\n", "\\n")


# What RDKit reads back from the SD text, item by item, in the order the records wrote them.
def values_read_back(sd, records):
    supplier = Chem.SDMolSupplier()
    supplier.SetData(sd)
    lines = ["# record\tname\tvalue as RDKit reads it back (\\n a line break)\n"]
    for number, (molecule, (_, items)) in enumerate(zip(supplier, records), start=1):
        assert molecule is not None, "RDKit could not read back record %d" % number
        for name, _ in items:
            lines.append("%d\t%s\t%s\n" % (number, name, escaped(molecule.GetProp(name))))
    return "".join(lines)


def main():
    FOLDER.mkdir(parents=True, exist_ok=True)
    sd = sd_text(EMPTY_ITEMS)
    assert ">  <gpmaw_name>  (1) \n\n\n" in sd, "RDKit wrote an empty item another way"
    assert "M  RGP  1" in sd, "RDKit wrote the R-group atom without its number"
    (FOLDER / "rdkit_empty_items.sdf").write_text(sd)

    sd = sd_text(LINE_BREAKS)
    assert ">  <primary_name>  (1) \nPfp\n\n\n" in sd, "RDKit wrote a line break another way"
    assert sd.endswith("NY\n\n\n$$$$\n"), "RDKit wrote the last item another way"
    (FOLDER / "rdkit_value_line_breaks.sdf").write_text(sd)
    (FOLDER / "rdkit_value_line_breaks.values.txt").write_text(values_read_back(sd, LINE_BREAKS))


if __name__ == "__main__":
    main()
