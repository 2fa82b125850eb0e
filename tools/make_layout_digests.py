#!/usr/bin/python3
"""Writes core/api/testdata/layout_digests.tsv: the MD5 and byte count of the molfile (function
code 1013) and the molecule render info (1015) of proteins of every kind the layout meets (long
chains, disulfide bridges drawn across the backbone, lactam and thioether cycles, cyclic and
several chains, D forms, residue and terminal modifications, wrapped rows), with several
option texts. Each protein is stored as HVK with its modifications defined inline, so the test
needs no database. The test (layout_digests_test.cpp) asks the library for the same texts and
compares: a change of the layout code that should not change a drawing must keep every byte.

The committed file was made by the library before the clash grid was rebuilt for speed; the rows
of the rings whose residues are now mirrored clear of the bonds that join the ring's rows
(cyclo_rgdfk, random_07, random_17, random_large) were remade after that change, and those
of the proteins with bridges longer than the clash grid's long bonds whose drawings changed
when the moves of such a bridge's ends came to be tried for a few clashes a round
(random_02, random_12, random_16, random_20), and the rows of the proteins whose crosslinks
nest or cross within one chain (random_12, random_13, random_16) after such crosslinks came to
be drawn apart, at their own heights and sides, and the rows of the proteins with a crosslink
between wrapped rows drawn over a residue (crossing_bridges_40, crossing_bridges_400, insulin,
random_10, random_12, random_16, bridge_next_row, bridges_apart_rows) after such crosslinks came
to be led through gaps opened in the rows, and those of random_13, whose ring's bridge ran over
a residue circle, after the sites of a ring's crosslinks came to be turned about their circles,
and the rows of crossing_bridges_40, crossing_bridges_400, random_12 and random_16, whose
crosslink sites lay on the bonds that join one row to the next, after such sites came to be moved
off those bonds along their rows, and the rows of insulin, random_02, random_05, random_12,
random_14, random_16, random_19 and random_20, whose bridges between two chains ran over atoms of
the rows they pass, after the rows of both chains came to be opened for such bridges too, and the rows of
crossing_bridges_40, crossing_bridges_400, oxytocin, bridge_next_row, bridges_apart_rows, insulin,
random_12 and random_16, whose bracket's site the clearing of clashes had turned onto the
bracket's way, after such sites came to be turned about their circles again, and the rows of
insulin, random_02, random_12, random_14, random_16, random_19 and random_20, whose bridges
between chains ran over the chains stacked between them or over residues that an opened gap had
moved back under another bridge, after the chains between came to be opened for such bridges and
every residue that a gap moved kept moving its way, and the rows of crossing_bridges_40 and
crossing_bridges_400 at 7 residues a line, whose bridge between rows ran along the bond that
joins those rows, after the residue of such a bridge's site came to be moved along its row off
the join's way, and the rows of random_12 and random_16, where a bridge within a row ran over
the site of a bridge to another chain at its height, after such a bridge came to be raised above
it as a bracket, and the rows of insulin, random_02, random_05, random_12, random_16 and
random_19, whose bridges ran over a residue beside their own that only a move of their own
residue would have cleared, after the gap came to be opened on the bond's far side, and the rows
of insulin, random_02, random_05, random_12, random_16 and random_19 at 12 residues a line and
40 wide, drawn as a column of one residue a line, after a gap in such a column came to open on
its residue's own side only, as before that change, and the rows of random_16 at 7 residues a
line, where a gap moved residues under a side chain hanging from the row above, after gaps came
not to open there, and the rows of random_20, whose bridges from its folded ring to the chains
below ran over the ring's own rows, after a ring's rows came to be opened for such bridges, and the
rows of insulin, random_02, random_05, random_10, random_12, random_14, random_16 and random_19 at
12 residues a line and 40 wide, drawn as a column, whose crosslinks ran down one line beside the
column over the residues between, after such crosslinks came to be taken out to lanes of their own
beside it, and the rows of random_14 in all-atom mode, whose two bridges between chains ran along
each other, after such bridges came to be parted by a move of one's row, and those of random_19 in
condensed mode, whose bridge between two chains ran over the C-terminal group of the chain between,
after the rows came to be opened for such groups too, and the all-atom row of random_16 at 7
residues a line, where a gap would have moved residues under a hanging side chain, after such a gap
came to open on the bond's other side, and the row of random_10 at 12 residues a line and 40 wide,
condensed, where an atom lay on the bond that holds a crosslink site, after rows came to be opened
for such bonds, and the rows of random_12 and random_16 at 7 residues a line and of random_16
condensed at 9, whose bridges between chains ran back over their own residues from sites the
clearing of clashes had turned away or ran along each other, after such sites came to be turned
toward their bridges and such bridges parted by a row moved before the rows are opened again, and the
condensed molfiles of random_05 and random_14 at 12 residues a line and 40
wide, whose column lines the gaps opened for their bridges had moved aside onto a C=O, after such
gaps came to be closed where the lanes beside the column keep the bridges clear, and the condensed
molfile of random_16 at 12 residues a line and 40 wide, where a bond from a residue circle to its
lane passed over the C=O of the residue below, after each of a column's links came to take its
sites to the other heights where that leaves less on the bonds, and the
rows of random_05, random_12, random_16, random_18 and random_20, whose
residue circles lay within a circle's radius and a label's room of a side chain's bonds, after such
side chains came to be turned off them, and the molfile of random_16 at 7 residues a line,
whose bridge between chains a crosslink step laid over a modified side chain's ring, after such
side chains came to be turned off long bridges between chains, and the
condensed molfiles of peptide_300, random_01,
random_02 and random_large at 12 residues a line and 40 wide, whose proline-like rings drawn with
their atoms among residue circles stood into the bond down to their nitrogen or hung into the
bond to the line below, after such residues came to be turned about their nitrogen.
Run after building the library and the default
database:
  /usr/bin/python3 tools/make_layout_digests.py [build/release]
"""

import hashlib
import pathlib
import random
import sys

from core_library import CoreLibrary

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = ROOT / (sys.argv[1] if len(sys.argv) > 1 else "build/release")
OUT = ROOT / "core/api/testdata/layout_digests.tsv"

AS_HVK, MOLFILE, RENDER_INFO = 1008, 1013, 1015
KINDS = "ACDEFGHIKLMNPQRSTVWY"
RESIDUE_MODS = {
    "K": ["Lys(Ac)", "Lys(Palm)", "Lys(Biotin)", "Lys(Me3)", "Lys(Boc)"],
    "S": ["Ser(PO3H2)", "Ser(GlcNAc)", "Ser(tBu)"],
    "T": ["Thr(PO3H2)", "Thr(Bzl)"],
    "R": ["Arg(Pbf)", "Arg(Me2,asym)", "Cit"],
    "C": ["Cys(Trt)", "Cys(Acm)", "Cys(Farn)"],
    "N": ["Asn(GlcNAc)"],
    "E": ["Gla", "Glu(OtBu)"],
    "M": ["Met(O2)"],
    "W": ["Trp(Boc)"],
    "P": ["Hyp"],
}
N_TERMINALS = ["H", "[Ac]", "[Fmoc]", "[Palm]", "[Biotin]", "[Z]"]
C_TERMINALS = ["OH", "[NH2]", "[OtBu]", "[AMC]", "[NHEt]"]


def peptide(length):
    """Every residue kind in turn, a D form every seventh (the benchmarks' peptide)."""
    text = "H-"
    for i in range(length):
        text += ("{d}" if i % 7 == 3 else "") + KINDS[i % len(KINDS)]
    return text + "-OH"


def crossing_bridges(length):
    """C(n)YKC(n) over and over: every bridge runs across the backbone in an all-atom drawing."""
    return "H-" + "".join("C(%d)YKC(%d)" % (n, n) for n in range(1, length // 4 + 1)) + "-OH"


def random_chain(rng, length, bridge_ends):
    residues = []
    for _ in range(length):
        kind = rng.choice(KINDS + "CCK")
        if kind in RESIDUE_MODS and rng.random() < 0.2:
            residue = "[" + rng.choice(RESIDUE_MODS[kind]) + "]"
        else:
            residue = kind
        if kind != "G" and rng.random() < 0.15:
            residue = "{d}" + residue
        residues.append([residue, kind])
    cysteines = [i for i, (_, kind) in enumerate(residues) if kind == "C"
                 and not residues[i][0].startswith(("[", "{d}["))]
    bridge_ends.extend((residues, i) for i in cysteines)
    return residues


def random_protein(rng, chains, length):
    """Chains of random residues with modifications, D forms, terminal groups, a cyclic chain
    now and then, and disulfide bridges between any of their plain cysteines."""
    bridge_ends = []
    parts = [random_chain(rng, rng.randint(max(2, length // 2), length), bridge_ends)
             for _ in range(chains)]
    rng.shuffle(bridge_ends)
    labels = 0
    while len(bridge_ends) >= 2 and labels < 12 and rng.random() < 0.8:
        labels += 1
        for _ in range(2):
            residues, i = bridge_ends.pop()
            residues[i][0] += "(%d)" % labels
    texts = []
    for residues in parts:
        body = "".join(residue for residue, _ in residues)
        if len(residues) >= 5 and rng.random() < 0.15:
            texts.append("(cyclo)-" + body + "-(cyclo)")
        else:
            texts.append(rng.choice(N_TERMINALS) + "-" + body + "-" + rng.choice(C_TERMINALS))
    return ".".join(texts)


# name, protein, the option texts of 1013 and of 1015 to digest
ALL_OPTIONS = (["", "expansion-mode=condensed", "expansion-mode=minimal", "residues-per-line=7",
                "expansion-mode=condensed residues-per-line=12 max-x-coordinate=40"],
               ["", "expansion-mode=all", "expansion-mode=condensed residues-per-line=9",
                "expansion-mode=all label-structures=on"])
LARGE_OPTIONS = ([""], ["expansion-mode=all"])


def proteins():
    yield "peptide_30", peptide(30), ALL_OPTIONS
    yield "peptide_300", peptide(300), ALL_OPTIONS
    yield "peptide_3000", peptide(3000), LARGE_OPTIONS
    yield "crossing_bridges_40", crossing_bridges(40), ALL_OPTIONS
    yield "crossing_bridges_400", crossing_bridges(400), ALL_OPTIONS
    yield "oxytocin", "H-C(1)YIQNC(1)PLG-[NH2]", ALL_OPTIONS
    yield "bridge_next_row", "H-GAVC(1)LIKSTRC(1)NPW-OH", ALL_OPTIONS
    yield "bridges_apart_rows", "H-C(1)GAC(1)KLMNPQRC(2)STVC(2)WY-OH", ALL_OPTIONS
    yield "insulin", ("H-GIVEQC(1)C(2)TSIC(1)SLYQLENYC(3)N-OH."
                      "H-FVNQHLC(2)GSHLVEALYLVC(3)GERGFFYTPKT-OH"), ALL_OPTIONS
    yield "cyclo_rgdfk", "(cyclo)-RGD{d}FK-(cyclo)", ALL_OPTIONS
    yield "lactam", "[Ac]-AE(lactam1)AAAK(lactam1)A-[NH2]", ALL_OPTIONS
    yield "thioether", "H-C(thio1)AAAAE(thio1)W-OH", ALL_OPTIONS
    yield "modified", ("[Fmoc]-K[Lys(Palm)]S[Ser(PO3H2)]{d}[Thr(PO3H2)]R[Arg(Pbf)]"
                       "C[Cys(Trt)]N[Asn(GlcNAc)]W[Trp(Boc)]-[AMC]"), ALL_OPTIONS
    rng = random.Random(20261214)
    for n in range(24):
        chains = rng.choice([1, 1, 2, 3, 4])
        yield "random_%02d" % n, random_protein(rng, chains, rng.choice([6, 15, 40, 90])), ALL_OPTIONS
    yield "random_large", random_protein(rng, 3, 250), ALL_OPTIONS


def without_date(molfile):
    """The molfile with the date and time of its header's second line (columns 11 to 20)
    blanked, so that a digest stays the same from one minute to the next."""
    first, second, rest = molfile.split(b"\n", 2)
    return b"\n".join([first, second[:10] + b" " * 10 + second[20:], rest])


def main():
    core = CoreLibrary(BUILD)
    rows = ["# Made by tools/make_layout_digests.py. A protein row gives its name and its HVK text"
            " (modifications inline); each digest row after it the code, the option text, and the"
            " byte count and MD5 of the result (a molfile's date blanked).",
            "\t".join(["row", "name or code", "protein or options", "bytes", "md5"])]
    for name, protein, (molfile_options, render_options) in proteins():
        try:
            hvk = core.unary(protein, AS_HVK, "inline-mods=include-all").decode()
        except RuntimeError as error:
            raise SystemExit("%s: %s: %s" % (name, protein, error))
        rows.append("\t".join(["protein", name, hvk]))
        for code, option_list in ((MOLFILE, molfile_options), (RENDER_INFO, render_options)):
            for options in option_list:
                result = core.unary(hvk, code, options or None)
                if code == MOLFILE:
                    result = without_date(result)
                rows.append("\t".join(["digest", str(code), options, str(len(result)),
                                       hashlib.md5(result).hexdigest()]))
    OUT.write_text("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
