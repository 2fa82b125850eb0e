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
clients/admin/testdata/n_methyl_alanine_turned_<angle>[_mirrored].mol: the same residue
modification with RDKit's coordinates turned counter-clockwise by 0, 90, 180 and 270 degrees,
each also mirrored left to right, as records from elsewhere may keep them. RDKit writes the
wedge of every copy from its coordinates, so each one is the L form.
"""
import pathlib

from rdkit import Chem
from rdkit.Chem import rdDepictor
from rdkit.Geometry import Point3D

ADMIN = pathlib.Path(__file__).resolve().parent.parent / "clients" / "admin" / "testdata"

# L-N-methyl-alanine; atom 1 is the amine nitrogen, atom 4 the carbonyl carbon and atom 6 the
# hydroxyl oxygen that the peptide bond removes.
SMILES = "CN[C@@H](C)C(=O)O"
AMINE, CARBONYL, HYDROXYL = 1, 4, 6

# A quarter turn counter-clockwise, as (x, y) -> (-y, x).
TURNS = {0: lambda x, y: (x, y), 90: lambda x, y: (-y, x), 180: lambda x, y: (-x, -y),
         270: lambda x, y: (y, -x)}


def drawn_residue():
    molecule = Chem.RWMol(Chem.MolFromSmiles(SMILES))
    molecule.RemoveAtom(HYDROXYL)
    molecule = molecule.GetMol()
    Chem.SanitizeMol(molecule)
    rdDepictor.Compute2DCoords(molecule)
    molecule.SetProp("_Name", "N-methyl-alanine")
    return molecule


def with_attachment_points(molecule):
    attachment = "M  APO  2%4d   1%4d   2\n" % (AMINE + 1, CARBONYL + 1)
    return Chem.MolToMolBlock(molecule).replace("M  END\n", attachment + "M  END\n")


def residue_modification(molecule):
    positions = molecule.GetConformer()
    amine_x = positions.GetAtomPosition(AMINE).x
    carbonyl_x = positions.GetAtomPosition(CARBONYL).x
    assert amine_x > carbonyl_x, "RDKit drew the amine left of the carbonyl this time"
    return with_attachment_points(molecule)


def turned(molecule, angle, mirrored):
    copy = Chem.Mol(molecule)
    positions = copy.GetConformer()
    for index in range(copy.GetNumAtoms()):
        position = positions.GetAtomPosition(index)
        x, y = TURNS[angle](-position.x if mirrored else position.x, position.y)
        positions.SetAtomPosition(index, Point3D(x, y, 0.0))
    block = with_attachment_points(copy)
    assert Chem.MolToSmiles(Chem.MolFromMolBlock(block)) == Chem.MolToSmiles(molecule), \
        "the turned copy is another stereoisomer"
    return block


def main():
    ADMIN.mkdir(parents=True, exist_ok=True)
    molecule = drawn_residue()
    (ADMIN / "n_methyl_alanine_rdkit.mol").write_text(residue_modification(molecule))
    for angle in TURNS:
        for mirrored in (False, True):
            name = "n_methyl_alanine_turned_%d%s.mol" % (angle, "_mirrored" if mirrored else "")
            (ADMIN / name).write_text(turned(molecule, angle, mirrored))


if __name__ == "__main__":
    main()
