#!/usr/bin/python3
"""Writes clients/rendering/testdata/core/*.txt: the core library's own render-info texts of a
few proteins, which the renderer tests draw and compare with reference pictures. Each file
holds one text, without a line break: <name>.sequence.txt (function code 1014, 20 residues
per line), <name>.molecule.txt (1015, residues as pseudo-atoms) and, for the short peptides,
<name>.atoms.txt (1015, every atom). Also clients/rendering/testdata/scaled/peptide30.atoms.txt,
the all-atom text of a 30-residue peptide that the tests draw scaled down.

Run once after building the library and the default database:
  /usr/bin/python3 tools/make_render_info_fixtures.py [build/release]
"""

import pathlib
import re
import sys

from core_library import CoreLibrary

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = ROOT / (sys.argv[1] if len(sys.argv) > 1 else "build/release")
OUT = ROOT / "clients/rendering/testdata/core"
SCALED = ROOT / "clients/rendering/testdata/scaled"
# Every residue kind but the rare ones, a D form every seventh residue, two bridged cysteines.
PEPTIDE30 = "H-ACDEFGHIK{d}LMNPQRSTVWYAC(1)DEFGH{d}IKC(1)-OH name=peptide30"


def uniprot_entry(name):
    text = (ROOT / "core/formats/testdata/uniprot/SWISS100.dat").read_text()
    match = re.search(r"^ID   " + name + r" .*?^//\n", text, re.M | re.S)
    return match.group(0)


# name, protein text, whether to write the all-atom picture too
PROTEINS = [
    # Two disulfide bridges' worth of chemistry in one ring, amidated C-terminus.
    ("oxytocin", "H-C(1)YIQNC(1)PLG-[NH2] name=Oxytocin", True),
    # Two chains, one bridge inside chain A and two between the chains.
    ("insulin",
     "H-GIVEQC(1)C(2)TSIC(1)SLYQLENYC(3)N-OH.H-FVNQHLC(2)GSHLVEALYLVC(3)GERGFFYTPKT-OH"
     " name=Insulin", False),
    # Head-to-tail cyclic pentapeptide with one D residue.
    ("cyclo_rgdfv", "(cyclo)-RGD{d}FV-(cyclo) name=cyclo(RGDfV)", True),
    # Two D residues; acetylated N-terminus and a phosphoserine.
    ("dadle", "[Ac]-Y{d}AGF{d}L[Ser(PO3H2)]-OH name=DADLE-pS", True),
    # A 298-residue protein from a UniProt entry: a propeptide outside the chain, a phosphoserine.
    ("mpg_human", uniprot_entry("3MG_HUMAN"), False),
]


def main():
    core = CoreLibrary(BUILD)

    def unary(protein, code, options):
        try:
            return core.unary(protein, code, options)
        except RuntimeError as error:
            sys.exit(f"{code}: {error}")

    OUT.mkdir(parents=True, exist_ok=True)
    for name, protein, atoms in PROTEINS:
        texts = {
            "sequence": unary(protein, 1014, "20"),
            "molecule": unary(protein, 1015, "residues-per-line=10 label-name=on"),
        }
        if atoms:
            texts["atoms"] = unary(protein, 1015, "expansion-mode=all label-name=on")
        for kind, text in texts.items():
            (OUT / f"{name}.{kind}.txt").write_bytes(text)
    SCALED.mkdir(parents=True, exist_ok=True)
    (SCALED / "peptide30.atoms.txt").write_bytes(
        unary(PEPTIDE30, 1015, "expansion-mode=all residues-per-line=10"))
    print(f"wrote {OUT}")


main()
