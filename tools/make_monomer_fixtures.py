#!/usr/bin/python3
"""Writes a monomer as RDKit writes one, for the modification editor's test of R-group atoms.

Run once with Debian's python3-rdkit:  /usr/bin/python3 tools/make_monomer_fixtures.py
The output is committed; the build and the tests never need RDKit.

clients/admin/testdata/n_methyl_leucine_rgroups.mol: N-methyl-L-leucine as a monomer: RDKit's
2D coordinates and wedge, the carboxyl oxygen that a peptide bond takes removed, and R-group
atoms R1 (on the amine nitrogen, where the chain's previous residue joins) and R2 (on the
carbonyl carbon, where the next one joins) with the "M  RGP" line RDKit writes for them.
clients/admin/testdata/n_ethyl_alanine_rgroups.mol and n_methyl_phenylalanine_rgroups.mol: the
same for N-ethyl-L-alanine and N-methyl-L-phenylalanine, whose groups RDKit draws where the
attachment points' stubs go.
clients/admin/testdata/n_methyl_alanine_reversed_rgroups.mol: N-methyl-L-alanine as a monomer
numbered the wrong way round: R1 on the carbonyl carbon, R2 on the amine nitrogen.
clients/admin/testdata/n_methyl_alanine_r1_only.mol: N-methyl-L-alanine with R1 on the amine
nitrogen and its free carboxyl group: R1 alone, the form of a terminal modification.
clients/admin/testdata/monomer_formulas.tsv: RDKit's molecular formula of Gly-MeLeu-Phe with its
free ends, "name<TAB>formula".
core/api/testdata/gly_n_methyl_alanine_gly_right.mol and ..._reversed.mol: Gly-MeAla-Gly with its
free ends as RDKit writes it, and the molecule that N-methyl-alanine joined the wrong way round
makes in its place (a hydrazine and a 1,2-dione); core/api/testdata/gly_n_methyl_alanine_gly.tsv:
RDKit's formula of each, "name<TAB>formula".
core/api/testdata/n_methyl_alanine_residue.mol: N-methyl-L-alanine as it stands in a chain, the
carbonyl carbon's free valence an aldehyde hydrogen, as RDKit writes it, its atoms in the order
N, C-alpha, N-methyl C, C', C-beta, O, and without attachment points: the tests give them.
"""
import pathlib

from rdkit import Chem
from rdkit.Chem import rdDepictor
from rdkit.Chem.rdMolDescriptors import CalcMolFormula

ROOT = pathlib.Path(__file__).resolve().parent.parent
ADMIN = ROOT / "clients" / "admin" / "testdata"
API = ROOT / "core" / "api" / "testdata"

# SMILES of the free amino acid; indexes of its amine nitrogen, carbonyl carbon and the hydroxyl
# oxygen that the peptide bond removes (its last atom, so that removing it moves no other).
N_METHYL_LEUCINE = ("CN[C@@H](CC(C)C)C(=O)O", 1, 7, 9)
N_ETHYL_ALANINE = ("CCN[C@@H](C)C(=O)O", 2, 5, 7)
N_METHYL_PHENYLALANINE = ("CN[C@@H](Cc1ccccc1)C(=O)O", 1, 10, 12)
N_METHYL_ALANINE = ("CN[C@@H](C)C(=O)O", 1, 4, 6)
PEPTIDE = ("Gly-MeLeu-Phe", "NCC(=O)N(C)[C@@H](CC(C)C)C(=O)N[C@@H](Cc1ccccc1)C(=O)O")
# The residue's SMILES, and the order of its atoms in the file: N, C-alpha, N-methyl C, C', C-beta,
# O (indexes into the SMILES' atoms).
N_METHYL_ALANINE_RESIDUE = ("CN[C@@H](C)C=O", [1, 2, 0, 4, 3, 5])
JOINED = [("right", "NCC(=O)N(C)[C@@H](C)C(=O)NCC(=O)O"),
          ("reversed", "C[C@@H](C(=O)C(=O)CN)N(C)NCC(=O)O")]


def monomer_with_rgroups(name, amino_acid, labels=(1, 2)):
    """The amino acid with R-group atoms of the given labels on its amine nitrogen and its
    carbonyl carbon; a label None leaves that end as the free amino acid has it."""
    smiles, amine, carbonyl, hydroxyl = amino_acid
    molecule = Chem.RWMol(Chem.MolFromSmiles(smiles))
    if labels[1] is not None:
        molecule.RemoveAtom(hydroxyl)
    for label, anchor in zip(labels, (amine, carbonyl)):
        if label is None:
            continue
        r_atom = Chem.Atom(0)
        r_atom.SetIntProp("_MolFileRLabel", label)
        index = molecule.AddAtom(r_atom)
        molecule.AddBond(anchor, index, Chem.BondType.SINGLE)
    molecule = molecule.GetMol()
    Chem.SanitizeMol(molecule)
    rdDepictor.Compute2DCoords(molecule)
    molecule.SetProp("_Name", name)
    block = Chem.MolToMolBlock(molecule)
    count = sum(label is not None for label in labels)
    assert "M  RGP  %d" % count in block, "RDKit wrote the R-group atoms without their numbers"
    return block


def main():
    ADMIN.mkdir(parents=True, exist_ok=True)
    (ADMIN / "n_methyl_leucine_rgroups.mol").write_text(
        monomer_with_rgroups("N-methyl-leucine", N_METHYL_LEUCINE))
    (ADMIN / "n_ethyl_alanine_rgroups.mol").write_text(
        monomer_with_rgroups("N-ethyl-alanine", N_ETHYL_ALANINE))
    (ADMIN / "n_methyl_phenylalanine_rgroups.mol").write_text(
        monomer_with_rgroups("N-methyl-phenylalanine", N_METHYL_PHENYLALANINE))
    (ADMIN / "n_methyl_alanine_reversed_rgroups.mol").write_text(
        monomer_with_rgroups("N-methyl-alanine", N_METHYL_ALANINE, labels=(2, 1)))
    (ADMIN / "n_methyl_alanine_r1_only.mol").write_text(
        monomer_with_rgroups("N-methyl-alanine", N_METHYL_ALANINE, labels=(1, None)))
    name, smiles = PEPTIDE
    (ADMIN / "monomer_formulas.tsv").write_text(
        "%s\t%s\n" % (name, CalcMolFormula(Chem.MolFromSmiles(smiles))))
    API.mkdir(parents=True, exist_ok=True)
    rows = []
    for name, smiles in JOINED:
        molecule = Chem.MolFromSmiles(smiles)
        rows.append("%s\t%s\n" % (name, CalcMolFormula(molecule)))
        rdDepictor.Compute2DCoords(molecule)
        molecule.SetProp("_Name", "Gly-MeAla-Gly " + name)
        (API / ("gly_n_methyl_alanine_gly_%s.mol" % name)).write_text(Chem.MolToMolBlock(molecule))
    (API / "gly_n_methyl_alanine_gly.tsv").write_text("".join(rows))
    smiles, order = N_METHYL_ALANINE_RESIDUE
    residue = Chem.RenumberAtoms(Chem.MolFromSmiles(smiles), order)
    rdDepictor.Compute2DCoords(residue)
    residue.SetProp("_Name", "N-methyl-alanine")
    (API / "n_methyl_alanine_residue.mol").write_text(Chem.MolToMolBlock(residue))


if __name__ == "__main__":
    main()
