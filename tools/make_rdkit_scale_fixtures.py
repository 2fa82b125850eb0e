#!/usr/bin/python3
"""Writes modification records as RDKit draws them, at its own bond length and turns.

Run once with Debian's python3-rdkit:  /usr/bin/python3 tools/make_rdkit_scale_fixtures.py
The output is committed; the build and the tests never need RDKit.

Each structure is laid out by Compute2DCoords and written by MolToMolBlock as it stands: bonds
1.5 long (the records shipped with the program draw them 0.825 long) and turned as RDKit turns
them. RDKit does not write attachment points in a V2000 molfile, so the residue records get
their "M  APO" line added; terminal records carry their R-group atom as RDKit writes it ("R#"
with an "M  RGP" line).

core/api/testdata/rdkit_records/
  n_methyl_alanine.mol           L-N-methyl-alanine as a residue modification: point 1 on the
                                 amine nitrogen, point 2 on the carbonyl carbon
  n_methyl_alanine_reversed.mol  the same numbered the wrong way round (1 on the carbonyl)
  troc.mol                       the 2,2,2-trichloroethoxycarbonyl group, an N-terminal record
  opfp.mol                       the pentafluorophenyl ester, a C-terminal record
"""
import math
import pathlib

from rdkit import Chem
from rdkit.Chem import rdDepictor

OUT = pathlib.Path(__file__).resolve().parent.parent / "core" / "api" / "testdata" / "rdkit_records"

# L-N-methyl-alanine less the hydroxyl that a peptide bond takes; atom 1 is the amine
# nitrogen, atom 4 the carbonyl carbon.
N_METHYL_ALANINE = "CN[C@@H](C)C=O"
AMINE, CARBONYL = 1, 4
# The R-group atom stands first.
TROC = "*C(=O)OCC(Cl)(Cl)Cl"
OPFP = "*Oc1c(F)c(F)c(F)c(F)c1F"
RDKIT_BOND_LENGTH = 1.5


def laid_out(smiles, name):
    molecule = Chem.MolFromSmiles(smiles)
    rdDepictor.Compute2DCoords(molecule)
    molecule.SetProp("_Name", name)
    positions = molecule.GetConformer()
    for bond in molecule.GetBonds():
        a = positions.GetAtomPosition(bond.GetBeginAtomIdx())
        b = positions.GetAtomPosition(bond.GetEndAtomIdx())
        assert abs(math.hypot(a.x - b.x, a.y - b.y) - RDKIT_BOND_LENGTH) < 0.01, \
            "RDKit drew a bond at another length"
    return molecule


def residue_record(first, second):
    molecule = laid_out(N_METHYL_ALANINE, "N-methyl-alanine")
    points = "M  APO  2%4d   1%4d   2\n" % (first + 1, second + 1)
    return Chem.MolToMolBlock(molecule).replace("M  END\n", points + "M  END\n")


def terminal_record(smiles, name):
    molecule = laid_out(smiles, name)
    molecule.GetAtomWithIdx(0).SetIntProp("_MolFileRLabel", 1)
    return Chem.MolToMolBlock(molecule)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    (OUT / "n_methyl_alanine.mol").write_text(residue_record(AMINE, CARBONYL))
    (OUT / "n_methyl_alanine_reversed.mol").write_text(residue_record(CARBONYL, AMINE))
    (OUT / "troc.mol").write_text(terminal_record(TROC, "Troc"))
    (OUT / "opfp.mol").write_text(terminal_record(OPFP, "OPfp"))


if __name__ == "__main__":
    main()
