#!/usr/bin/python3
"""Checks the embedded residue structures in core/protein/residues/ against the residue table.

For every residue the script reads <Xxx>.mol with a strict V2000 reader (the subset the
library reads), checks the drawing conventions (element order, attachment points, stereo
bonds, backbone geometry, side chain above the backbone, bond lengths, empty header lines),
then computes structure keys the way the library does: attachment points become isotope
marker groups (16F-109I on point 1, 29Cl-94Br on point 2, placed 0.5 and 1.0 away on the
attachment line, first to the left, then alternating), "X" becomes 145Xe, 2D coordinates and
wedge codes go to the IUPAC InChI library (GetINCHI, implicit hydrogens added by the library).

Keys compared for each residue:
  L normal    - the drawing as stored
  L flipped   - y mirrored about the attachment-point-1 atom and every wedge inverted
  D negated   - the stored drawing with every wedge inverted (how D forms are built)
  D mirrored  - y mirrored about the attachment-point-1 atom, wedges kept (a true mirror image)
The L keys must equal the table's l_key and the D keys its d_key, whatever the chiral flag
and whichever option prefix the library honours. The in-chain formula (attachment points take
the place of hydrogens) must give the table's average residue mass, and the crosslink site
finders (reactive sulfur, hydroxyl, amino and acid site) must find exactly the expected atoms.

Needs libinchi (Debian package libinchi1.07); nothing else outside the standard library.
Run: /usr/bin/python3 tools/check_residue_keys.py      (exit status 1 on any mismatch)
"""

import ctypes
import ctypes.util
import math
import pathlib
import sys

RESIDUE_DIR = pathlib.Path(__file__).resolve().parent.parent / "core" / "protein" / "residues"

# code, elements in atom order, attachment atoms (1, 2), stereo bonds (first, second, +1 up /
# -1 down), average residue mass, l_key, d_key
TABLE = [
    ("Ala", "N C C O C", (1, 3), [(2, 5, 1)], 71.0788,
     "XTJDYLAFAZUDKX-LRZRXKBQSA-N", "XTJDYLAFAZUDKX-HKUZDYHLSA-N"),
    ("Arg", "N C C O C C C N C N N", (1, 3), [(2, 5, 1)], 156.1875,
     "YMISCKOPRLAEFA-WFDJVYFRSA-N", "YMISCKOPRLAEFA-ABQPSDOFSA-N"),
    ("Asn", "N C C O C C N O", (1, 3), [(2, 5, 1)], 114.1038,
     "BPQWJIPCMJSLCF-CBHFWTEQSA-N", "BPQWJIPCMJSLCF-QDFIXFPLSA-N"),
    ("Asp", "N C C O C C O O", (1, 3), [(2, 5, 1)], 115.0886,
     "KGICFCCYUUFWJW-CBHFWTEQSA-N", "KGICFCCYUUFWJW-QDFIXFPLSA-N"),
    ("Cys", "N C C O C S", (1, 3), [(2, 5, 1)], 103.1388,
     "UXTWWLLJGWBHMK-LRZRXKBQSA-N", "UXTWWLLJGWBHMK-HKUZDYHLSA-N"),
    ("Glu", "N C C O C C C O O", (1, 3), [(2, 5, 1)], 129.1155,
     "IUVLBICABWTUKX-QKRQFDLHSA-N", "IUVLBICABWTUKX-ROFZOZHXSA-N"),
    ("Gln", "N C C O C C C N O", (1, 3), [(2, 5, 1)], 128.1307,
     "SPVOZCKCKJPAAN-QKRQFDLHSA-N", "SPVOZCKCKJPAAN-ROFZOZHXSA-N"),
    ("Gly", "N C C O", (1, 3), [], 57.0519,
     "NLJZXIZBOXPRHV-XTXAJRGSSA-N", "NLJZXIZBOXPRHV-XTXAJRGSSA-N"),
    ("His", "N C N C C N C C O C", (6, 8), [(7, 10, 1)], 137.1411,
     "SHVAFTJYKWQLMO-LJEWMOEDSA-N", "SHVAFTJYKWQLMO-JDWKLASOSA-N"),
    ("Ile", "N C C O C C C C", (1, 3), [(2, 5, 1), (5, 8, -1)], 113.1594,
     "DQCPZNSBRSCTTL-PNLIBZRZSA-N", "DQCPZNSBRSCTTL-JHUGSWJASA-N"),
    ("Leu", "N C C O C C C C", (1, 3), [(2, 5, 1)], 113.1594,
     "URPOREGLCNKDBK-LJEWMOEDSA-N", "URPOREGLCNKDBK-JDWKLASOSA-N"),
    ("Lys", "N C C O C C C C N", (1, 3), [(2, 5, 1)], 128.1741,
     "CMPGYBGDPGSJAC-LJEWMOEDSA-N", "CMPGYBGDPGSJAC-JDWKLASOSA-N"),
    ("Met", "N C C O C C S C", (1, 3), [(2, 5, 1)], 131.1926,
     "RTQYFBZIBSJOMC-MJZAICJJSA-N", "RTQYFBZIBSJOMC-XIJZACECSA-N"),
    ("Phe", "N C C O C C C C C C C", (1, 3), [(2, 5, 1)], 147.1766,
     "PLPWYJGKBMIZEL-PQVAGVIISA-N", "PLPWYJGKBMIZEL-WDTOPQQESA-N"),
    ("Pro", "N C C O C C C", (1, 3), [(2, 5, 1)], 97.1167,
     "FLFWUNOESREGRD-MJZAICJJSA-N", "FLFWUNOESREGRD-XIJZACECSA-N"),
    ("Ser", "N C C O C O", (1, 3), [(2, 5, 1)], 87.0782,
     "NNCPSRXUALNZJX-LRZRXKBQSA-N", "NNCPSRXUALNZJX-HKUZDYHLSA-N"),
    ("Thr", "N C C O C C O", (1, 3), [(2, 5, 1), (5, 6, -1)], 101.1051,
     "RWMAURDWSFNOEE-DAYOXEMGSA-N", "RWMAURDWSFNOEE-BGKSHHIPSA-N"),
    ("Trp", "N C C N C C O C C C C C C C", (4, 6), [(5, 8, 1)], 186.2132,
     "SCCWVFSJKUGBGV-TXNKEBNNSA-N", "SCCWVFSJKUGBGV-OPICTDLASA-N"),
    ("Tyr", "N C C O C C C C C C C O", (1, 3), [(2, 5, 1)], 163.176,
     "MZPSKZUGAXBSRC-PQVAGVIISA-N", "MZPSKZUGAXBSRC-WDTOPQQESA-N"),
    ("Val", "N C C O C C C", (1, 3), [(2, 5, 1)], 99.1326,
     "LCUJYBRCRYTEKD-MJZAICJJSA-N", "LCUJYBRCRYTEKD-XIJZACECSA-N"),
    ("Sec", "N C C O C Se", (1, 3), [(2, 5, 1)], 150.0388,
     "NRETVZWVHXQTLM-LRZRXKBQSA-N", "NRETVZWVHXQTLM-HKUZDYHLSA-N"),
    ("Pyl", "C C N C C C C N C C O C C C C N O", (8, 10),
     [(1, 6, 1), (5, 7, -1), (9, 12, 1)], 237.3018,
     "YRCUWBVGDMARAD-KSIGCAOXSA-N", "YRCUWBVGDMARAD-HRRCKJMRSA-N"),
    ("Xaa", "N X C O", (1, 3), [], 43.025,
     "NMZGXMLQQJPHRZ-VIIZSWSLSA-N", "NMZGXMLQQJPHRZ-VIIZSWSLSA-N"),
]

# Masses of the residue pseudo-atoms in the library's periodic table (Cys is the residue
# without its SH, Sec the whole residue).
PSEUDO_ATOM_MASS = {"Ala": 71.08, "Arg": 156.19, "Asn": 114.1, "Asp": 115.09, "Cys": 70.07,
                    "Glu": 129.11, "Gln": 128.13, "Gly": 57.05, "His": 137.14, "Ile": 113.16,
                    "Leu": 113.16, "Lys": 128.17, "Met": 131.2, "Phe": 147.18, "Pro": 97.12,
                    "Ser": 87.08, "Thr": 101.1, "Trp": 186.21, "Tyr": 163.18, "Val": 99.13,
                    "Sec": 150.04, "Pyl": 237.3, "Xaa": 43.03}

# Average masses of the library's periodic table.
TABLE_WEIGHTS = {"H": 1.00794, "C": 12.0107, "N": 14.0067, "O": 15.9994, "S": 32.065,
                 "Se": 78.96, "X": 0.0}
# The residue masses of the table were made with these (older) weights; with them every
# in-chain formula reproduces its listed mass to all four decimals.
RESIDUE_MASS_WEIGHTS = {"H": 1.00794, "C": 12.011, "N": 14.0067, "O": 15.9994, "S": 32.06,
                        "Se": 78.96, "X": 0.0}

# Valence levels of uncharged atoms; None means any number of bonds ("X").
VALENCE_LEVELS = {"H": [1], "C": [4], "N": [3, 5], "O": [2], "S": [2, 4, 6], "Se": [2, 4, 6],
                  "X": None}

BACKBONE = {"CA": (0.7145, 0.4125), "C": (1.4290, 0.0), "O": (1.4209, -0.8208)}
FIRST_SIDE_CHAIN_ATOM = (0.7084, 1.2417)
BOND_LENGTH_RANGE = (0.80, 0.85)
MIN_NONBONDED_DISTANCE = 0.5


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


# --- molfile reading -----------------------------------------------------------------------


class Molecule:
    def __init__(self):
        self.header = []
        self.chiral = True
        self.atoms = []  # [element, x, y]
        self.bonds = []  # [first, second, order, stereo]  0-based atoms, stereo 0/1/-1
        self.attachment_points = []  # slot n-1 = atom index of attachment point n

    def atom_bonds(self, i):
        """Bonds of atom i in the order they were added (as the library keeps them)."""
        return [b for b in self.bonds if i in (b[0], b[1])]

    @staticmethod
    def other_atom(bond, i):
        return bond[1] if bond[0] == i else bond[0]

    def element(self, i):
        return self.atoms[i][0]

    def used_valences(self, i):
        return sum(b[2] for b in self.atom_bonds(i))

    def copy(self):
        m = Molecule()
        m.header, m.chiral = list(self.header), self.chiral
        m.atoms = [list(a) for a in self.atoms]
        m.bonds = [list(b) for b in self.bonds]
        m.attachment_points = list(self.attachment_points)
        return m


def read_molfile(text):
    lines = text.split("\n")
    expect(lines[-1] == "", "file must end with a line feed")
    m = Molecule()
    m.header = lines[:3]
    counts = lines[3]
    expect(len(counts) == 39, "counts line must be 39 characters")
    expect(counts[34:39] == "V2000", "not V2000")
    expect(counts[14] in "01", "bad chiral flag")
    m.chiral = counts[14] == "1"
    n_atoms, n_bonds = int(counts[0:3]), int(counts[3:6])
    row = 4
    for _ in range(n_atoms):
        line = lines[row]
        row += 1
        expect(len(line) >= 39, f"short atom line {line!r}")
        expect(line[35] == "0", f"mass difference on {line!r}")
        expect(line[38] == "0", f"charge on {line!r}")
        m.atoms.append([line[31:34].rstrip(), float(line[0:10]), float(line[10:20])])
    for _ in range(n_bonds):
        line = lines[row]
        row += 1
        first, second = int(line[0:3]) - 1, int(line[3:6]) - 1
        order, stereo = int(line[6:9]), int(line[9:12])
        expect(order in (1, 2, 3), f"bond order {order}")
        expect(stereo in (0, 1, 6), f"bond stereo {stereo}")
        m.bonds.append([first, second, order, {0: 0, 1: 1, 6: -1}[stereo]])
    for row in range(row, len(lines) - 1):
        line = lines[row]
        if line == "M  END":
            expect(row == len(lines) - 2, "lines after M  END")
            break
        expect(line.startswith("M  APO"), f"unexpected property line {line!r}")
        count = int(line[6:9])
        expect(1 <= count <= 2, "APO count")
        for k in range(count):
            atom = int(line[10 + 8 * k:13 + 8 * k]) - 1
            value = int(line[14 + 8 * k:17 + 8 * k])
            for number in {1: [1], 2: [2], 3: [1, 2]}[value]:
                while len(m.attachment_points) < number:
                    m.attachment_points.append(None)
                m.attachment_points[number - 1] = atom
    else:
        raise Failure("missing M  END")
    return m


# --- drawing conventions -------------------------------------------------------------------


def check_conventions(code, m, elements, apo, stereo_bonds):
    expect(m.header == ["", "", ""], "header lines must be empty")
    expect([a[0] for a in m.atoms] == elements.split(), "element order")
    expect(m.attachment_points == [apo[0] - 1, apo[1] - 1], "attachment points")
    n, c = apo[0] - 1, apo[1] - 1
    expect(m.atoms[n][0] == "N" and m.atoms[c][0] == "C", "attachment atoms must be N and C")
    wedges = sorted((b[0] + 1, b[1] + 1, b[3]) for b in m.bonds if b[3] != 0)
    expect(wedges == sorted(stereo_bonds), f"stereo bonds {wedges}")

    x0, y0 = m.atoms[n][1], m.atoms[n][2]
    rel = [(a[1] - x0, a[2] - y0) for a in m.atoms]
    neighbours = {i: set() for i in range(len(m.atoms))}
    for b in m.bonds:
        neighbours[b[0]].add(b[1])
        neighbours[b[1]].add(b[0])
    (ca,) = [i for i in neighbours[n] & neighbours[c]]
    (o,) = [b[1] if b[0] == c else b[0] for b in m.bonds if c in b[:2] and b[2] == 2]
    for name, i in (("CA", ca), ("C", c), ("O", o)):
        expect(math.dist(rel[i], BACKBONE[name]) < 5e-5, f"{name} position {rel[i]}")
    backbone = {n, ca, c, o}
    side = neighbours[ca] - backbone
    if code in ("Gly", "Xaa"):
        expect(not side, "no side chain expected")
    else:
        (first,) = side
        expect(math.dist(rel[first], FIRST_SIDE_CHAIN_ATOM) < 5e-5, "first side-chain atom")
        expect(any(b[:2] == [ca, first] and b[3] == 1 for b in m.bonds),
               "alpha carbon wedge must start at the alpha carbon")
    for i, p in enumerate(rel):
        expect(i in backbone or p[1] > 0, f"atom {i + 1} is not above the backbone")
    for b in m.bonds:
        length = math.dist(rel[b[0]], rel[b[1]])
        expect(BOND_LENGTH_RANGE[0] <= length <= BOND_LENGTH_RANGE[1],
               f"bond {b[0] + 1}-{b[1] + 1} is {length:.4f} long")
    for i in range(len(rel)):
        for j in range(i):
            if j not in neighbours[i]:
                expect(math.dist(rel[i], rel[j]) >= MIN_NONBONDED_DISTANCE,
                       f"atoms {j + 1} and {i + 1} crowd each other")


# --- formula and mass ----------------------------------------------------------------------


def free_valences(element, used):
    levels = VALENCE_LEVELS[element]
    if levels is None:
        return 0
    level = next((v for v in levels if v >= used), levels[-1])
    expect(level >= used, f"valence exceeded on {element}")
    return level - used


def formula(m):
    """In-chain formula: implicit hydrogens, each attachment point replacing one hydrogen."""
    counts = {}
    for i, (element, _, _) in enumerate(m.atoms):
        counts[element] = counts.get(element, 0) + 1
        counts["H"] = counts.get("H", 0) + free_valences(element, m.used_valences(i))
    for i in set(m.attachment_points):
        extra = m.attachment_points.count(i)
        used = m.used_valences(i)
        counts["H"] += free_valences(m.element(i), used + extra) - free_valences(m.element(i), used)
    return counts


def formula_text(counts):
    order = ["C", "H"] + sorted(e for e in counts if e not in ("C", "H"))
    return " ".join(e + (str(counts[e]) if counts[e] != 1 else "")
                    for e in order if counts.get(e))


def mass(counts, weights):
    return sum(n * weights[e] for e, n in counts.items())


def expansion_formula(code, counts):
    """The formula that replaces a residue pseudo-atom: Cys and Sec lose their chalcogen and
    one hydrogen, because the builder draws that atom itself."""
    counts = dict(counts)
    chalcogen = {"Cys": "S", "Sec": "Se"}.get(code)
    if chalcogen:
        counts[chalcogen] -= 1
        counts["H"] -= 1
    return counts


# --- reactive sites ------------------------------------------------------------------------

# Expected sites (1-based atoms) of the crosslink finders: reactive sulfur, reactive hydroxyl,
# amino site (backbone nitrogen excluded), acid site (backbone carbon excluded). A lactam to an
# amino-side residue needs a unique amino site and no acid site; an acid-side one the reverse.
REACTIVE_SITES = {"Arg": (None, None, 11, None), "Asn": (None, None, 7, None),
                  "Asp": (None, 8, None, 6), "Cys": (6, None, None, None),
                  "Glu": (None, 9, None, 7), "Gln": (None, None, 8, None),
                  "His": (None, None, 3, None), "Lys": (None, None, 9, None),
                  "Met": (7, None, None, None), "Ser": (None, 6, None, None),
                  "Thr": (None, 7, None, None), "Trp": (None, None, 1, None),
                  "Tyr": (None, 12, None, None), "Pyl": (None, None, 16, None)}


def max_free_valences(m, i):
    levels = VALENCE_LEVELS[m.element(i)]
    return 0 if levels is None else levels[-1] - m.used_valences(i)


def best_unique(m, candidates):
    """The candidate of highest free valence; a tie at the top is an error."""
    ranked = sorted(((max_free_valences(m, i), i) for i in candidates), reverse=True)
    if not ranked:
        return None
    expect(len(ranked) == 1 or ranked[0][0] != ranked[1][0], "equally reactive sites")
    return ranked[0][1]


def is_hydroxyl(m, i):
    bonds = m.atom_bonds(i)
    return (m.element(i) == "O" and len(bonds) == 1 and bonds[0][2] == 1
            and m.element(m.other_atom(bonds[0], i)) == "C")


def is_acid_carbon(m, i):
    bonds = m.atom_bonds(i)
    if m.element(i) != "C" or len(bonds) < 3:
        return False
    to_lone_oxygens = [b for b in bonds if m.element(m.other_atom(b, i)) == "O"
                       and len(m.atom_bonds(m.other_atom(b, i))) == 1]
    return len(to_lone_oxygens) == 2 and sum(b[2] for b in to_lone_oxygens) == 3


def single_or_none(found, message):
    expect(len(found) <= 1, message)
    return found[0] if found else None


def reactive_sites(m):
    """Sulfur, hydroxyl, amino and acid site as 1-based atoms (None where absent)."""
    atoms = range(len(m.atoms))
    n_apo, c_apo = m.attachment_points[0], m.attachment_points[-1]
    found = (best_unique(m, [i for i in atoms if m.element(i) == "S"]),
             single_or_none([i for i in atoms if is_hydroxyl(m, i)], "two hydroxyls"),
             best_unique(m, [i for i in atoms if m.element(i) == "N" and i != n_apo]),
             single_or_none([i for i in atoms if i != c_apo and is_acid_carbon(m, i)],
                            "two acid sites"))
    return tuple(None if i is None else i + 1 for i in found)


# --- structure keys ------------------------------------------------------------------------

MAXVAL = 20


class InchiAtom(ctypes.Structure):
    _fields_ = [("x", ctypes.c_double), ("y", ctypes.c_double), ("z", ctypes.c_double),
                ("neighbor", ctypes.c_short * MAXVAL), ("bond_type", ctypes.c_byte * MAXVAL),
                ("bond_stereo", ctypes.c_byte * MAXVAL), ("elname", ctypes.c_char * 6),
                ("num_bonds", ctypes.c_short), ("num_iso_H", ctypes.c_byte * 4),
                ("isotopic_mass", ctypes.c_short), ("radical", ctypes.c_byte),
                ("charge", ctypes.c_byte)]


class InchiInput(ctypes.Structure):
    _fields_ = [("atom", ctypes.POINTER(InchiAtom)), ("stereo0D", ctypes.c_void_p),
                ("szOptions", ctypes.c_char_p), ("num_atoms", ctypes.c_short),
                ("num_stereo0D", ctypes.c_short)]


class InchiOutput(ctypes.Structure):
    _fields_ = [("szInChI", ctypes.c_char_p), ("szAuxInfo", ctypes.c_char_p),
                ("szMessage", ctypes.c_char_p), ("szLog", ctypes.c_char_p)]


def load_inchi_library():
    name = ctypes.util.find_library("inchi") or "libinchi.so.1.07"
    lib = ctypes.CDLL(name)
    lib.GetINCHI.argtypes = [ctypes.POINTER(InchiInput), ctypes.POINTER(InchiOutput)]
    lib.FreeINCHI.argtypes = [ctypes.POINTER(InchiOutput)]
    lib.GetINCHIKeyFromINCHI.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_int,
                                         ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p]
    return lib


INCHI = load_inchi_library()

# Attachment-point markers by number: (first symbol, mass), (second symbol, mass).
APO_MARKERS = {1: (("F", 16), ("I", 109)), 2: (("Cl", 29), ("Br", 94)),
               3: (("F", 30), ("Br", 68)), 4: (("Cl", 50), ("Rn", 213))}


def inchi_records(m):
    """The library input: the molecule's atoms, then two marker atoms per attachment point.

    Returns (atoms as [symbol, x, y, isotope], neighbour lists of (index, order, stereo code)).
    """
    atoms = []
    for element, x, y in m.atoms:
        atoms.append(["Xe", x, y, 145] if element == "X" else [element, x, y, 0])
    neighbours = [[] for _ in atoms]
    for i in range(len(m.atoms)):
        for first, second, order, stereo in m.atom_bonds(i):
            at_first = first == i
            code = 0 if stereo == 0 else (1 if stereo == 1 else 6) * (1 if at_first else -1)
            neighbours[i].append((second if at_first else first, order, code))

    def single_bond(a, b):
        neighbours[a].append((b, 1, 0))
        neighbours[b].append((a, 1, 0))

    d = -0.5
    for slot, atom in enumerate(m.attachment_points):
        if atom is None:
            continue
        (first, first_mass), (second, second_mass) = APO_MARKERS[slot + 1]
        x, y = m.atoms[atom][1], m.atoms[atom][2]
        atoms.append([first, x + d, y, first_mass])
        neighbours.append([])
        atoms.append([second, x + 2 * d, y, second_mass])
        neighbours.append([])
        single_bond(atom, len(atoms) - 2)
        single_bond(len(atoms) - 2, len(atoms) - 1)
        d = -d
    return atoms, neighbours


def inchi_key(m, prefix="/"):
    atoms, neighbours = inchi_records(m)
    array = (InchiAtom * len(atoms))()
    for entry, (symbol, x, y, isotope), links in zip(array, atoms, neighbours):
        entry.x, entry.y, entry.z = x, y, 0.0
        entry.elname = symbol.encode()
        entry.isotopic_mass = isotope
        entry.num_iso_H[0] = -1
        expect(len(links) <= MAXVAL, "too many bonds for the InChI library")
        for k, (other, order, code) in enumerate(links):
            entry.neighbor[k], entry.bond_type[k], entry.bond_stereo[k] = other, order, code
        entry.num_bonds = len(links)
    flag = "ON" if m.chiral else "OFF"
    options = f"{prefix}WarnOnEmptyStructure {prefix}ChiralFlag{flag}".encode()
    inp = InchiInput(array, None, options, len(atoms), 0)
    out = InchiOutput()
    rc = INCHI.GetINCHI(ctypes.byref(inp), ctypes.byref(out))
    text = out.szInChI.decode() if rc in (0, 1) and out.szInChI else None
    INCHI.FreeINCHI(ctypes.byref(out))
    expect(text is not None, f"GetINCHI returned {rc}")
    key, extra1, extra2 = (ctypes.create_string_buffer(n) for n in (28, 65, 65))
    rc = INCHI.GetINCHIKeyFromINCHI(text.encode(), 0, 0, key, extra1, extra2)
    expect(rc == 0, f"GetINCHIKeyFromINCHI returned {rc}")
    return key.value.decode(), text


def flipped(m):
    """Upside down about the attachment-point-1 atom, wedges inverted: still the L form."""
    f = mirrored(m)
    for b in f.bonds:
        b[3] = -b[3]
    return f


def mirrored(m):
    """Upside down about the attachment-point-1 atom, wedges kept: the mirror image."""
    f = m.copy()
    y1 = m.atoms[m.attachment_points[0]][2]
    for a in f.atoms:
        a[2] = 2 * y1 - a[2]
    return f


def negated(m):
    """The same drawing with every wedge inverted: the mirror image."""
    f = m.copy()
    for b in f.bonds:
        b[3] = -b[3]
    return f


# --- report --------------------------------------------------------------------------------


def check(row):
    code, elements, apo, stereo_bonds, average_mass, l_key, d_key = row
    m = read_molfile((RESIDUE_DIR / f"{code}.mol").read_text())
    check_conventions(code, m, elements, apo, stereo_bonds)
    keys = {"L": inchi_key(m)[0], "Lf": inchi_key(flipped(m))[0],
            "Dn": inchi_key(negated(m))[0], "Dm": inchi_key(mirrored(m))[0]}
    # On this platform the library reads options only with "-"; the keys must depend neither
    # on that nor on the chiral flag.
    unflagged = m.copy()
    unflagged.chiral = not m.chiral
    others = {inchi_key(m, prefix="-")[0], inchi_key(unflagged, prefix="-")[0],
              inchi_key(unflagged)[0]}
    sites = reactive_sites(m)
    counts = formula(m)
    listed_weights_mass = mass(counts, RESIDUE_MASS_WEIGHTS)
    expansion = expansion_formula(code, counts)
    expansion_listed_weights = mass(expansion, RESIDUE_MASS_WEIGHTS)
    mismatched = {name for name, key in keys.items()
                  if key != (l_key if name.startswith("L") else d_key)}
    problems = [f"{name} key is {keys[name]}" for name in sorted(mismatched)]
    if sites != REACTIVE_SITES.get(code, (None, None, None, None)):
        problems.append(f"reactive sites (S, OH, amino, acid) are {sites}")
    if others != {keys["L"]}:
        problems.append(f"options or chiral flag change the key: {sorted(others)}")
    if round(listed_weights_mass, 4) != average_mass:
        problems.append(f"mass {listed_weights_mass:.4f} != {average_mass}")
    return {
        "code": code, "keys": keys, "sites": sites, "formula": formula_text(counts),
        "mass_listed_weights": listed_weights_mass, "average_mass": average_mass,
        "mass_table_weights": mass(counts, TABLE_WEIGHTS),
        "expansion": formula_text(expansion), "expansion_mass": expansion_listed_weights,
        "pseudo_mass": PSEUDO_ATOM_MASS[code], "mismatched": mismatched, "problems": problems,
    }


def print_keys(rows, results):
    print("Structure keys (ok = equals the listed key; L: normal, flipped; D: negated, mirrored)")
    print(f"{'res':4} {'l_key':28} {'L':3} {'Lf':3} {'d_key':28} {'Dn':3} {'Dm':3}")
    for row in rows:
        r = results[row[0]]
        if isinstance(r, Failure):
            print(f"{row[0]:4} FAILED: {r}")
            continue
        marks = {k: "NO" if k in r["mismatched"] else "ok" for k in r["keys"]}
        print(f"{r['code']:4} {row[5]:28} {marks['L']:3} {marks['Lf']:3} "
              f"{row[6]:28} {marks['Dn']:3} {marks['Dm']:3}")


def print_masses(results):
    print("In-chain formulas and average masses")
    print(f"{'res':4} {'formula':18} {'listed':>9} {'computed':>9} {'ptable':>9}   "
          f"{'expansion':14} {'mass':>8} {'pseudo':>7}")
    for r in results:
        print(f"{r['code']:4} {r['formula']:18} {r['average_mass']:9.4f} "
              f"{r['mass_listed_weights']:9.4f} {r['mass_table_weights']:9.4f}   "
              f"{r['expansion']:14} {r['expansion_mass']:8.4f} {r['pseudo_mass']:7.2f}"
              + ("" if abs(r["expansion_mass"] - r["pseudo_mass"]) < 0.01 else "  (differs)"))
    print("computed: formula mass with the weights the listed masses were made with "
          "(C 12.011, N 14.0067, S 32.06);")
    print("ptable: with the library's periodic table (C 12.0107, S 32.065); expansion: formula "
          "that replaces a residue pseudo-atom,")
    print("mass with the weights of the listed masses; pseudo: the pseudo-atom's mass in the "
          "periodic table (2 decimals).")


def print_sites(results):
    print("Crosslink sites (1-based atoms; residues not listed have none)")
    names = ("sulfur", "hydroxyl", "amino", "acid")
    for r in results:
        if any(r["sites"]):
            print(f"{r['code']:4} " + ", ".join(f"{n} {a}" for n, a in zip(names, r["sites"]) if a))


def main():
    results = {}
    for row in TABLE:
        try:
            results[row[0]] = check(row)
        except Failure as e:
            results[row[0]] = e
    good = [r for r in results.values() if not isinstance(r, Failure)]
    print_keys(TABLE, results)
    print()
    print_masses(good)
    print()
    print_sites(good)
    print()
    problems = [f"{r['code']}: {p}" for r in good for p in r["problems"]]
    failed = len(problems) + len(results) - len(good)
    if problems:
        print("\n".join(problems))
    print("all 46 keys and 23 masses match" if not failed else f"{failed} problem(s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
