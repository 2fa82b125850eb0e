#!/usr/bin/python3
"""Writes molfiles made by RDKit into core/molecule/testdata/ for the MDL reader tests.

Run once with Debian's python3-rdkit:  /usr/bin/python3 tools/make_rdkit_molfiles.py
The output is committed; the build and the tests never need RDKit.
"""
import pathlib

from rdkit import Chem
from rdkit.Chem import AllChem, rdMolDescriptors

OUT = pathlib.Path(__file__).resolve().parent.parent / "core" / "molecule" / "testdata"

# Name, SMILES: charges, an isotope, stereo centres (drawn as wedges) and a ring.
FROM_SMILES = [
    ("alanine_13c_zwitterion", "[13CH3][C@H]([NH3+])C(=O)[O-]"),
    ("phenylalanine", "N[C@@H](Cc1ccccc1)C(=O)O"),
    ("sodium_sulfate", "[O-]S(=O)(=O)[O-].[Na+].[Na+]"),
    ("deuterated_pyridinium", "[2H]c1cc[nH+]cc1"),
]

# A repeating unit with its REPEATS data group linked as a child: drawn by hand,
# then parsed and written again by RDKit so the file is RDKit's own output.
POLYMER = """methyl-(ethylene oxide)n-methyl
  hand

  5  4  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    1.2990    0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    2.5981    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    3.8971    0.7500    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0
    5.1962    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0
  2  3  1  0
  3  4  1  0
  4  5  1  0
M  STY  2   1 SRU   2 DAT
M  SAL   1  3   2   3   4
M  SBL   1  2   1   4
M  SMT   1 n
M  SCN  1   1 HT
M  SAL   2  3   2   3   4
M  SDT   2 REPEATS
M  SDD   2    -0.7500   -0.2300    DR    ALL  1       5
M  SED   2 12
M  SPL  1   2   1
M  END
"""


# Double bonds whose geometry the SMILES leaves open, which RDKit writes as "cis or trans"
# (bond stereo 3): L-arginine and L-arginyl-L-alanine with their hydrogens drawn (the
# guanidine's C=N), as RDKit writes them into an SD file, and 2-butene.
EITHER_DOUBLE_BONDS = [
    ("arginine_explicit_h", "N[C@@H](CCCNC(=N)N)C(=O)O", True),
    ("arginyl_alanine_explicit_h", "N[C@@H](CCCNC(=N)N)C(=O)N[C@@H](C)C(=O)O", True),
    ("butene_either", "CC=CC", False),
]


def molecules():
    for name, smiles in FROM_SMILES:
        mol = Chem.MolFromSmiles(smiles)
        AllChem.Compute2DCoords(mol)
        mol.SetProp("_Name", name)
        yield name, mol
    for name, smiles, hydrogens in EITHER_DOUBLE_BONDS:
        mol = Chem.MolFromSmiles(smiles)
        if hydrogens:
            mol = Chem.AddHs(mol)
        AllChem.Compute2DCoords(mol)
        mol.SetProp("_Name", name)
        yield name, mol
    polymer = Chem.MolFromMolBlock(POLYMER)
    polymer.SetProp("_Name", "peg_repeating_unit")
    yield "peg_repeating_unit", polymer


# The alanine residue with its two attachment points (N, then the carbonyl C), which RDKit
# writes in V3000 as ATTCHPT fields on the atoms.
def alanine_residue_with_attachment_points():
    mol = Chem.MolFromSmiles("N[C@@H](C)C=O")
    mol.GetAtomWithIdx(0).SetIntProp("molAttchpt", 1)
    mol.GetAtomWithIdx(3).SetIntProp("molAttchpt", 2)
    AllChem.Compute2DCoords(mol)
    mol.SetProp("_Name", "alanine_residue_attchpt")
    return mol


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    (OUT / "rdkit_alanine_residue_attchpt_v3000.mol").write_text(
        Chem.MolToV3KMolBlock(alanine_residue_with_attachment_points()))
    for name, mol in molecules():
        (OUT / f"rdkit_{name}_v2000.mol").write_text(Chem.MolToMolBlock(mol))
        (OUT / f"rdkit_{name}_v3000.mol").write_text(Chem.MolToV3KMolBlock(mol))
        charges = [(a.GetIdx() + 1, a.GetFormalCharge()) for a in mol.GetAtoms()
                   if a.GetFormalCharge()]
        isotopes = [(a.GetIdx() + 1, a.GetIsotope()) for a in mol.GetAtoms() if a.GetIsotope()]
        print(f"{name}: atoms {mol.GetNumAtoms()} bonds {mol.GetNumBonds()} "
              f"formula {rdMolDescriptors.CalcMolFormula(mol)} charges {charges} "
              f"isotopes {isotopes}")


if __name__ == "__main__":
    main()
