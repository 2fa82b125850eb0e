#!/usr/bin/python3
"""Writes core/formats/testdata/helm_rdkit.tsv: HELM texts as the HELM writer writes them for
unmodified proteins, each read by RDKit's HELM reader (Chem.MolFromHELM) and given RDKit's
formula and monoisotopic mass. The HELM writer test checks that the writer writes these texts
and that the all-atom builder gives the same formula for the same protein.

Run once with Debian's python3-rdkit (/usr/bin/python3); the fixture is committed.
"""
import pathlib

import rdkit
from rdkit import Chem
from rdkit.Chem import Descriptors, rdMolDescriptors

ROOT = pathlib.Path(__file__).resolve().parent.parent
TARGET = ROOT / "core/formats/testdata/helm_rdkit.tsv"

# name, HVK text of the protein, the HELM text the writer gives for it
CASES = [
    ("linear", "H-ACDEFGHIKLMNPQRSTVWY-OH",
     "PEPTIDE1{A.C.D.E.F.G.H.I.K.L.M.N.P.Q.R.S.T.V.W.Y}$$$$"),
    ("one_residue", "H-G-OH", "PEPTIDE1{G}$$$$"),
    ("bridge_within", "H-GC(1)AAKC(1)G-OH",
     "PEPTIDE1{G.C.A.A.K.C.G}$PEPTIDE1,PEPTIDE1,2:R3-6:R3$$$"),
    # Human insulin, C257H383N65O77S6.
    ("two_chains_bridged",
     "H-GIVEQC(1)C(2)TSIC(1)SLYQLENYC(3)N-OH.H-FVNQHLC(2)GSHLVEALYLVC(3)GERGFFYTPKT-OH",
     "PEPTIDE1{G.I.V.E.Q.C.C.T.S.I.C.S.L.Y.Q.L.E.N.Y.C.N}|"
     "PEPTIDE2{F.V.N.Q.H.L.C.G.S.H.L.V.E.A.L.Y.L.V.C.G.E.R.G.F.F.Y.T.P.K.T}$"
     "PEPTIDE1,PEPTIDE1,6:R3-11:R3|PEPTIDE1,PEPTIDE2,7:R3-7:R3|PEPTIDE1,PEPTIDE2,20:R3-19:R3$$$"),
    ("cyclic", "(cyclo1)-GAVLIFPW-(cyclo1)",
     "PEPTIDE1{G.A.V.L.I.F.P.W}$PEPTIDE1,PEPTIDE1,8:R2-1:R1$$$"),
    ("cyclic_bridged", "(cyclo1)-C(1)RGDC(1)K-(cyclo1)",
     "PEPTIDE1{C.R.G.D.C.K}$PEPTIDE1,PEPTIDE1,6:R2-1:R1|PEPTIDE1,PEPTIDE1,1:R3-5:R3$$$"),
    ("cyclic_and_linear", "(cyclo1)-C(1)GGG-(cyclo1).H-KC(1)E-OH",
     "PEPTIDE1{C.G.G.G}|PEPTIDE2{K.C.E}$PEPTIDE1,PEPTIDE1,4:R2-1:R1|"
     "PEPTIDE1,PEPTIDE2,1:R3-2:R3$$$"),
]


def main():
    lines = [
        "# HELM texts read by RDKit " + rdkit.__version__ +
        " (Chem.MolFromHELM): formula CalcMolFormula, monoisotopic mass ExactMolWt;"
        " made by tools/make_helm_fixtures.py",
        "name\thvk\thelm\tformula\tmonoisotopic_mass",
    ]
    for name, hvk, helm in CASES:
        molecule = Chem.MolFromHELM(helm)
        if molecule is None:
            raise SystemExit(f"RDKit refuses the HELM text of {name}: {helm}")
        formula = rdMolDescriptors.CalcMolFormula(molecule)
        mass = Descriptors.ExactMolWt(molecule)
        lines.append(f"{name}\t{hvk}\t{helm}\t{formula}\t{mass:.6f}")
    TARGET.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
