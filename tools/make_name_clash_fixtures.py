#!/usr/bin/python3
"""Writes the structures of the tests of modification names that lead to two modifications.

Run once with Debian's python3-rdkit:  /usr/bin/python3 tools/make_name_clash_fixtures.py
The output is committed; the build and the tests never need RDKit.

Residue modifications as the database stores them: RDKit's 2D coordinates and wedges, the
carboxyl oxygen that a peptide bond takes removed, attachment points 1 (amine nitrogen) and 2
(carbonyl carbon) as an "M  APO" line, which RDKit does not write.
  core/api/testdata/phosphoserine.mol            O-phospho-L-serine
  core/api/testdata/n_ethyl_alanine.mol          N-ethyl-L-alanine
  clients/admin/testdata/n_ethyl_alanine.mol     the same
A peptide drawn whole, Gly-(N-ethyl-L-alanine)-L-Phe with its free ends:
  core/api/testdata/gly_n_ethyl_alanine_phe.mol
RDKit's molecular formulas of the peptides the tests compute, one "name<TAB>formula" a line:
  core/api/testdata/name_clash_formulas.tsv
"""
import pathlib

from rdkit import Chem
from rdkit.Chem import rdDepictor
from rdkit.Chem.rdMolDescriptors import CalcMolFormula

ROOT = pathlib.Path(__file__).resolve().parent.parent
API = ROOT / "core" / "api" / "testdata"
ADMIN = ROOT / "clients" / "admin" / "testdata"

# SMILES of the free amino acid; indexes of its amine nitrogen, carbonyl carbon and the hydroxyl
# oxygen that the peptide bond removes.
PHOSPHOSERINE = ("N[C@@H](COP(=O)(O)O)C(=O)O", 0, 8, 10)
N_ETHYL_ALANINE = ("CCN[C@@H](C)C(=O)O", 2, 5, 7)

PEPTIDES = {
    "Gly-Ser(PO3H2)-Phe": "NCC(=O)N[C@@H](COP(=O)(O)O)C(=O)N[C@@H](Cc1ccccc1)C(=O)O",
    "Gly-NEtAla-Phe": "NCC(=O)N(CC)[C@@H](C)C(=O)N[C@@H](Cc1ccccc1)C(=O)O",
    # The C-terminal phenylalanine as amide and as methyl ester.
    "Met-Gly-Lys-Phe-NH2":
        "CSCC[C@H](N)C(=O)NCC(=O)N[C@@H](CCCCN)C(=O)N[C@@H](Cc1ccccc1)C(N)=O",
    "Met-Gly-Lys-Phe-OMe":
        "CSCC[C@H](N)C(=O)NCC(=O)N[C@@H](CCCCN)C(=O)N[C@@H](Cc1ccccc1)C(=O)OC",
    # Gly-Phe with the C-terminal methyl ester, as H-GF-[OMe] names it.
    "Gly-Phe-OMe": "NCC(=O)N[C@@H](Cc1ccccc1)C(=O)OC",
}



def residue_modification(name, amino_acid):
    smiles, amine, carbonyl, hydroxyl = amino_acid
    molecule = Chem.RWMol(Chem.MolFromSmiles(smiles))
    molecule.RemoveAtom(hydroxyl)
    molecule = molecule.GetMol()
    Chem.SanitizeMol(molecule)
    rdDepictor.Compute2DCoords(molecule)
    molecule.SetProp("_Name", name)
    block = Chem.MolToMolBlock(molecule)
    attachment = "M  APO  2%4d   1%4d   2\n" % (amine + 1, carbonyl + 1)
    return block.replace("M  END\n", attachment + "M  END\n")


def peptide(name):
    molecule = Chem.MolFromSmiles(PEPTIDES[name])
    rdDepictor.Compute2DCoords(molecule)
    molecule.SetProp("_Name", name)
    return Chem.MolToMolBlock(molecule)


def main():
    API.mkdir(parents=True, exist_ok=True)
    ADMIN.mkdir(parents=True, exist_ok=True)
    (API / "phosphoserine.mol").write_text(residue_modification("Ser(PO3H2)", PHOSPHOSERINE))
    n_ethyl_alanine = residue_modification("N-ethyl-alanine", N_ETHYL_ALANINE)
    (API / "n_ethyl_alanine.mol").write_text(n_ethyl_alanine)
    (ADMIN / "n_ethyl_alanine.mol").write_text(n_ethyl_alanine)
    (API / "gly_n_ethyl_alanine_phe.mol").write_text(peptide("Gly-NEtAla-Phe"))
    with open(API / "name_clash_formulas.tsv", "w") as table:
        for name, smiles in PEPTIDES.items():
            table.write("%s\t%s\n" % (name, CalcMolFormula(Chem.MolFromSmiles(smiles))))


if __name__ == "__main__":
    main()
