#!/usr/bin/python3
"""Writes the outside references of the all-atom builder tests (molecule_builder_reference_test).

Run once with Debian's python3-rdkit:  /usr/bin/python3 tools/make_builder_references.py
The output core/structure/testdata/rdkit_peptides.tsv is committed; the build and the tests
never need RDKit.

Every peptide is written in the compact protein text of testlib/protein_text.h and in HVK
(written by hand); the tests read both into a Protein and build it. Here RDKit builds the same peptide on its own: each chain
from its one-letter sequence with RDKit's residue templates (Chem.MolFromSequence, all L), then
edited by PDB atom names: D residues get every stereocentre of the residue inverted, Sec gets
selenium in place of the cysteine sulfur, terminal groups replace the N-terminal hydrogen or
the C-terminal hydroxyl, and crosslinks remove the water they release and add the bond. The
references are RDKit's formula (CalcMolFormula), its monoisotopic mass (ExactMolWt) and the
InChIKey of its molecule: RDKit draws it (CoordGen 2D coordinates and wedges) as a molfile, and the
InChI library's own molfile parser gives the InChI (chiral flag on), then the key. Debian's
RDKit has no InChI of its own. Nothing here reads the residue drawings or modification
structures of this repository.
"""
import pathlib
import re

from rdkit import Chem
from rdkit.Chem import Descriptors, rdDepictor, rdMolDescriptors

from make_crosscheck_fixtures import InChILibrary, check_drawing

OUT = pathlib.Path(__file__).resolve().parent.parent / "core" / "structure" / "testdata"

# Name, compact protein text, the same peptide in HVK, where a published figure agrees.
PEPTIDES = [
    ("twenty_standard", "A:ACDEFGHIKLMNPQRSTVWY", "H-ACDEFGHIKLMNPQRSTVWY-OH", ""),
    ("d_residues", "A:AdFGdIdTKdC", "H-A{d}FG{d}I{d}TK{d}C-OH", ""),
    ("acetyl_amide", "A:{Acetyl}YGGFL{Amide}", "[Acetyl]-YGGFL-[Amide]", ""),
    ("acetyl_lysine", "A:G[AcK]AS", "H-G[AcK]AS-OH", ""),
    ("oxytocin", "A:CYIQNCPLG{Amide} | SS A1-A6", "H-C(1)YIQNC(1)PLG-[Amide]",
     "oxytocin: published formula C43H66N12O12S2 and InChIKey XNOPRXBHLZRZKH-DSZYJQQASA-N"),
    ("insulin", "A:GIVEQCCTSICSLYQLENYCN B:FVNQHLCGSHLVEALYLVCGERGFFYTPKT"
     " | SS A6-A11 | SS A7-B7 | SS A20-B19",
     "H-GIVEQC(1)C(2)TSIC(1)SLYQLENYC(3)N-OH.H-FVNQHLC(2)GSHLVEALYLVC(3)GERGFFYTPKT-OH",
     "human insulin: published formula C257H383N65O77S6 and InChIKey "
     "PBGKTOXHQIOBKM-FHFVDXKLSA-N"),
    ("head_to_tail", "A:RGDdFV | cyclo A", "(cyclo)-RGD{d}FV-(cyclo)", "cyclo(RGDfV)"),
    ("lactam_lys_asp", "A:AKAAADA | XL A2-A6", "H-AK(lactam1)AAAD(lactam1)A-OH", ""),
    ("lactam_between_chains", "A:AKA B:GEG | XL A2-B2", "H-AK(lactam1)A-OH.H-GE(lactam1)G-OH",
     ""),
    ("lactam_n_terminal", "A:GAADA | XL A1N-A4", "(lactam1)-GAAD(lactam1)A-OH", ""),
    ("thioether_cys_c_terminal", "A:CAAAG | TE A1-A5C", "H-C(thio1)AAAG-(thio1)", ""),
    ("thioether_cys_ser", "A:CGGSG | TE A1-A4", "H-C(thio1)GGS(thio1)G-OH", ""),
    ("diselenide", "A:GUAAUG | SS A2-A5", "H-GU(1)AAU(1)G-OH", ""),
    ("cyclic_with_bridge", "A:CAdKCG | SS A1-A4 | cyclo A", "(cyclo)-C(1)A{d}KC(1)G-(cyclo)", ""),
]

CHAIN = re.compile(r"^([A-Z]):(?:\{(\w+)\})?((?:d?(?:[A-Z]|\[\w+\]))+)(?:\{(\w+)\})?$")
RESIDUE = re.compile(r"d?(?:[A-Z]|\[\w+\])")
END = re.compile(r"^([A-Z])(\d+)([NC]?)$")


class Peptide:
    def __init__(self):
        self.mol = Chem.RWMol()
        self.atoms = {}  # (chain, residue number from 1, PDB atom name) -> atom index
        self.lengths = {}
        self.removed = set()

    def add_chain(self, locant, letters):
        chain = Chem.MolFromSequence(letters)
        base = self.mol.GetNumAtoms()
        self.mol.InsertMol(chain)
        for atom in chain.GetAtoms():
            info = atom.GetPDBResidueInfo()
            key = (locant, info.GetResidueNumber(), info.GetName().strip())
            self.atoms[key] = base + atom.GetIdx()
        self.lengths[locant] = len(letters)

    def atom(self, locant, number, name):
        return self.mol.GetAtomWithIdx(self.atoms[(locant, number, name)])

    def residue_atoms(self, locant, number):
        return [i for (c, n, _), i in self.atoms.items() if c == locant and n == number]

    def bond(self, a, b, order=Chem.BondType.SINGLE):
        self.mol.AddBond(a.GetIdx(), b.GetIdx(), order)

    def remove_later(self, atom):
        self.removed.add(atom.GetIdx())

    def finish(self):
        for index in sorted(self.removed, reverse=True):
            self.mol.RemoveAtom(index)
        mol = self.mol.GetMol()
        Chem.SanitizeMol(mol)
        Chem.AssignStereochemistry(mol, cleanIt=True, force=True)
        return mol


def hydroxyl_of(peptide, carbon):
    for neighbour in carbon.GetNeighbors():
        bond = peptide.mol.GetBondBetweenAtoms(carbon.GetIdx(), neighbour.GetIdx())
        if neighbour.GetSymbol() == "O" and bond.GetBondType() == Chem.BondType.SINGLE \
                and neighbour.GetDegree() == 1:
            return neighbour
    raise ValueError("no hydroxyl")


def side_chain_site(peptide, locant, number, residue):
    """The reacting side-chain atom and the oxygen it loses, by residue type."""
    if residue == "K":
        return peptide.atom(locant, number, "NZ"), None
    if residue == "D":
        carbon = peptide.atom(locant, number, "CG")
        return carbon, hydroxyl_of(peptide, carbon)
    if residue == "E":
        carbon = peptide.atom(locant, number, "CD")
        return carbon, hydroxyl_of(peptide, carbon)
    if residue == "S":
        oxygen = peptide.atom(locant, number, "OG")
        return oxygen, None
    if residue in "CU":
        return peptide.atom(locant, number, "SG"), None
    raise ValueError("no side-chain site on " + residue)


def build(text):
    parts = [part.strip() for part in text.split("|")]
    peptide = Peptide()
    sequences = {}
    terminals = []
    for chain_text in parts[0].split():
        match = CHAIN.match(chain_text)
        locant, n_group, body, c_group = match.groups()
        residues = RESIDUE.findall(body)
        letters = ""
        for residue in residues:
            core = residue.lstrip("d")
            letters += {"[AcK]": "K"}.get(core, core).replace("U", "C")
        peptide.add_chain(locant, letters)
        sequences[locant] = residues
        terminals.append((locant, n_group, c_group))

    for locant, residues in sequences.items():
        for number, residue in enumerate(residues, start=1):
            core = residue.lstrip("d")
            if core == "U":
                peptide.atom(locant, number, "SG").SetAtomicNum(34)
            if core == "[AcK]":
                nitrogen = peptide.atom(locant, number, "NZ")
                carbonyl = peptide.mol.AddAtom(Chem.Atom(6))
                oxygen = peptide.mol.AddAtom(Chem.Atom(8))
                methyl = peptide.mol.AddAtom(Chem.Atom(6))
                peptide.mol.AddBond(nitrogen.GetIdx(), carbonyl, Chem.BondType.SINGLE)
                peptide.mol.AddBond(carbonyl, oxygen, Chem.BondType.DOUBLE)
                peptide.mol.AddBond(carbonyl, methyl, Chem.BondType.SINGLE)
            if residue.startswith("d"):
                for index in peptide.residue_atoms(locant, number):
                    atom = peptide.mol.GetAtomWithIdx(index)
                    if atom.GetChiralTag() != Chem.ChiralType.CHI_UNSPECIFIED:
                        atom.InvertChirality()

    for locant, n_group, c_group in terminals:
        last = peptide.lengths[locant]
        if n_group == "Acetyl":
            nitrogen = peptide.atom(locant, 1, "N")
            carbonyl = peptide.mol.AddAtom(Chem.Atom(6))
            oxygen = peptide.mol.AddAtom(Chem.Atom(8))
            methyl = peptide.mol.AddAtom(Chem.Atom(6))
            peptide.mol.AddBond(nitrogen.GetIdx(), carbonyl, Chem.BondType.SINGLE)
            peptide.mol.AddBond(carbonyl, oxygen, Chem.BondType.DOUBLE)
            peptide.mol.AddBond(carbonyl, methyl, Chem.BondType.SINGLE)
        elif n_group is not None:
            raise ValueError(n_group)
        if c_group == "Amide":
            peptide.atom(locant, last, "OXT").SetAtomicNum(7)
        elif c_group is not None:
            raise ValueError(c_group)

    for link in parts[1:]:
        kind, rest = link.split(" ", 1)
        if kind == "cyclo":
            locant = rest
            last = peptide.lengths[locant]
            peptide.remove_later(peptide.atom(locant, last, "OXT"))
            peptide.bond(peptide.atom(locant, 1, "N"), peptide.atom(locant, last, "C"))
            continue
        ends = []
        for end in rest.split("-"):
            locant, number, terminal = END.match(end).groups()
            ends.append((locant, int(number), terminal))
        if kind == "SS":
            (la, na, _), (lb, nb, _) = ends
            peptide.bond(peptide.atom(la, na, "SG"), peptide.atom(lb, nb, "SG"))
            continue
        sites = []
        for locant, number, terminal in ends:
            if terminal == "N":
                sites.append((peptide.atom(locant, number, "N"), None))
            elif terminal == "C":
                carbon = peptide.atom(locant, number, "C")
                sites.append((carbon, peptide.atom(locant, number, "OXT")))
            else:
                residue = sequences[locant][number - 1].lstrip("d")
                sites.append(side_chain_site(peptide, locant, number, residue))
        (a, a_loss), (b, b_loss) = sites
        if kind == "XL":
            for loss in (a_loss, b_loss):
                if loss is not None:
                    peptide.remove_later(loss)
            peptide.bond(a, b)
        elif kind == "TE":
            # The sulfur keeps its place; the hydroxyl or the C-terminal OH leaves.
            sulfur, (other, loss) = ((a, (b, b_loss)) if a.GetSymbol() == "S"
                                     else (b, (a, a_loss)))
            if other.GetSymbol() == "O":
                carbon = other.GetNeighbors()[0]
                peptide.remove_later(other)
                peptide.bond(sulfur, carbon)
            else:
                peptide.remove_later(loss)
                peptide.bond(sulfur, other)
        else:
            raise ValueError(kind)
    return peptide.finish()


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    lines = [
        "# Outside references for the all-atom builder, made by tools/make_builder_references.py",
        "# with RDKit " + Chem.rdBase.rdkitVersion + ": each peptide built by RDKit from its "
        "one-letter sequences (Chem.MolFromSequence) and edited by PDB atom names; formula "
        "CalcMolFormula, monoisotopic mass ExactMolWt, key by the InChI library from RDKit's "
        "molfile.",
        "name\tprotein\thvk\tformula\tmonoisotopic_mass\tinchikey\tsmiles\tnote",
    ]
    inchi_library = InChILibrary()
    # RDKit's own depiction crowds large rings (insulin) so that the InChI library finds
    # some wedged centres undefined; CoordGen draws them cleanly.
    rdDepictor.SetPreferCoordGen(True)
    for name, text, hvk, note in PEPTIDES:
        mol = build(text)
        rdDepictor.Compute2DCoords(mol)
        mol.SetIntProp("_MolFileChiralFlag", 1)
        molfile = Chem.MolToMolBlock(mol)
        check_drawing(name, mol, molfile)
        inchi, _ = inchi_library.inchi(molfile, True)
        stereo = [layer for layer in inchi.split("/") if layer.startswith("t")]
        if stereo and "?" in stereo[0]:
            raise RuntimeError(f"{name}: the drawing leaves stereocentres undefined")
        lines.append("\t".join([
            name, text, hvk, rdMolDescriptors.CalcMolFormula(mol),
            "%.6f" % Descriptors.ExactMolWt(mol), inchi_library.key(inchi),
            Chem.MolToSmiles(mol), note,
        ]))
    (OUT / "rdkit_peptides.tsv").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
