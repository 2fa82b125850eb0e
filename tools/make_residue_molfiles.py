#!/usr/bin/python3
"""Writes the 23 embedded residue structures to core/protein/residues/<Xxx>.mol.

One-off generator: the .mol files are the committed data, this script only records how
their coordinates were made. Every structure is the L residue as it sits in a chain:
attachment point 1 on the backbone nitrogen, 2 on the carbonyl carbon, the backbone drawn
identically everywhere (nitrogen at the origin), the side chain above it with bonds of 0.825.

Run:  /usr/bin/python3 tools/make_residue_molfiles.py
Then: /usr/bin/python3 tools/check_residue_keys.py
"""

import math
import pathlib

BOND = 0.825
OUT_DIR = pathlib.Path(__file__).resolve().parent.parent / "core" / "protein" / "residues"

# Backbone relative to the attachment-point-1 nitrogen; fixed for every residue.
N = (0.0, 0.0)
CA = (0.7145, 0.4125)
C = (1.4290, 0.0)
O = (1.4209, -0.8208)
CB = (0.7084, 1.2417)  # first side-chain atom, straight above the alpha carbon

UP, DOWN = 1, 6  # molfile stereo flags


def step(p, degrees, length=BOND):
    a = math.radians(degrees)
    return (p[0] + length * math.cos(a), p[1] + length * math.sin(a))


def ring(first, outward_degrees, size):
    """Vertices of a regular ring, counter-clockwise from `first`.

    `outward_degrees` is the direction of the exocyclic bond at `first` seen from the ring,
    so the ring centre lies opposite to it.
    """
    radius = BOND / (2 * math.sin(math.pi / size))
    centre = step(first, outward_degrees + 180, radius)
    start = outward_degrees
    return [step(centre, start + k * 360 / size, radius) for k in range(size)]


def fused_hexagon(a, b):
    """The four further vertices of a hexagon built on edge a->b, on its left side.

    Returned in ring order starting next to b: b-v1-v2-v3-v4-a.
    """
    direction = math.degrees(math.atan2(b[1] - a[1], b[0] - a[0]))
    vertices = []
    p, d = b, direction
    for _ in range(4):
        d += 60
        p = step(p, d)
        vertices.append(p)
    return vertices


def proline_ring():
    """CG and CD closing the ring N-CA-CB-CG-CD with equal angles at N and CB."""
    to_ca_from_n = math.degrees(math.atan2(CA[1] - N[1], CA[0] - N[0]))
    to_ca_from_cb = math.degrees(math.atan2(CA[1] - CB[1], CA[0] - CB[0]))

    def gap(alpha):
        cd = step(N, to_ca_from_n + alpha)
        cg = step(CB, to_ca_from_cb - alpha)
        return math.dist(cd, cg) - BOND, cd, cg

    lo, hi = 90.0, 130.0
    for _ in range(100):
        mid = (lo + hi) / 2
        if gap(mid)[0] > 0:
            hi = mid
        else:
            lo = mid
    _, cd, cg = gap((lo + hi) / 2)
    return cg, cd


def backbone(atoms, bonds, cb=True):
    atoms.update({"N": ("N", N), "CA": ("C", CA), "C": ("C", C), "O": ("O", O)})
    bonds.extend([("N", "CA", 1, 0), ("CA", "C", 1, 0), ("C", "O", 2, 0)])
    if cb:
        atoms["CB"] = ("C", CB)
        bonds.append(("CA", "CB", 1, UP))


def chain(atoms, bonds, names, elements, start="CB", directions=None):
    """An unbranched zig-zag chain growing up from `start`."""
    directions = directions or [30 if k % 2 == 0 else 90 for k in range(len(names))]
    previous = start
    for name, element, d in zip(names, elements, directions):
        atoms[name] = (element, step(atoms[previous][1], d))
        bonds.append((previous, name, 1, 0))
        previous = name


def residue(order, build):
    atoms, bonds = {}, []
    build(atoms, bonds)
    return order, atoms, bonds


# --- side chains ---------------------------------------------------------------------------


def ala(a, b):
    backbone(a, b)


def gly(a, b):
    backbone(a, b, cb=False)


def xaa(a, b):
    backbone(a, b, cb=False)
    a["CA"] = ("X", CA)


def single_atom(element):
    def build(a, b):
        backbone(a, b)
        chain(a, b, ["G"], [element])

    return build


def arg(a, b):
    backbone(a, b)
    chain(a, b, ["CG", "CD", "NE", "CZ"], "CCNC")
    a["NH1"] = ("N", step(a["CZ"][1], 150))
    a["NH2"] = ("N", step(a["CZ"][1], 30))
    b += [("CZ", "NH1", 2, 0), ("CZ", "NH2", 1, 0)]


def amide_or_acid(chain_names, chain_elements, double_o, other, other_element):
    """Side chains ending in C(=O)X: Asn, Asp, Gln, Glu."""

    def build(a, b):
        backbone(a, b)
        chain(a, b, chain_names, chain_elements)
        last = a[chain_names[-1]][1]
        up = len(chain_names) % 2 == 1  # direction the zig-zag would take next
        a[double_o] = ("O", step(last, 90 if up else 30))
        a[other] = (other_element, step(last, -30 if up else 150))
        b.extend([(chain_names[-1], double_o, 2, 0), (chain_names[-1], other, 1, 0)])

    return build


def his(a, b):
    backbone(a, b)
    cg, cd2, ne2, ce1, nd1 = ring(step(CB, 30), 210, 5)
    a.update({"CG": ("C", cg), "CD2": ("C", cd2), "NE2": ("N", ne2), "CE1": ("C", ce1),
              "ND1": ("N", nd1)})
    b += [("CB", "CG", 1, 0), ("CG", "CD2", 2, 0), ("CD2", "NE2", 1, 0), ("NE2", "CE1", 1, 0),
          ("CE1", "ND1", 2, 0), ("ND1", "CG", 1, 0)]


def ile(a, b):
    # (2S,3S): with the hashed methyl on the right the ethyl goes left
    backbone(a, b)
    a["CG1"] = ("C", step(CB, 150))
    a["CD1"] = ("C", step(a["CG1"][1], 90))
    a["CG2"] = ("C", step(CB, 30))
    b += [("CB", "CG1", 1, 0), ("CG1", "CD1", 1, 0), ("CB", "CG2", 1, DOWN)]


def leu(a, b):
    backbone(a, b)
    chain(a, b, ["CG", "CD1"], "CC")
    a["CD2"] = ("C", step(a["CG"][1], -30))
    b.append(("CG", "CD2", 1, 0))


def lys(a, b):
    backbone(a, b)
    chain(a, b, ["CG", "CD", "CE", "NZ"], "CCCN")


def met(a, b):
    backbone(a, b)
    chain(a, b, ["CG", "SD", "CE"], "CSC")


def aromatic(with_oh):
    def build(a, b):
        backbone(a, b)
        cg, cd2, ce2, cz, ce1, cd1 = ring(step(CB, 30), 210, 6)
        a.update({"CG": ("C", cg), "CD1": ("C", cd1), "CD2": ("C", cd2), "CE1": ("C", ce1),
                  "CE2": ("C", ce2), "CZ": ("C", cz)})
        b += [("CB", "CG", 1, 0), ("CG", "CD1", 2, 0), ("CG", "CD2", 1, 0), ("CD1", "CE1", 1, 0),
              ("CD2", "CE2", 2, 0), ("CE1", "CZ", 2, 0), ("CE2", "CZ", 1, 0)]
        if with_oh:
            a["OH"] = ("O", step(cz, 30))
            b.append(("CZ", "OH", 1, 0))

    return build


def pro(a, b):
    backbone(a, b)
    cg, cd = proline_ring()
    a.update({"CG": ("C", cg), "CD": ("C", cd)})
    b += [("CB", "CG", 1, 0), ("CG", "CD", 1, 0), ("CD", "N", 1, 0)]


def thr(a, b):
    backbone(a, b)
    # (2S,3R): with the hashed methyl on the right the hydroxyl goes left
    a["CG2"] = ("C", step(CB, 30))
    a["OG1"] = ("O", step(CB, 150))
    b += [("CB", "CG2", 1, DOWN), ("CB", "OG1", 1, 0)]


def trp(a, b):
    backbone(a, b)
    cg, cd1, ne1, ce2, cd2 = ring(step(CB, 30), 210, 5)
    cz2, ch2, cz3, ce3 = fused_hexagon(cd2, ce2)
    a.update({"NE1": ("N", ne1), "CD1": ("C", cd1), "CE2": ("C", ce2), "CG": ("C", cg),
              "CD2": ("C", cd2), "CE3": ("C", ce3), "CZ3": ("C", cz3), "CH2": ("C", ch2),
              "CZ2": ("C", cz2)})
    b += [("CB", "CG", 1, 0), ("CG", "CD1", 2, 0), ("CD1", "NE1", 1, 0), ("NE1", "CE2", 1, 0),
          ("CE2", "CD2", 1, 0), ("CD2", "CG", 1, 0), ("CD2", "CE3", 2, 0), ("CE3", "CZ3", 1, 0),
          ("CZ3", "CH2", 2, 0), ("CH2", "CZ2", 1, 0), ("CZ2", "CE2", 2, 0)]


def val(a, b):
    backbone(a, b)
    a["CG1"] = ("C", step(CB, 30))
    a["CG2"] = ("C", step(CB, 150))
    b += [("CB", "CG1", 1, 0), ("CB", "CG2", 1, 0)]


def pyl(a, b):
    """Lysine acylated at N6 by (2R,3R)-3-methyl-3,4-dihydro-2H-pyrrole-2-carbonyl."""
    backbone(a, b)
    chain(a, b, ["CG", "CD", "CE", "NZ", "C7"], "CCCNC")
    c7 = a["C7"][1]
    a["O7"] = ("O", step(c7, 90))
    b.append(("C7", "O7", 2, 0))
    # ring atoms: R2 carries the carbonyl, R3 the methyl; R2-N1=R5-R4-R3-R2
    r2, r3, r4, r5, n1 = ring(step(c7, -30), 150, 5)
    a.update({"R2": ("C", r2), "R3": ("C", r3), "R4": ("C", r4), "R5": ("C", r5),
              "RN1": ("N", n1)})
    a["ME"] = ("C", step(r3, 222))
    # the stereo bonds start at their stereocentres
    b += [("R2", "C7", 1, DOWN), ("R2", "RN1", 1, 0), ("RN1", "R5", 2, 0), ("R5", "R4", 1, 0),
          ("R4", "R3", 1, 0), ("R3", "R2", 1, 0), ("R3", "ME", 1, UP)]


# Atom order of each file (elements must follow the residue table of the library).
RESIDUES = {
    "Ala": (["N", "CA", "C", "O", "CB"], ala),
    "Arg": (["N", "CA", "C", "O", "CB", "CG", "CD", "NE", "CZ", "NH1", "NH2"], arg),
    "Asn": (["N", "CA", "C", "O", "CB", "CG", "ND2", "OD1"],
            amide_or_acid(["CG"], "C", "OD1", "ND2", "N")),
    "Asp": (["N", "CA", "C", "O", "CB", "CG", "OD1", "OD2"],
            amide_or_acid(["CG"], "C", "OD1", "OD2", "O")),
    "Cys": (["N", "CA", "C", "O", "CB", "G"], single_atom("S")),
    "Glu": (["N", "CA", "C", "O", "CB", "CG", "CD", "OE1", "OE2"],
            amide_or_acid(["CG", "CD"], "CC", "OE1", "OE2", "O")),
    "Gln": (["N", "CA", "C", "O", "CB", "CG", "CD", "NE2", "OE1"],
            amide_or_acid(["CG", "CD"], "CC", "OE1", "NE2", "N")),
    "Gly": (["N", "CA", "C", "O"], gly),
    "His": (["ND1", "CE1", "NE2", "CD2", "CG", "N", "CA", "C", "O", "CB"], his),
    "Ile": (["N", "CA", "C", "O", "CB", "CG1", "CD1", "CG2"], ile),
    "Leu": (["N", "CA", "C", "O", "CB", "CG", "CD1", "CD2"], leu),
    "Lys": (["N", "CA", "C", "O", "CB", "CG", "CD", "CE", "NZ"], lys),
    "Met": (["N", "CA", "C", "O", "CB", "CG", "SD", "CE"], met),
    "Phe": (["N", "CA", "C", "O", "CB", "CG", "CD1", "CD2", "CE1", "CE2", "CZ"], aromatic(False)),
    "Pro": (["N", "CA", "C", "O", "CB", "CG", "CD"], pro),
    "Ser": (["N", "CA", "C", "O", "CB", "G"], single_atom("O")),
    "Thr": (["N", "CA", "C", "O", "CB", "CG2", "OG1"], thr),
    "Trp": (["NE1", "CD1", "CE2", "N", "CA", "C", "O", "CB", "CG", "CD2", "CE3", "CZ3", "CH2",
             "CZ2"], trp),
    "Tyr": (["N", "CA", "C", "O", "CB", "CG", "CD1", "CD2", "CE1", "CE2", "CZ", "OH"],
            aromatic(True)),
    "Val": (["N", "CA", "C", "O", "CB", "CG1", "CG2"], val),
    "Sec": (["N", "CA", "C", "O", "CB", "G"], single_atom("Se")),
    "Pyl": (["R3", "R4", "RN1", "R5", "R2", "ME", "C7", "N", "CA", "C", "O", "CB", "CG", "CD",
             "CE", "NZ", "O7"], pyl),
    "Xaa": (["N", "CA", "C", "O"], xaa),
}


def molfile(order, atoms, bonds):
    assert sorted(order) == sorted(atoms), (order, sorted(atoms))
    number = {name: k + 1 for k, name in enumerate(order)}
    lines = ["", "", "", f"{len(order):3d}{len(bonds):3d}  0  0  1  0  0  0  0  0999 V2000"]
    for name in order:
        element, (x, y) = atoms[name]
        x, y = round(x, 4) + 0.0, round(y, 4) + 0.0  # no "-0.0000"
        lines.append(f"{x:10.4f}{y:10.4f}{0:10.4f} {element:<3} 0  0  0  0  0  0  0  0  0  0  0  0")
    for first, second, order_, stereo in bonds:
        lines.append(f"{number[first]:3d}{number[second]:3d}{order_:3d}{stereo:3d}  0  0  0")
    lines.append(f"M  APO  2 {number['N']:3d}   1 {number['C']:3d}   2")
    lines.append("M  END")
    return "\n".join(lines) + "\n"


def main():
    OUT_DIR.mkdir(parents=True, exist_ok=True)
    for code, (order, build) in RESIDUES.items():
        _, atoms, bonds = residue(order, build)
        (OUT_DIR / f"{code}.mol").write_text(molfile(order, atoms, bonds))


if __name__ == "__main__":
    main()
