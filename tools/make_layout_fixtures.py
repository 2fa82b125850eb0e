#!/usr/bin/python3
"""Writes structures that RDKit lays out on its own, for the tests of drawings and orientation.

Run once with Debian's python3-rdkit:  /usr/bin/python3 tools/make_layout_fixtures.py
The output is committed; the build and the tests never need RDKit.

clients/admin/testdata/n_methyl_alanine_rdkit.mol: L-N-methyl-alanine as a residue
modification, as a chemist gets it from RDKit: RDKit's own 2D coordinates and wedge, the
carboxyl oxygen that a peptide bond takes removed, and the two attachment points (1 on the
amine nitrogen, 2 on the carbonyl carbon) added as an "M  APO" line, which RDKit does not
write. RDKit draws this molecule with its amino side right of its acid side, the other way
round from a peptide backbone; the generator insists on it, since that is what the fixture
is for.
"""
import pathlib

from rdkit import Chem
from rdkit.Chem import rdDepictor

ADMIN = pathlib.Path(__file__).resolve().parent.parent / "clients" / "admin" / "testdata"

# L-N-methyl-alanine; atom 1 is the amine nitrogen, atom 4 the carbonyl carbon and atom 6 the
# hydroxyl oxygen that the peptide bond removes.
SMILES = "CN[C@@H](C)C(=O)O"
AMINE, CARBONYL, HYDROXYL = 1, 4, 6


def residue_modification():
    molecule = Chem.RWMol(Chem.MolFromSmiles(SMILES))
    molecule.RemoveAtom(HYDROXYL)
    molecule = molecule.GetMol()
    Chem.SanitizeMol(molecule)
    rdDepictor.Compute2DCoords(molecule)
    positions = molecule.GetConformer()
    amine_x = positions.GetAtomPosition(AMINE).x
    carbonyl_x = positions.GetAtomPosition(CARBONYL).x
    assert amine_x > carbonyl_x, "RDKit drew the amine left of the carbonyl this time"
    molecule.SetProp("_Name", "N-methyl-alanine")
    block = Chem.MolToMolBlock(molecule)
    attachment = "M  APO  2%4d   1%4d   2\n" % (AMINE + 1, CARBONYL + 1)
    return block.replace("M  END\n", attachment + "M  END\n")


def main():
    ADMIN.mkdir(parents=True, exist_ok=True)
    (ADMIN / "n_methyl_alanine_rdkit.mol").write_text(residue_modification())


if __name__ == "__main__":
    main()
