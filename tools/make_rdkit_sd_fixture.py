#!/usr/bin/python3
"""Writes clients/shared/testdata/sd/rdkit_empty_items.sdf: a modification SD file as RDKit's
SDWriter writes it, for the tests of every reader of SD files (the SD reader of the programs,
the functions server and Calc, the import of modification file sets) and as a fuzz seed.

RDKit writes an item with an empty value as its label line, an empty value line and the empty
line that ends every item, so an empty item takes two empty lines. The file holds two terminal
modifications that the default database lacks, with the items of a modification file set:
trifluoroacetyl (N-terminal) with empty UniProt and GPMAW names between filled items, and
N-methyl amide (C-terminal) whose empty comments are its last item, right before "$$$$".

Run once with Debian's python3-rdkit:  /usr/bin/python3 tools/make_rdkit_sd_fixture.py
The output is committed; the build and the tests never need RDKit.
"""
import io
import pathlib

from rdkit import Chem
from rdkit.Chem import rdDepictor

OUT = (pathlib.Path(__file__).resolve().parent.parent / "clients" / "shared" / "testdata" /
       "sd" / "rdkit_empty_items.sdf")

# SMILES with the R-group atom as a dummy atom, then the items in the order RDKit writes them.
RECORDS = [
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


def terminal_modification(smiles, items):
    molecule = Chem.MolFromSmiles(smiles)
    for atom in molecule.GetAtoms():
        if atom.GetAtomicNum() == 0:
            atom.SetIntProp("_MolFileRLabel", 1)
    rdDepictor.Compute2DCoords(molecule)
    molecule.SetProp("_Name", dict(items)["primary_name"])
    for name, value in items:
        molecule.SetProp(name, value)
    return molecule


def main():
    text = io.StringIO()
    writer = Chem.SDWriter(text)
    for smiles, items in RECORDS:
        writer.write(terminal_modification(smiles, items))
    writer.close()
    sd = text.getvalue()
    assert ">  <gpmaw_name>  (1) \n\n\n" in sd, "RDKit wrote an empty item another way"
    assert "M  RGP  1" in sd, "RDKit wrote the R-group atom without its number"
    OUT.parent.mkdir(parents=True, exist_ok=True)
    OUT.write_text(sd)


if __name__ == "__main__":
    main()
