#!/usr/bin/python3
"""Writes clients/sheetserver/testdata/crosslink_molfiles.tsv: peptides with several crosslinks in
one chain (nested and crossing disulfide bridges, lactam and thioether cycles among them, modified
residues between, folded rings, wrapped rows), each with the molfile options it is drawn with, and
RDKit's canonical SMILES of the molfile (function code 1013) that a build of the library writes.
Made with the library of the commit before such crosslinks were drawn apart (the rows of three
residues per line, the ring with a lactam and a bridge inside and the single bridge across rows
with the library of the commit before bridges between rows were led through gaps, and the
proteins of several chains with the library of the commit before bridges over the chains
between came to open them, and the column with the library of the commit before gaps in a column
came to open on their residue's own side only, the column of two bridges side by side with the
library that first opened the rows once more after the last gap), it is the
molecule as it was; the test (crosslink_molfiles_test.py) has RDKit read the molfiles the functions server
writes now and insists on the same molecule, stereo centres included. Run with Debian's
python3-rdkit after building the library and the default database:
  /usr/bin/python3 tools/make_crosslink_molfile_fixtures.py BUILD_FOLDER
"""

import pathlib
import sys

from rdkit import Chem, RDLogger

from core_library import CoreLibrary

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "clients/sheetserver/testdata/crosslink_molfiles.tsv"
MOLFILE = 1013

PROTEINS = [
    "H-EC(1)C(2)NPAC(1)GRHYSC(2)-[NH2]",
    "H-GC(1)C(2)SDPRC(2)AWRC(1)-[NH2]",
    "H-C(1)KSPGSSC(2)SPTSYNC(1)C(3)RSC(2)NPYTKRC(3)Y-[NH2]",
    "H-C(1)[Ser(PO3H2)]C(2)[Tyr(PO3H2)]C(1)[Thr(PO3H2)]C(2)-OH",
    "H-C(1)AC(2)GKC(3)PAC(1)YRC(2)QEC(4)SGC(3)LPC(4)-OH",
    "H-K(cyclo1)C(1)AAC(1)D(cyclo1)-OH",
    "H-C(thio1)C(1)AAE(thio1)GC(1)-OH",
    "H-C(1)AK(cyclo1)GC(2)WD(cyclo1)AC(1)FC(2)-OH",
    "(cyclo)-C(1)AC(2)GKC(1)PAC(2)-(cyclo)",
    "(cyclo)-GC(1)C(2)SDPRC(2)AWRC(1)GAYKLFGEC(3)PAC(4)GHC(3)QRC(4)-(cyclo)",
    "(cyclo)-GAK(cyclo1)DEFC(1)GHD(cyclo1)KLC(1)-(cyclo)",
    "H-AC(1)DEFGHIKLMNPQC(1)RSTVW-OH",
    "H-LAC(1)C(2)-OH.H-KC(2)MG-OH.H-C(1)RTF-OH",
    "H-C(1)YKC(1)C(2)YKC(2)C(3)YKC(3)C(4)YKC(4)-OH",
    "H-KC(2)A-OH.H-RC(1)IEC(2)MFKANC(1)V-OH",
]
# Proteins of the layout digests (core/api/testdata/layout_digests.tsv, their modifications
# inline) whose drawings changed as bridges between and over chains came to be drawn apart; the
# others' molfiles are longer than a spreadsheet cell takes.
DIGEST_PROTEINS = ["random_14"]
# Every atom drawn: the molfiles of the other modes hold residue pseudo-atoms, which RDKit
# does not read.
OPTIONS = ["", "residues-per-line=3", "residues-per-line=5", "residues-per-line=7"]
# Drawn as a column, one residue a line, with these options only.
COLUMN_PROTEINS = [
    "H-C(2)SITC(2)C(1)-OH.H-C(1)KED-OH",
    "H-NRC(2)LARFKDSC(1)-OH.H-WNRC(2)C(1)Q-OH",
]
COLUMN_OPTIONS = "residues-per-line=12 max-x-coordinate=40"


def smiles_of(molfile):
    molecule = Chem.MolFromMolBlock(molfile, sanitize=True, removeHs=True)
    if molecule is None:
        raise RuntimeError("RDKit could not read the molfile")
    Chem.AssignChiralTypesFromBondDirs(molecule)
    Chem.AssignStereochemistry(molecule, cleanIt=True, force=True)
    return Chem.MolToSmiles(molecule, isomericSmiles=True)


def main():
    RDLogger.DisableLog("rdApp.*")
    core = CoreLibrary(ROOT / sys.argv[1])
    rows = ["# Made by tools/make_crosslink_molfile_fixtures.py with RDKit %s: the protein, the "
            "molfile options and RDKit's canonical SMILES of the molfile." % Chem.rdBase.rdkitVersion,
            "protein\toptions\tsmiles"]
    digests = {}
    for line in (ROOT / "core/api/testdata/layout_digests.tsv").read_text().splitlines():
        fields = line.split("\t")
        if fields[0] == "protein":
            digests[fields[1]] = fields[2]
    proteins = PROTEINS + [digests[name] for name in DIGEST_PROTEINS]
    drawings = [(protein, options) for protein in proteins for options in OPTIONS]
    drawings += [(protein, COLUMN_OPTIONS) for protein in COLUMN_PROTEINS]
    for protein, options in drawings:
        molfile = core.unary(protein, MOLFILE, options or None).decode()
        rows.append("%s\t%s\t%s" % (protein, options, smiles_of(molfile)))
    OUT.write_text("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
