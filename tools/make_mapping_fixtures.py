#!/usr/bin/python3
"""Writes the outside structures of the fragment finder tests (rdkit_mapping_test.cpp).

Run once with Debian's python3-rdkit:  /usr/bin/python3 tools/make_mapping_fixtures.py
The output under core/structure/testdata/mapping/ and core/structure/testdata/rdkit_mapping.tsv
is committed; the build and the tests never need RDKit.

Each peptide is drawn by RDKit, not by this repository: the builder references' peptides
(tools/make_builder_references.py, built from RDKit's residue templates and edited by PDB atom
names) and a few more from SMILES, among them N-methylated residues that the finder must invent
a modification for. Every structure is then made unlike what the all-atom builder writes: its
atoms are put into a shuffled order (seeded by its name), it gets RDKit's own 2D coordinates
(CoordGen) and wedges, and some get every hydrogen drawn explicitly; one is written as V3000.
The reference key is the InChIKey that the InChI library computes from RDKit's molfile text;
the tests map the molfile back to a protein and compare its rebuilt key and its structure-key
text with the expected protein.
"""
import pathlib
import random

from rdkit import Chem, RDLogger
from rdkit.Chem import rdDepictor

from make_builder_references import PEPTIDES, build
from make_crosscheck_fixtures import InChILibrary, check_drawing

OUT = pathlib.Path(__file__).resolve().parent.parent / "core" / "structure" / "testdata"

# Drawn with every hydrogen explicit.
# (Not arginine: RDKit marks its =NH double bond "either", which our molfile reader refuses.)
EXPLICIT_HYDROGENS = {"d_residues", "oxytocin", "cyclic_with_bridge", "n_methyl_inside"}
# Proteins that are the same molecule as the expected one: lanthionine reads as Cys-Ser or as
# Ser-Cys.
SAME_MOLECULE = {"thioether_cys_ser": "A:SGGCG | TE A1-A4"}
# Written as V3000.
V3000 = {"insulin"}

# Name, expected protein in the compact test text, SMILES, note. [MeF] and [MeA] are
# N-methyl-phenylalanine and N-methyl-alanine, which the tests define in code.
EXTRA = [
    ("n_methyl_inside", "A:A[MeF]G",
     "C[C@H](N)C(=O)N(C)[C@@H](Cc1ccccc1)C(=O)NCC(=O)O",
     "N-methyl-phenylalanine inside the chain: an invented modification"),
    ("n_methyl_start", "A:[MeA]GG",
     "CN[C@@H](C)C(=O)NCC(=O)NCC(=O)O",
     "N-methyl-alanine at the chain start: the methyl joins the residue"),
    ("acetyl_n_methyl", "A:{Acetyl}[MeA]F{Amide}",
     "CC(=O)N(C)[C@@H](C)C(=O)N[C@@H](Cc1ccccc1)C(N)=O",
     "the acetyl stays with the chain end, the methyl joins the residue"),
    ("glutathione_like", "A:GCG",
     "NCC(=O)N[C@@H](CS)C(=O)NCC(=O)O", "a plain tripeptide written from SMILES"),
]


def shuffled(mol, name):
    order = list(range(mol.GetNumAtoms()))
    random.Random(name).shuffle(order)
    return Chem.RenumberAtoms(mol, order)


def drawn(mol, name):
    mol = shuffled(Chem.Mol(mol), name)
    if name in EXPLICIT_HYDROGENS:
        mol = Chem.AddHs(mol)
    rdDepictor.Compute2DCoords(mol)
    mol.SetProp("_Name", name)
    mol.SetIntProp("_MolFileChiralFlag", 1)
    return mol


def main():
    RDLogger.DisableLog("rdApp.warning")
    rdDepictor.SetPreferCoordGen(True)
    inchi_library = InChILibrary()
    folder = OUT / "mapping"
    folder.mkdir(parents=True, exist_ok=True)
    lines = [
        "# Outside structures for the fragment finder, made by tools/make_mapping_fixtures.py "
        "with RDKit " + Chem.rdBase.rdkitVersion + ": shuffled atoms, RDKit's coordinates and "
        "wedges, some with explicit hydrogens; key by the InChI library from the molfile.",
        "name\tfile\tprotein\tinchikey\tnote\tsame_molecule",
    ]
    cases = [(name, text, build(text), note) for name, text, _, note in PEPTIDES]
    cases += [(name, text, Chem.MolFromSmiles(smiles), note)
              for name, text, smiles, note in EXTRA]
    for name, text, mol, note in cases:
        picture = drawn(mol, name)
        molfile = (Chem.MolToV3KMolBlock(picture) if name in V3000
                   else Chem.MolToMolBlock(picture))
        check_drawing(name, picture, molfile)
        inchi, _ = inchi_library.inchi(molfile, True)
        stereo = [layer for layer in inchi.split("/") if layer.startswith("t")]
        if stereo and "?" in stereo[0]:
            raise RuntimeError(f"{name}: the drawing leaves stereocentres undefined")
        file_name = f"{name}.mol"
        (folder / file_name).write_text(molfile)
        lines.append("\t".join([name, "mapping/" + file_name, text, inchi_library.key(inchi),
                                note.split(":")[0] if note else "",
                                SAME_MOLECULE.get(name, "")]))
        print(f"{name}: {picture.GetNumAtoms()} atoms")
    (OUT / "rdkit_mapping.tsv").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
