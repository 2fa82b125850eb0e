#!/usr/bin/python3
"""Writes the shipped default modification file set to data/modifications/.

One-off generator: the files in data/ are the committed data; this script records how they
were made and proves every entry against public references before it writes anything.

What it writes (the layout the database export writes and the import reads back):
  data/modifications/default_modifications.sdf           one SD record per modification
  data/modifications/default_modifications.altnames.tsv  alternative names
  data/modifications/default_modifications.uniterms.tsv  UniProt terminal names
  data/reference/unimod_check.tsv                        our numbers next to Unimod's

How every structure is drawn:
  * A residue modification starts from the built-in residue (core/protein/residues/<Xxx>.mol):
    its atoms keep their order, coordinates, bonds and wedges, attachment point 1 stays on the
    backbone nitrogen and 2 on the carbonyl carbon. The modified amino acid is given below as
    an isomeric SMILES of the free amino acid (H2N-...-COOH); the residue is matched onto it
    (stereo included, so the SMILES must have the residue's configuration), the acid OH is
    dropped, the new atoms are laid out by RDKit around the locked residue atoms and scaled
    to the residue's bond length, and new stereocentres get a wedge from the stereocentre.
  * A terminal modification is the group with one R atom ("R#", "M  RGP ... 1") standing for
    the chain atom it binds to (the amino nitrogen for N-terminal, the carbonyl carbon for
    C-terminal groups). It is laid out by RDKit and turned about the R atom as the cleaning
    of terminal structures does: N-terminal groups point left, C-terminal groups right.
  * Rings are written in Kekule form; no explicit hydrogens; empty header lines.

What it checks (any mismatch stops the script with exit status 1 before writing):
  * the molfile read back by RDKit is the intended molecule (canonical SMILES, with the attachment
    points capped as H2N- and -COOH and the R atom as H); expected CIP labels and E/Z bonds;
  * the difference formula (to the plain residue, or to the H/OH a terminal group replaces)
    and its monoisotopic mass against Unimod's delta composition and mono mass in
    /usr/share/openms/CHEMISTRY/unimod.xml (the record named in the table, which must list
    the residue or terminus as a site). Groups Unimod lacks are checked against a formula
    written here by hand and a mass summed from the element masses below;
  * UniProt feature names against the "UniProt-feature" synonyms of
    /usr/share/openms/CHEMISTRY/PSI-MOD.obo: the term must exist, have the residue as origin
    and the same difference formula. A name PSI-MOD lacks must stand in a MOD_RES or LIPID
    feature of the real entries in core/formats/testdata/uniprot/SWISS100.dat at a residue of
    the modification's kind, or be listed in UNCONFIRMED_UNIPROT. UniProt names follow the
    modification name rules with single blanks allowed between words; a name that breaks them
    goes into the comments;
  * names pass the modification name rules and are unique case-insensitively per namespace;
    structures are pairwise distinct unless their unique extra keys tell them apart.

Fixed record identifiers: the upper-case MD5 (32 hex digits) of a stable text:
  modification:    "vantrel-default-mod|" + endpoint + "|" + primary name
  alternative name "vantrel-default-alt|" + endpoint + "|" + primary name + "|" + alt name
  UniProt terminal "vantrel-default-uniterm|" + endpoint + "|" + name
where endpoint is "R" for residue modifications and "N" or "C" for terminal ones. Records
are written in identifier order, which is also the order an export of the imported
database yields (rowid order equals identifier order).

Run:  /usr/bin/python3 tools/make_default_modifications.py
Needs: python3-rdkit, openms-common (Debian).
"""

import hashlib
import math
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

from rdkit import Chem, RDLogger
from rdkit.Chem import rdCIPLabeler, rdDepictor
from rdkit.Geometry import Point2D

RDLogger.DisableLog("rdApp.*")

ROOT = pathlib.Path(__file__).resolve().parent.parent
RESIDUE_DIR = ROOT / "core" / "protein" / "residues"
OUT_DIR = ROOT / "data" / "modifications"
REFERENCE_DIR = ROOT / "data" / "reference"
BASE_NAME = "default_modifications"
UNIMOD = pathlib.Path("/usr/share/openms/CHEMISTRY/unimod.xml")
PSI_MOD = pathlib.Path("/usr/share/openms/CHEMISTRY/PSI-MOD.obo")
# Real Swiss-Prot entries of the test data: UniProt names that PSI-MOD lacks.
UNIPROT_ENTRIES = ROOT / "core" / "formats" / "testdata" / "uniprot" / "SWISS100.dat"
# UniProt names as UniProt's controlled vocabulary spells them for MOD_RES features, which
# neither PSI-MOD nor the entries above hold. Keep the list short: a name moves off it as soon
# as a reference on the build machine holds it.
UNCONFIRMED_UNIPROT = {
    "Methionine sulfoxide",
    "Cysteine sulfonic acid (-SO3H)",
    "N6-propionyllysine",
    "N6-butyryllysine",
    "N6-crotonyllysine",
    "N6-(2-hydroxyisobutyryl)lysine",
    "N6-lipoyllysine",
    "Iodotyrosine",
}

BOND = 0.825  # bond length of the residue drawings
RDKIT_BOND = 1.5  # RDKit's depiction bond length
CRLF = "\r\n"

THREE_LETTER = {
    "A": "Ala", "R": "Arg", "N": "Asn", "D": "Asp", "C": "Cys", "E": "Glu", "Q": "Gln",
    "G": "Gly", "H": "His", "I": "Ile", "L": "Leu", "K": "Lys", "M": "Met", "F": "Phe",
    "P": "Pro", "S": "Ser", "T": "Thr", "W": "Trp", "Y": "Tyr", "V": "Val", "U": "Sec",
    "O": "Pyl", "X": "Xaa",
}

# Monoisotopic masses (most abundant isotope; AME 2016 / IUPAC values), for the hand checks
# and for every mass this script writes.
MONO = {
    "H": 1.00782503223, "C": 12.0, "N": 14.00307400443, "O": 15.99491461957,
    "P": 30.97376199842, "S": 31.9720711744, "Cl": 34.968852682, "Se": 79.9165218,
    "Br": 78.9183376, "I": 126.9044719,
}
ELECTRON = 0.000548579909
PROTON = 1.007276466621


class Failure(Exception):
    pass


def fail(message):
    raise Failure(message)


# --- the table ------------------------------------------------------------------------------
#
# R(...) residue modification, N(...) / C(...) terminal modification:
#   name      primary name (at most 17 characters: "{d}" must still fit a GPMAW name field)
#   site      residue one-letter code (residue modifications)
#   smiles    residue modifications: the free modified amino acid, L form; terminal
#             modifications: the group with "*" for the R atom. Atom map numbers mark atoms
#             whose CIP label is given in `cip`.
#   unimod    title of the matching Unimod record, or None (then `hand` is the difference
#             formula computed by hand)
#   uniprot   UniProt feature name (L form), or None: as PSI-MOD carries it, as real UniProt
#             entries write it, or listed in UNCONFIRMED_UNIPROT
#   alt       alternative names
#   comment   free text
#   drop      residue atoms (1-based, molfile order) the modification removes
#   lock      residue atoms whose coordinates are kept when the layout differs (default all)
#   extra     unique extra key, for a structure that another record already has
#   cip       {map number: "R" or "S"}; ez: number of E double bonds

ENTRIES = []


def R(name, site, smiles, unimod, uniprot=None, alt=(), comment="", hand=None, drop=(),
      lock=None, extra="-", cip=None, ez=0):
    ENTRIES.append(dict(kind="R", name=name, site=site, smiles=smiles, unimod=unimod,
                        uniprot=uniprot, alt=list(alt), comment=comment, hand=hand,
                        drop=set(drop), lock=lock, extra=extra, cip=cip or {}, ez=ez))


def N(name, smiles, unimod, alt=(), comment="", hand=None, cip=None, ez=0):
    ENTRIES.append(dict(kind="N", name=name, site=None, smiles=smiles, unimod=unimod,
                        uniprot=None, alt=list(alt), comment=comment, hand=hand, drop=set(),
                        lock=None, extra="-", cip=cip or {}, ez=ez))


def C(name, smiles, unimod, alt=(), comment="", hand=None, cip=None, ez=0):
    ENTRIES.append(dict(kind="C", name=name, site=None, smiles=smiles, unimod=unimod,
                        uniprot=None, alt=list(alt), comment=comment, hand=hand, drop=set(),
                        lock=None, extra="-", cip=cip or {}, ez=ez))


AA = "N[C@@H]({side})C(=O)O"  # free L amino acid with the side chain written in place


def aa(side):
    return AA.format(side=side)


THR = "N[C@@H]([C@@H](C){o})C(=O)O"  # L-threonine (2S,3R) with its oxygen substituent
TRT = "C(c9ccccc9)(c9ccccc9)c9ccccc9"
PBF = "S(=O)(=O)c1c(C)c(C)c2OC(C)(C)Cc2c1C"
PMC = "S(=O)(=O)c1c(C)c(C)c2OC(C)(C)CCc2c1C"
BIOTINYL = "C(=O)CCCC[C@@H:2]1SC[C@@H:3]2NC(=O)N[C@H:4]12"
BIOTIN_CIP = {2: "S", 3: "R", 4: "S"}  # (3aS,4S,6aR)-biotin: C4 S, C6a R, C3a S
GLCNAC = "[C@@H:11]1O[C@H:15](CO)[C@@H:14](O)[C@H:13](O)[C@H:12]1NC(C)=O"
GLCNAC_CIP = {11: "R", 12: "R", 13: "R", 14: "S", 15: "R"}  # beta-D, (2R,3R,4R,5S,6R)-oxane

# Phosphorylation, oxidation, hydroxylation
R("Ser(PO3H2)", "S", aa("COP(=O)(O)O"), "Phospho", "Phosphoserine", ["pSer", "Ser(P)"],
  "O-phospho-L-serine")
R("Thr(PO3H2)", "T", THR.format(o="OP(=O)(O)O"), "Phospho", "Phosphothreonine",
  ["pThr", "Thr(P)"], "O-phospho-L-threonine")
R("Tyr(PO3H2)", "Y", aa("Cc1ccc(OP(=O)(O)O)cc1"), "Phospho", "Phosphotyrosine",
  ["pTyr", "Tyr(P)"], "O4'-phospho-L-tyrosine")
R("Met(O)", "M", aa("CCS(C)=O"), "Oxidation", "Methionine sulfoxide", ["Met-sulfoxide", "MetO"],
  "L-methionine sulfoxide, either configuration at sulfur")
R("Met(O2)", "M", aa("CCS(C)(=O)=O"), "Dioxidation", "Methionine sulfone", ["Met-sulfone"],
  "L-methionine sulfone")
R("Cys(SO3H)", "C", aa("CS(=O)(=O)O"), "Trioxidation", "Cysteine sulfonic acid (-SO3H)", ["Cya", "Cysteic-acid"],
  "L-cysteic acid (cysteine oxidised to the sulfonic acid)")
R("Cys(SO2H)", "C", aa("CS(=O)O"), "Dioxidation", "Cysteine sulfinic acid (-SO2H)",
  ["Cysteine-sulfinic-acid"], "L-cysteine sulfinic acid")
R("Hyp", "P", "[C@@H:2]1(C(=O)O)C[C@@H:4](O)CN1", "Oxidation", "4-hydroxyproline",
  ["Pro(4-OH)", "4Hyp"], "trans-4-hydroxy-L-proline, (2S,4R)", cip={2: "S", 4: "R"})
R("3Hyp", "P", "[C@@H:2]1(C(=O)O)[C@@H:3](O)CCN1", "Oxidation", "3-hydroxyproline",
  ["Pro(3-OH)"], "trans-3-hydroxy-L-proline, (2S,3S)", cip={2: "S", 3: "S"})
R("Hyl", "K", aa("CC[C@@H:5](O)CN"), "Oxidation", "5-hydroxylysine", ["Lys(5-OH)"],
  "(5R)-5-hydroxy-L-lysine", cip={5: "R"})

# Methylation
R("Lys(Me)", "K", aa("CCCCNC"), "Methyl", "N6-methyllysine", ["Kme1"], "N6-methyl-L-lysine")
R("Lys(Me2)", "K", aa("CCCCN(C)C"), "Dimethyl", "N6,N6-dimethyllysine", ["Kme2"],
  "N6,N6-dimethyl-L-lysine")
R("Lys(Me3)", "K", aa("CCCC[N+](C)(C)C"), "Trimethyl", "N6,N6,N6-trimethyllysine", ["Kme3"],
  "N6,N6,N6-trimethyl-L-lysine, a quaternary ammonium cation")
R("Arg(Me)", "R", aa("CCCNC(=N)NC"), "Methyl", "Omega-N-methylarginine", ["MMA", "Rme1"],
  "omega-N-methyl-L-arginine")
R("Arg(Me2,asym)", "R", aa("CCCNC(=N)N(C)C"), "Dimethyl", "Asymmetric dimethylarginine",
  ["ADMA", "Rme2a"], "omega-N,omega-N-dimethyl-L-arginine")
R("Arg(Me2,sym)", "R", aa("CCCNC(=NC)NC"), "Dimethyl", "Symmetric dimethylarginine",
  ["SDMA", "Rme2s"], "omega-N,omega-N'-dimethyl-L-arginine")
R("His(tau-Me)", "H", aa("Cc1cn(C)cn1"), "Methyl", "Tele-methylhistidine",
  ["His(1-Me)", "His(Me-tau)"], "N(tele)-methyl-L-histidine")
R("His(pi-Me)", "H", aa("Cc1cncn1C"), "Methyl", "Pros-methylhistidine",
  ["His(3-Me)", "His(Me-pi)"], "N(pros)-methyl-L-histidine")
R("Glu(OMe)", "E", aa("CCC(=O)OC"), "Methyl", "Glutamate methyl ester (Glu)",
  ["Glu(Me)"], "L-glutamic acid 5-methyl ester")
R("Cys(Me)", "C", aa("CSC"), "Methyl", "S-methylcysteine", [], "S-methyl-L-cysteine")

# Acylation of lysine and serine
R("Lys(Ac)", "K", aa("CCCCNC(C)=O"), "Acetyl", "N6-acetyllysine", ["Kac", "AcK"],
  "N6-acetyl-L-lysine")
R("Ser(Ac)", "S", aa("COC(C)=O"), "Acetyl", "O-acetylserine", [], "O-acetyl-L-serine")
R("Lys(For)", "K", aa("CCCCNC=O"), "Formyl", "N6-formyllysine", [], "N6-formyl-L-lysine")
R("Lys(Prop)", "K", aa("CCCCNC(=O)CC"), "Propionyl", "N6-propionyllysine", ["Kpr"], "N6-propionyl-L-lysine")
R("Lys(Bu)", "K", aa("CCCCNC(=O)CCC"), "Butyryl", "N6-butyryllysine", ["Kbu"], "N6-butyryl-L-lysine")
R("Lys(Cro)", "K", aa("CCCCNC(=O)/C=C/C"), "Crotonyl", "N6-crotonyllysine", ["Kcr"],
  "N6-[(2E)-but-2-enoyl]-L-lysine", ez=1)
R("Lys(Mal)", "K", aa("CCCCNC(=O)CC(=O)O"), "Malonyl", "N6-malonyllysine", ["Kmal"],
  "N6-malonyl-L-lysine")
R("Lys(Succ)", "K", aa("CCCCNC(=O)CCC(=O)O"), "Succinyl", "N6-succinyllysine", ["Ksucc"],
  "N6-succinyl-L-lysine")
R("Lys(Hib)", "K", aa("CCCCNC(=O)C(C)(C)O"), "hydroxyisobutyryl",
  "N6-(2-hydroxyisobutyryl)lysine", ["Khib"],
  "N6-(2-hydroxyisobutyryl)-L-lysine")
R("Lys(Carbamyl)", "K", aa("CCCCNC(N)=O"), "Carbamyl", None, ["Hci", "Homocitrulline"],
  "N6-carbamoyl-L-lysine (homocitrulline)")
R("Lys(GG)", "K", aa("CCCCNC(=O)CNC(=O)CN"), "GG", None, ["Lys(diGly)", "K-GG"],
  "N6-glycylglycyl-L-lysine, the tryptic remnant of ubiquitination")
R("Lys(Biotin)", "K", aa("CCCCN" + BIOTINYL), "Biotin", "N6-biotinyllysine",
  ["Biocytin", "Lys(Btn)"], "N6-biotinyl-L-lysine (biocytin)", cip=BIOTIN_CIP)
R("Lys(Lipoyl)", "K", aa("CCCCNC(=O)CCCC[C@@H:6]1CCSS1"), "Lipoyl", "N6-lipoyllysine",
  [], "N6-[(R)-lipoyl]-L-lysine", cip={6: "R"})
R("Lys(Myr)", "K", aa("CCCCNC(=O)CCCCCCCCCCCCC"), "Myristoyl", "N6-myristoyl lysine", [],
  "N6-tetradecanoyl-L-lysine")
R("Lys(Palm)", "K", aa("CCCCNC(=O)CCCCCCCCCCCCCCC"), "Palmitoyl", "N6-palmitoyl lysine", [],
  "N6-hexadecanoyl-L-lysine")

# Arginine, tyrosine, glutamine/glutamate, lipid and cysteine modifications
R("Cit", "R", aa("CCCNC(N)=O"), "Deamidated", "Citrulline", ["Arg(deimino)"],
  "L-citrulline, from deimination of arginine", drop=[10])
R("Tyr(SO3H)", "Y", aa("Cc1ccc(OS(=O)(=O)O)cc1"), "Sulfo", "Sulfotyrosine",
  ["sTyr", "Tyr(S)"], "O4'-sulfo-L-tyrosine")
R("Tyr(NO2)", "Y", aa("Cc1ccc(O)c([N+](=O)[O-])c1"), "Nitro", "Nitrated tyrosine",
  ["Tyr(3-NO2)", "Nitrotyrosine"], "3-nitro-L-tyrosine")
R("Tyr(3-I)", "Y", aa("Cc1ccc(O)c(I)c1"), "Iodo", "Iodotyrosine", [],
  "3-iodo-L-tyrosine")
R("pGlu(Q)", "Q", "N1[C@@H](CCC1=O)C(=O)O", "Gln->pyro-Glu", "Pyrrolidone carboxylic acid",
  ["Pyr(Q)", "Gln(pyro)"],
  "L-pyroglutamyl residue from an N-terminal glutamine (loses ammonia); meaningful at the "
  "N-terminus only", drop=[8], lock=[1, 2, 3, 4, 5])
R("pGlu(E)", "E", "N1[C@@H](CCC1=O)C(=O)O", "Glu->pyro-Glu",
  "Pyrrolidone carboxylic acid (Glu)", ["Pyr(E)", "Glu(pyro)"],
  "L-pyroglutamyl residue from an N-terminal glutamic acid (loses water); meaningful at the "
  "N-terminus only; same structure as pGlu(Q)", drop=[9], lock=[1, 2, 3, 4, 5],
  extra="from-Glu")
R("Gla", "E", aa("CC(C(=O)O)C(=O)O"), "Carboxy", "4-carboxyglutamate",
  ["Glu(gamma-COOH)"], "4-carboxy-L-glutamic acid")
R("Cys(Palm)", "C", aa("CSC(=O)CCCCCCCCCCCCCCC"), "Palmitoyl", "S-palmitoyl cysteine",
  ["S-Palmitoyl-Cys"], "S-hexadecanoyl-L-cysteine")
R("Cys(Farn)", "C", aa("CSC/C=C(C)/CC/C=C(C)/CCC=C(C)C"), "Farnesyl", "S-farnesyl cysteine",
  ["S-Farnesyl-Cys"], "S-[(2E,6E)-farnesyl]-L-cysteine", ez=2)
R("Cys(GerGer)", "C", aa("CSC/C=C(C)/CC/C=C(C)/CC/C=C(C)/CCC=C(C)C"), "GeranylGeranyl",
  "S-geranylgeranyl cysteine", ["S-Geranylgeranyl-Cys"],
  "S-[(2E,6E,10E)-geranylgeranyl]-L-cysteine", ez=3)
R("Ser(Oct)", "S", aa("COC(=O)CCCCCCC"), "Octanoyl", "O-octanoyl serine", [],
  "O-octanoyl-L-serine (as in ghrelin)")
R("Cys(CAM)", "C", aa("CSCC(N)=O"), "Carbamidomethyl", None, ["Cys(Carbamidomethyl)", "CamCys"],
  "S-carbamoylmethyl-L-cysteine, from alkylation with iodoacetamide")
R("Cys(CM)", "C", aa("CSCC(=O)O"), "Carboxymethyl", None, ["CmCys"],
  "S-carboxymethyl-L-cysteine, from alkylation with iodoacetic acid")
R("Cys(NO)", "C", aa("CSN=O"), "Nitrosyl", "S-nitrosocysteine", [], "S-nitroso-L-cysteine")
R("Cys(SSG)", "C",
  aa("CSSC[C@H:7](NC(=O)CC[C@H:8](N)C(=O)O)C(=O)NCC(=O)O"), "Glutathione",
  "S-glutathionyl cysteine", ["Cys(glutathione)"],
  "L-cysteine glutathione disulfide", cip={7: "R", 8: "S"})

# Glycosylation
R("Ser(GlcNAc)", "S", aa("CO" + GLCNAC), "HexNAc", "O-linked (GlcNAc)", ["O-GlcNAc-Ser"],
  "O-(2-acetamido-2-deoxy-beta-D-glucopyranosyl)-L-serine", cip=GLCNAC_CIP)
R("Thr(GlcNAc)", "T", THR.format(o="O" + GLCNAC), "HexNAc", "O-linked (GlcNAc)",
  ["O-GlcNAc-Thr"], "O-(2-acetamido-2-deoxy-beta-D-glucopyranosyl)-L-threonine",
  cip=GLCNAC_CIP)
R("Asn(GlcNAc)", "N", aa("CC(=O)N" + GLCNAC), "HexNAc", "N-linked (GlcNAc)",
  ["N-GlcNAc-Asn"], "N4-(2-acetamido-2-deoxy-beta-D-glucopyranosyl)-L-asparagine",
  cip=GLCNAC_CIP)

# Side-chain protecting groups of peptide synthesis
R("Ser(tBu)", "S", aa("COC(C)(C)C"), None, None, [], "O-tert-butyl-L-serine (Fmoc SPPS)",
  hand="C4H8")
R("Thr(tBu)", "T", THR.format(o="OC(C)(C)C"), None, None, [],
  "O-tert-butyl-L-threonine (Fmoc SPPS)", hand="C4H8")
R("Tyr(tBu)", "Y", aa("Cc1ccc(OC(C)(C)C)cc1"), None, None, [],
  "O-tert-butyl-L-tyrosine (Fmoc SPPS)", hand="C4H8")
R("Asp(OtBu)", "D", aa("CC(=O)OC(C)(C)C"), None, None, ["Asp(tBu)"],
  "L-aspartic acid 4-tert-butyl ester (Fmoc SPPS)", hand="C4H8")
R("Glu(OtBu)", "E", aa("CCC(=O)OC(C)(C)C"), None, None, ["Glu(tBu)"],
  "L-glutamic acid 5-tert-butyl ester (Fmoc SPPS)", hand="C4H8")
R("Lys(Boc)", "K", aa("CCCCNC(=O)OC(C)(C)C"), None, None, [],
  "N6-tert-butoxycarbonyl-L-lysine (Fmoc SPPS)", hand="C5H8O2")
R("Trp(Boc)", "W", aa("Cc1cn(C(=O)OC(C)(C)C)c2ccccc12"), None, None, [],
  "N1-tert-butoxycarbonyl-L-tryptophan (Fmoc SPPS)", hand="C5H8O2")
R("Cys(Trt)", "C", aa("CS" + TRT), None, None, [], "S-trityl-L-cysteine (Fmoc SPPS)",
  hand="C19H14")
R("Asn(Trt)", "N", aa("CC(=O)N" + TRT), None, None, [],
  "N4-trityl-L-asparagine (Fmoc SPPS)", hand="C19H14")
R("Gln(Trt)", "Q", aa("CCC(=O)N" + TRT), None, None, [],
  "N5-trityl-L-glutamine (Fmoc SPPS)", hand="C19H14")
R("His(Trt)", "H", aa("Cc1cn(" + TRT + ")cn1"), None, None, [],
  "N(tele)-trityl-L-histidine (Fmoc SPPS)", hand="C19H14")
R("Cys(Acm)", "C", aa("CSCNC(C)=O"), None, None, [],
  "S-acetamidomethyl-L-cysteine", hand="C3H5NO")
R("Cys(tBu)", "C", aa("CSC(C)(C)C"), None, None, [], "S-tert-butyl-L-cysteine", hand="C4H8")
R("Cys(StBu)", "C", aa("CSSC(C)(C)C"), None, None, [],
  "S-(tert-butylsulfanyl)-L-cysteine", hand="C4H8S")
R("Cys(Mob)", "C", aa("CSCc1ccc(OC)cc1"), None, None, ["Cys(pMeOBzl)"],
  "S-(4-methoxybenzyl)-L-cysteine (Boc SPPS)", hand="C8H8O")
R("Arg(Pbf)", "R", aa("CCCNC(=N)N" + PBF), None, None, [],
  "omega-N-(2,2,4,6,7-pentamethyl-2,3-dihydrobenzofuran-5-sulfonyl)-L-arginine "
  "(Fmoc SPPS)", hand="C13H16O3S")
R("Arg(Pmc)", "R", aa("CCCNC(=N)N" + PMC), None, None, [],
  "omega-N-(2,2,5,7,8-pentamethylchroman-6-sulfonyl)-L-arginine (Fmoc SPPS)",
  hand="C14H18O3S")
R("Arg(Tos)", "R", aa("CCCNC(=N)NS(=O)(=O)c1ccc(C)cc1"), None, None, ["Arg(Tosyl)"],
  "omega-N-tosyl-L-arginine (Boc SPPS)", hand="C7H6O2S")
R("Lys(Z)", "K", aa("CCCCNC(=O)OCc1ccccc1"), None, None, ["Lys(Cbz)"],
  "N6-benzyloxycarbonyl-L-lysine", hand="C8H6O2")
R("Lys(2-Cl-Z)", "K", aa("CCCCNC(=O)OCc1ccccc1Cl"), None, None, ["Lys(ClZ)"],
  "N6-(2-chlorobenzyloxycarbonyl)-L-lysine (Boc SPPS)", hand="C8H5ClO2")
R("Lys(Alloc)", "K", aa("CCCCNC(=O)OCC=C"), None, None, [],
  "N6-allyloxycarbonyl-L-lysine", hand="C4H4O2")
R("Lys(Mtt)", "K", aa("CCCCNC(c1ccccc1)(c1ccccc1)c1ccc(C)cc1"), None, None, [],
  "N6-(4-methyltrityl)-L-lysine", hand="C20H16")
R("Asp(OBzl)", "D", aa("CC(=O)OCc1ccccc1"), None, None, ["Asp(Bzl)"],
  "L-aspartic acid 4-benzyl ester (Boc SPPS)", hand="C7H6")
R("Glu(OBzl)", "E", aa("CCC(=O)OCc1ccccc1"), None, None, ["Glu(Bzl)"],
  "L-glutamic acid 5-benzyl ester (Boc SPPS)", hand="C7H6")
R("Ser(Bzl)", "S", aa("COCc1ccccc1"), None, None, [], "O-benzyl-L-serine (Boc SPPS)",
  hand="C7H6")
R("Thr(Bzl)", "T", THR.format(o="OCc1ccccc1"), None, None, [],
  "O-benzyl-L-threonine (Boc SPPS)", hand="C7H6")
R("Trp(For)", "W", aa("Cc1cn(C=O)c2ccccc12"), None, None, ["Trp(CHO)"],
  "N1-formyl-L-tryptophan (Boc SPPS; also an oxidation product)", hand="CO")

# N-terminal groups (the R atom is the amino nitrogen of the first residue)
N("Ac", "*C(C)=O", "Acetyl", ["Acetyl"], "acetyl")
N("For", "*C=O", "Formyl", ["Formyl", "CHO"], "formyl")
N("Myr", "*C(=O)CCCCCCCCCCCCC", "Myristoyl", ["Myristoyl", "Tetradecanoyl"],
  "myristoyl (tetradecanoyl)")
N("Palm", "*C(=O)CCCCCCCCCCCCCCC", "Palmitoyl", ["Palmitoyl", "Hexadecanoyl"],
  "palmitoyl (hexadecanoyl)")
N("Fmoc", "*C(=O)OCC1c2ccccc2-c2ccccc12", None, ["Fluorenylmethoxycarbonyl"],
  "9-fluorenylmethoxycarbonyl", hand="C15H10O2")
N("Boc", "*C(=O)OC(C)(C)C", None, ["tert-Butoxycarbonyl", "tBoc"], "tert-butoxycarbonyl",
  hand="C5H8O2")
N("pGlu", "*C(=O)[C@@H:2]1CCC(=O)N1", None, ["Pyroglutamyl", "Glp", "Pyr"],
  "L-pyroglutamyl (5-oxo-L-prolyl) acylating the N-terminal amine", hand="C5H5NO2",
  cip={2: "S"})
N("Biotin", "*" + BIOTINYL, "Biotin", ["Biotinyl", "Btn"], "biotinyl", cip=BIOTIN_CIP)
N("Me", "*C", "Methyl", ["Methyl"], "N-methyl")
N("Z", "*C(=O)OCc1ccccc1", None, ["Cbz", "Benzyloxycarbonyl"], "benzyloxycarbonyl",
  hand="C8H6O2")
N("Bz", "*C(=O)c1ccccc1", "Benzoyl", ["Benzoyl"], "benzoyl")
N("Succ", "*C(=O)CCC(=O)O", "Succinyl", ["Succinyl"], "succinyl (3-carboxypropanoyl)")
N("Prop", "*C(=O)CC", "Propionyl", ["Propionyl"], "propionyl")
N("Carbamyl", "*C(N)=O", "Carbamyl", ["Carbamoyl"], "carbamoyl, from urea or cyanate")
N("Dns", "*S(=O)(=O)c1cccc2c(N(C)C)cccc12", "Dansyl", ["Dansyl"],
  "5-(dimethylamino)naphthalene-1-sulfonyl")
N("Trt", "*" + TRT, None, ["Trityl"], "triphenylmethyl", hand="C19H14")

# C-terminal groups (the R atom is the carbonyl carbon of the last residue)
C("NH2", "*N", "Amidated", ["Amide", "Amidated"], "C-terminal carboxamide")
C("OMe", "*OC", "Methyl", ["Methyl-ester"], "methyl ester")
C("OEt", "*OCC", "Ethyl", ["Ethyl-ester"], "ethyl ester")
C("OtBu", "*OC(C)(C)C", None, ["tert-Butyl-ester"], "tert-butyl ester", hand="C4H8")
C("OBzl", "*OCc1ccccc1", None, ["Benzyl-ester"], "benzyl ester", hand="C7H6")
C("NHNH2", "*NN", None, ["Hydrazide"], "hydrazide", hand="H2N2O-1")
C("NHEt", "*NCC", None, ["Ethylamide"], "N-ethylamide", hand="C2H5NO-1")
C("pNA", "*Nc1ccc([N+](=O)[O-])cc1", None, ["p-Nitroanilide"], "4-nitroanilide",
  hand="C6H4N2O1")
C("AMC", "*Nc1ccc2c(C)cc(=O)oc2c1", None, ["Amidomethylcoumarin"],
  "7-amido-4-methylcoumarin (fluorogenic substrates)", hand="C10H7NO1")

# UniProt terminal names: (name as PSI-MOD carries it, terminal modification, residue code)
UNITERMS = [(f"N-acetyl{n}", "Ac", code) for n, code in [
    ("alanine", "A"), ("aspartate", "D"), ("cysteine", "C"), ("glutamate", "E"),
    ("glycine", "G"), ("isoleucine", "I"), ("methionine", "M"), ("proline", "P"),
    ("serine", "S"), ("threonine", "T"), ("tyrosine", "Y"), ("valine", "V")]]
UNITERMS += [
    ("N2-acetylarginine", "Ac", "R"),
    ("N-formylmethionine", "For", "M"),
    ("N-formylglycine", "For", "G"),
    ("N-myristoyl glycine", "Myr", "G"),
    ("N-palmitoyl cysteine", "Palm", "C"),
    ("N-palmitoyl glycine", "Palm", "G"),
]
UNITERMS += [(f"{n} amide", "NH2", code) for n, code in [
    ("Alanine", "A"), ("Arginine", "R"), ("Asparagine", "N"), ("Aspartic acid 1-", "D"),
    ("Cysteine", "C"), ("Glutamine", "Q"), ("Glutamic acid 1-", "E"), ("Glycine", "G"),
    ("Histidine", "H"), ("Isoleucine", "I"), ("Leucine", "L"), ("Lysine", "K"),
    ("Methionine", "M"), ("Phenylalanine", "F"), ("Proline", "P"), ("Serine", "S"),
    ("Threonine", "T"), ("Tryptophan", "W"), ("Tyrosine", "Y"), ("Valine", "V")]]
UNITERMS = [(n.replace("1- amide", "1-amide"), t, r) for n, t, r in UNITERMS]
UNITERMS += [
    ("Cysteine methyl ester", "OMe", "C"),
    ("Leucine methyl ester", "OMe", "L"),
    ("Lysine methyl ester", "OMe", "K"),
]

# --- formulas -------------------------------------------------------------------------------


def formula_add(a, b, factor=1):
    result = dict(a)
    for element, count in b.items():
        result[element] = result.get(element, 0) + factor * count
    return {e: c for e, c in result.items() if c != 0}


def parse_formula(text):
    """'C2H5NO-1' -> {'C': 2, 'H': 5, 'N': 1, 'O': -1}."""
    counts = {}
    for element, count in re.findall(r"([A-Z][a-z]?)(-?\d*)", text):
        counts[element] = counts.get(element, 0) + (int(count) if count else 1)
    if "".join(f"{e}{c}" for e, c in re.findall(r"([A-Z][a-z]?)(-?\d*)", text)) != text:
        fail(f"cannot parse formula {text!r}")
    return {e: c for e, c in counts.items() if c != 0}


def gpmaw_text(counts, charge=0):
    """The formula as Formula::gpmaw_text writes it: negative counts after '-', positive
    ones after '+', Hill order when carbon is present, every count written."""
    symbols = sorted(counts)  # byte order, as the element order list
    if counts.get("C", 0) != 0:
        symbols = ["C", "H"] + [s for s in symbols if s not in ("C", "H")]
    positive = "".join(f"{s}{counts[s]}" for s in symbols if counts.get(s, 0) > 0)
    negative = "".join(f"{s}{-counts[s]}" for s in symbols if counts.get(s, 0) < 0)
    text = ("-" + negative + ("+" + positive if positive else "")) if negative else positive
    if charge:
        text += "{" + ("+" if charge > 0 else "-") + (str(abs(charge)) if abs(charge) > 1
                                                      else "") + "}"
    return text


def mono_mass(counts, charge=0):
    return sum(MONO[e] * c for e, c in counts.items()) - charge * ELECTRON


def rdkit_formula(mol):
    counts = {}
    for atom in mol.GetAtoms():
        if atom.GetAtomicNum() == 0:
            continue
        counts[atom.GetSymbol()] = counts.get(atom.GetSymbol(), 0) + 1
        counts["H"] = counts.get("H", 0) + atom.GetTotalNumHs()
    charge = sum(a.GetFormalCharge() for a in mol.GetAtoms())
    return {e: c for e, c in counts.items() if c != 0}, charge


# --- molfiles -------------------------------------------------------------------------------


class Structure:
    """A drawing as the molfiles hold it: atoms (symbol, x, y, charge), bonds (a, b, order,
    stereo code 0/1/6, 0-based atoms), attachment points {slot: atom}, R atom index."""

    def __init__(self):
        self.atoms = []
        self.bonds = []
        self.apo = {}
        self.r_atom = None
        self.chiral = 0


def read_residue_molfile(letter):
    path = RESIDUE_DIR / f"{THREE_LETTER[letter]}.mol"
    lines = path.read_text().split("\n")
    counts = lines[3]
    n_atoms, n_bonds = int(counts[0:3]), int(counts[3:6])
    s = Structure()
    s.chiral = int(counts[12:15])
    for line in lines[4:4 + n_atoms]:
        s.atoms.append([line[31:34].strip(), float(line[0:10]), float(line[10:20]), 0])
    for line in lines[4 + n_atoms:4 + n_atoms + n_bonds]:
        s.bonds.append((int(line[0:3]) - 1, int(line[3:6]) - 1, int(line[6:9]),
                        int(line[9:12])))
    for line in lines[4 + n_atoms + n_bonds:]:
        if line.startswith("M  APO"):
            items = line[9:]
            for k in range(int(line[6:9])):
                atom, slot = int(items[8 * k:8 * k + 4]), int(items[8 * k + 4:8 * k + 8])
                s.apo[slot] = atom - 1
    return s, Chem.MolFromMolFile(str(path))


def molfile_text(s):
    """V2000 text in the layout of our MDL writer, header lines empty, LF line ends."""
    out = ["", "", ""]
    out.append(f"{len(s.atoms):3d}{len(s.bonds):3d}  0  0  {s.chiral}  0  0  0  0  0999 V2000")
    for symbol, x, y, charge in s.atoms:
        code = "0" if charge == 0 else str(4 - charge)
        out.append(f"{x:10.4f}{y:10.4f}{0:10.4f} {symbol:<3} 0  {code}  0  0  0  0  0  0  0  0"
                   "  0  0")
    for a, b, order, stereo in s.bonds:
        out.append(f"{a + 1:3d}{b + 1:3d}{order:3d}{stereo:3d}  0  0  0")
    if s.apo:
        items = "".join(f"{s.apo[slot] + 1:4d}{slot:4d}" for slot in sorted(s.apo))
        out.append(f"M  APO{len(s.apo):3d}{items}")
    if s.r_atom is not None:
        out.append(f"M  RGP  1{s.r_atom + 1:4d}   1")
    charged = [(i, a[3]) for i, a in enumerate(s.atoms) if a[3] != 0]
    for first in range(0, len(charged), 8):
        part = charged[first:first + 8]
        out.append("M  CHG" + f"{len(part):3d}" + "".join(f"{i + 1:4d}{c:4d}" for i, c in part))
    out.append("M  END")
    return "\n".join(out) + "\n"


def kekulized(mol):
    mol = Chem.Mol(mol)
    Chem.Kekulize(mol, clearAromaticFlags=True)
    return mol


def layout(mol, locked):
    """RDKit 2D coordinates in the residue drawings' scale; `locked` maps atom index to the
    (x, y) it must keep. The molecule keeps the conformer."""
    scale = RDKIT_BOND / BOND
    coord_map = {i: Point2D(x * scale, y * scale) for i, (x, y) in locked.items()}
    if coord_map:
        rdDepictor.Compute2DCoords(mol, coordMap=coord_map)
    else:
        rdDepictor.Compute2DCoords(mol)
    conf = mol.GetConformer()
    points = []
    for i in range(mol.GetNumAtoms()):
        if i in locked:
            points.append(locked[i])
        else:
            p = conf.GetAtomPosition(i)
            points.append((p.x / scale, p.y / scale))
    return points


def aligned(points, targets, mirror):
    """`points` turned and moved so that the atoms in `targets` come as close as they can to
    their target positions (least squares), mirrored first on request; the target atoms then
    take their target positions."""
    points = [(x, -y) if mirror else (x, y) for x, y in points]
    keys = sorted(targets)
    cx = sum(points[k][0] for k in keys) / len(keys)
    cy = sum(points[k][1] for k in keys) / len(keys)
    tx = sum(targets[k][0] for k in keys) / len(keys)
    ty = sum(targets[k][1] for k in keys) / len(keys)
    num = sum((points[k][0] - cx) * (targets[k][1] - ty) - (points[k][1] - cy) *
              (targets[k][0] - tx) for k in keys)
    den = sum((points[k][0] - cx) * (targets[k][0] - tx) + (points[k][1] - cy) *
              (targets[k][1] - ty) for k in keys)
    angle = math.atan2(num, den)
    cos_a, sin_a = math.cos(angle), math.sin(angle)
    result = []
    for i, (x, y) in enumerate(points):
        if i in targets:
            result.append(targets[i])
        else:
            dx, dy = x - cx, y - cy
            result.append((tx + dx * cos_a - dy * sin_a, ty + dx * sin_a + dy * cos_a))
    return result


def new_wedges(mol, points, centres):
    """Wedges (chiral atom, other atom, 1 or 6) that RDKit picks for the given centres."""
    copy = Chem.Mol(mol)
    conf = copy.GetConformer()
    for i, (x, y) in enumerate(points):
        conf.SetAtomPosition(i, (x, y, 0.0))
    Chem.WedgeMolBonds(copy, conf)
    wedges = []
    for bond in copy.GetBonds():
        direction = bond.GetBondDir()
        if direction not in (Chem.BondDir.BEGINWEDGE, Chem.BondDir.BEGINDASH):
            continue
        begin = bond.GetBeginAtomIdx()
        if begin in centres:
            wedges.append((begin, bond.GetEndAtomIdx(),
                           1 if direction == Chem.BondDir.BEGINWEDGE else 6))
    return wedges


def chiral_centres(mol):
    return {a.GetIdx() for a in mol.GetAtoms()
            if a.GetChiralTag() != Chem.ChiralType.CHI_UNSPECIFIED}


def map_numbers(mol):
    numbers = {}
    for atom in mol.GetAtoms():
        if atom.GetAtomMapNum():
            numbers[atom.GetAtomMapNum()] = atom.GetIdx()
            atom.SetAtomMapNum(0)
    return numbers


def parse_reference(smiles):
    mol = Chem.MolFromSmiles(smiles)
    if mol is None:
        fail(f"cannot parse SMILES {smiles}")
    maps = map_numbers(mol)
    return mol, maps


def build_residue_modification(entry):
    residue, residue_mol = read_residue_molfile(entry["site"])
    ref, maps = parse_reference(entry["smiles"])
    # The residue (less what the modification removes) must sit in the modified amino acid
    # with its own configuration.
    query = Chem.RWMol(residue_mol)
    for index in sorted((i - 1 for i in entry["drop"]), reverse=True):
        query.RemoveAtom(index)
    kept = [i for i in range(len(residue.atoms)) if i + 1 not in entry["drop"]]
    match = ref.GetSubstructMatch(query.GetMol(), useChirality=True)
    if not match:
        fail(f"{entry['name']}: the {THREE_LETTER[entry['site']]} residue does not match "
             f"{entry['smiles']} (with its stereo)")
    to_ref = {kept[q]: r for q, r in enumerate(match)}
    n_atom, c_atom = to_ref[residue.apo[1]], to_ref[residue.apo[2]]
    acid_o = [nb.GetIdx() for nb in ref.GetAtomWithIdx(c_atom).GetNeighbors()
              if nb.GetIdx() not in match and nb.GetSymbol() == "O"
              and ref.GetBondBetweenAtoms(c_atom, nb.GetIdx()).GetBondTypeAsDouble() == 1]
    if len(acid_o) != 1:
        fail(f"{entry['name']}: the SMILES must be the free amino acid (one acid OH)")
    mol = Chem.RWMol(ref)
    mol.RemoveAtom(acid_o[0])
    shift = lambda i: i - 1 if i > acid_o[0] else i  # noqa: E731
    to_mol = {res: shift(r) for res, r in to_ref.items()}
    maps = {m: shift(i) for m, i in maps.items()}
    mol = kekulized(mol.GetMol())

    # Layout: first with every residue atom in place; when the new atoms then crowd the
    # residue, only the backbone and the atoms around the residue's stereocentres stay.
    core = {residue.apo[1], residue.apo[2]}
    for a, b, _, stereo in residue.bonds:
        if stereo:
            core.add(a)
    core |= {b for a, b, _, _ in residue.bonds if a in core} | {
        a for a, b, _, _ in residue.bonds if b in core}
    attempts = [entry["lock"] or [i + 1 for i in kept], sorted(i + 1 for i in core if i in to_mol)]
    bond_list = [(b.GetBeginAtomIdx(), b.GetEndAtomIdx()) for b in mol.GetBonds()]
    candidates = []
    for lock in attempts:
        locked = {to_mol[i - 1]: (residue.atoms[i - 1][1], residue.atoms[i - 1][2])
                  for i in lock}
        candidates.append(layout(mol, locked))
    # Last resort: a free layout turned (and, if need be, mirrored) onto the backbone, the
    # core atoms then put in their places.
    free = layout(mol, {})
    core_points = {to_mol[i]: (residue.atoms[i][1], residue.atoms[i][2])
                   for i in core if i in to_mol}
    for mirror in (False, True):
        candidates.append(aligned(free, core_points, mirror))
    problems = []
    for points in candidates:
        points = stretched(points, bond_list)
        problem = geometry_problem(points, bond_list)
        if problem is None:
            break
        problems.append(problem)
    else:
        fail(f"{entry['name']}: no layout without crowding ({'; '.join(problems)})")

    # Output order: the residue's atoms in their order, then the new atoms.
    order = [to_mol[i] for i in kept] + [i for i in range(mol.GetNumAtoms())
                                         if i not in to_mol.values()]
    position = {m: k for k, m in enumerate(order)}
    s = Structure()
    s.chiral = residue.chiral
    for m in order:
        atom = mol.GetAtomWithIdx(m)
        s.atoms.append([atom.GetSymbol(), round(points[m][0], 4) + 0.0,
                        round(points[m][1], 4) + 0.0,
                        atom.GetFormalCharge()])
    s.apo = {1: position[to_mol[residue.apo[1]]], 2: position[to_mol[residue.apo[2]]]}

    # Bonds: the residue's bonds with its orders and wedges, then the new ones. A residue
    # ring whose Kekule form the modification changes takes RDKit's form throughout.
    residue_bonds = {}
    for a, b, order_, stereo in residue.bonds:
        if a in to_mol and b in to_mol:
            residue_bonds[frozenset((to_mol[a], to_mol[b]))] = (to_mol[a], to_mol[b], order_,
                                                                stereo)
    residue_centres = {to_mol[a] for a, b, o, st in residue.bonds if st and a in to_mol}
    wedges = {frozenset((a, b)): (a, b, code)
              for a, b, code in new_wedges(mol, points, chiral_centres(mol) - residue_centres)}

    def assemble(keep_residue_orders):
        bonds = []
        seen = set()
        for a, b, order_, stereo in residue.bonds:
            key = frozenset((to_mol.get(a), to_mol.get(b)))
            if key not in residue_bonds:
                continue
            ra, rb, order_, stereo = residue_bonds[key]
            if not keep_residue_orders:
                order_ = int(mol.GetBondBetweenAtoms(ra, rb).GetBondTypeAsDouble())
            if key in wedges and not stereo:
                ra, rb, stereo = wedges[key]
            bonds.append((position[ra], position[rb], order_, stereo))
            seen.add(key)
        for bond in mol.GetBonds():
            a, b = bond.GetBeginAtomIdx(), bond.GetEndAtomIdx()
            key = frozenset((a, b))
            if key in seen:
                continue
            stereo = 0
            if key in wedges:
                a, b, stereo = wedges[key]
            bonds.append((position[a], position[b], int(bond.GetBondTypeAsDouble()), stereo))
        return bonds

    s.bonds = assemble(True)
    if read_back_smiles(s) != canonical(ref, False):
        s.bonds = assemble(False)
    maps = {m: position[i] for m, i in maps.items()}
    return s, ref, maps


def orient_terminal(s, kind):
    """Turns the group about its R atom as the cleaning of terminal structures does."""
    neighbours = {i: [] for i in range(len(s.atoms))}
    for a, b, _, _ in s.bonds:
        neighbours[a].append(b)
        neighbours[b].append(a)
    r = s.r_atom
    if len(neighbours[r]) != 1:
        fail("the R atom must have exactly one bond")
    previous, current = r, neighbours[r][0]
    while True:
        onward = [n for n in neighbours[current] if n != previous]
        if len(onward) != 1:
            break
        previous, current = current, onward[0]
    rx, ry = s.atoms[r][1], s.atoms[r][2]
    angle = math.atan2(s.atoms[current][2] - ry, s.atoms[current][1] - rx)
    target = math.pi if kind == "N" else 0.0
    turn = target - angle
    if abs(math.remainder(turn, 2 * math.pi)) > math.pi / 50:
        cos_t, sin_t = math.cos(turn), math.sin(turn)
        for atom in s.atoms:
            dx, dy = atom[1] - rx, atom[2] - ry
            atom[1], atom[2] = rx + dx * cos_t - dy * sin_t, ry + dx * sin_t + dy * cos_t
    for atom in s.atoms:
        atom[1] = round(atom[1] - rx, 4) + 0.0
        atom[2] = round(atom[2] - ry, 4) + 0.0


def build_terminal_modification(entry):
    ref, maps = parse_reference(entry["smiles"])
    mol = kekulized(ref)
    points = layout(mol, {})
    s = Structure()
    wedges = {frozenset((a, b)): (a, b, code)
              for a, b, code in new_wedges(mol, points, chiral_centres(mol))}
    s.chiral = 1 if wedges else 0
    for i, atom in enumerate(mol.GetAtoms()):
        if atom.GetAtomicNum() == 0:
            s.r_atom = i
            s.atoms.append(["R#", points[i][0], points[i][1], 0])
        else:
            s.atoms.append([atom.GetSymbol(), points[i][0], points[i][1],
                            atom.GetFormalCharge()])
    for bond in mol.GetBonds():
        a, b = bond.GetBeginAtomIdx(), bond.GetEndAtomIdx()
        stereo = 0
        if frozenset((a, b)) in wedges:
            a, b, stereo = wedges[frozenset((a, b))]
        s.bonds.append((a, b, int(bond.GetBondTypeAsDouble()), stereo))
    orient_terminal(s, entry["kind"])
    # The checks read the drawing back without its R atom.
    maps = {m: i - 1 if i > s.r_atom else i for m, i in maps.items()}
    return s, ref, maps


def capped(mol_from_molfile, apo2):
    """Attachment point 2 capped with OH (point 1 is already an amine to RDKit)."""
    mol = Chem.RWMol(mol_from_molfile)
    o = mol.AddAtom(Chem.Atom(8))
    mol.AddBond(apo2, o, Chem.BondType.SINGLE)
    Chem.SanitizeMol(mol)
    return mol.GetMol()


def without_dummies(mol):
    mol = Chem.RWMol(mol)
    for atom in sorted((a.GetIdx() for a in mol.GetAtoms() if a.GetAtomicNum() == 0),
                       reverse=True):
        mol.RemoveAtom(atom)
    result = mol.GetMol()
    for atom in result.GetAtoms():
        atom.SetNoImplicit(False)
    Chem.SanitizeMol(result)
    return result


def read_back(s):
    mol = Chem.MolFromMolBlock(molfile_text(s))
    if mol is None:
        fail("RDKit cannot read the molfile back")
    if s.apo:
        return capped(mol, s.apo[2])
    return without_dummies(mol)


def canonical(mol, double_bond_stereo=True):
    """RDKit's canonical isomeric SMILES: the identity both sides of a check are compared by.
    Without double-bond stereo, a C=N that the drawing fixes but the reference leaves open
    (a methylated guanidine) compares equal."""
    if not double_bond_stereo:
        mol = Chem.Mol(mol)
        for bond in mol.GetBonds():
            if bond.GetBondType() == Chem.BondType.DOUBLE:
                bond.SetStereo(Chem.BondStereo.STEREONONE)
                bond.SetBondDir(Chem.BondDir.NONE)
        for bond in mol.GetBonds():
            if bond.GetBondDir() in (Chem.BondDir.ENDUPRIGHT, Chem.BondDir.ENDDOWNRIGHT):
                bond.SetBondDir(Chem.BondDir.NONE)
    return Chem.MolToSmiles(mol)


def read_back_smiles(s):
    try:
        return canonical(read_back(s), False)
    except Exception:  # an invalid Kekule choice reads back as nothing
        return None


# --- references -----------------------------------------------------------------------------


def load_unimod():
    ns = {"u": "http://www.unimod.org/xmlns/schema/unimod_2"}
    root = ET.parse(UNIMOD).getroot()
    bricks = {}
    for brick in root.find("u:mod_bricks", ns):
        bricks[brick.get("title")] = {e.get("symbol"): int(e.get("number"))
                                      for e in brick.findall("u:element", ns)}
    records = {}
    for mod in root.find("u:modifications", ns):
        delta = mod.find("u:delta", ns)
        composition = {}
        for element in delta.findall("u:element", ns):
            symbol, count = element.get("symbol"), int(element.get("number"))
            composition = formula_add(composition, bricks.get(symbol, {symbol: 1}), count)
        records[mod.get("title")] = dict(
            accession=f"UNIMOD:{mod.get('record_id')}", mono=float(delta.get("mono_mass")),
            composition=composition,
            sites=[(sp.get("site"), sp.get("position")) for sp in mod.findall("u:specificity",
                                                                               ns)])
    return records


def load_psi_mod():
    """UniProt feature name (trailing blanks removed) -> list of terms."""
    by_name = {}
    for block in PSI_MOD.read_text().split("\n[Term]\n")[1:]:
        term = {"uniprot": []}
        for line in block.split("\n"):
            if line.startswith("id: "):
                term["id"] = line[4:]
            m = re.match(r'synonym: "(.*)" EXACT UniProt-feature', line)
            if m:
                term["uniprot"].append(m.group(1))
            m = re.match(r'property_value: (\w+): "(.*)"', line)
            if m:
                term[m.group(1)] = m.group(2)
        for name in term["uniprot"]:
            by_name.setdefault(name.rstrip(), []).append(term)
    return by_name


def load_uniprot_entries():
    """Modification names of the MOD_RES and LIPID features of real UniProt entries ->
    the residue letters they stand at. The name is the description before UniProt's ';'
    qualifiers, without a final '.' and an evidence note."""
    names = {}
    for entry in UNIPROT_ENTRIES.read_text(encoding="latin-1").split("\n//\n"):
        features = []
        sequence = ""
        in_sequence = False
        for line in entry.split("\n"):
            if in_sequence:
                sequence += line.replace(" ", "")
            elif line.startswith("SQ   "):
                in_sequence = True
            elif line.startswith("FT   ") and line[5] != " ":
                features.append([line[5:13].strip(), line[14:20].strip(), line[34:]])
            elif line.startswith("FT   ") and features:
                features[-1][2] += " " + line[34:]
        for key, start, description in features:
            if key not in ("MOD_RES", "LIPID") or not start.isdigit():
                continue
            name = description.split(";")[0].strip().rstrip(".")
            name = re.sub(r" \((By similarity|Probable|Potential)\)$", "", name)
            names.setdefault(name, set()).add(sequence[int(start) - 1])
    return names


def check_uniprot_name(entry, delta, psi, entries_names):
    """A UniProt name must be PSI-MOD's for the residue and difference formula, or stand in
    real entries at the residue, or be listed as unconfirmed."""
    name, site = entry["uniprot"], entry["site"]
    terms = [t for t in psi.get(name, []) if t.get("Origin") in (site, "X")]
    if terms:
        if psi_formula(terms[0]["DiffFormula"]) != formula_add(delta, {"H": 0}):
            fail(f"{entry['name']}: PSI-MOD {terms[0]['id']} differs: "
                 f"{terms[0]['DiffFormula']} vs {delta}")
        entry["psi_mod"] = terms[0]["id"]
    elif site in entries_names.get(name, ()):
        entry["uniprot_source"] = "entries"
    elif name in UNCONFIRMED_UNIPROT:
        entry["uniprot_source"] = "unconfirmed"
    else:
        fail(f"{entry['name']}: UniProt name {name!r} on {site} is neither in PSI-MOD nor in "
             f"{UNIPROT_ENTRIES.name}")
    if name in UNCONFIRMED_UNIPROT and (terms or site in entries_names.get(name, ())):
        fail(f"{name!r} is confirmed: take it off UNCONFIRMED_UNIPROT")


def psi_formula(text):
    tokens = text.split()
    return {tokens[i]: int(tokens[i + 1]) for i in range(0, len(tokens), 2)
            if int(tokens[i + 1]) != 0}


# --- names ----------------------------------------------------------------------------------

NAME_CHARS = re.compile(r"[A-Za-z0-9\[\]\(\),.\-+'_]")


def name_problem(name):
    """The modification name rules; None when the name is acceptable."""
    if not name:
        return "blank"
    if len(name) == 1 and name.upper() in "ARNDCEQGHILKMFPSTWYVUOX":
        return "one-letter residue code"
    if len(name) == 3 and name[0].upper() + name[1:].lower() in THREE_LETTER.values():
        return "three-letter residue code"
    if name.upper() == "OH":
        return "C-terminal OH"
    stack = []
    for ch in name:
        if not NAME_CHARS.fullmatch(ch):
            return f"invalid character {ch!r}"
        if ch in "[(":
            stack.append(ch)
        elif ch in "])":
            if not stack or stack.pop() != {"]": "[", ")": "("}[ch]:
                return "unbalanced brackets"
    if stack:
        return "unbalanced brackets"
    if name.endswith("."):
        return "final period"
    return None


def record_id(*parts):
    return hashlib.md5("|".join(parts).encode()).hexdigest().upper()


def endpoint(entry):
    return "R" if entry["kind"] == "R" else entry["kind"]


# --- checks ---------------------------------------------------------------------------------


def check_entry(entry, unimod, psi, entries_names):
    """Builds the structure and proves it; returns the entry's computed values."""
    kind = entry["kind"]
    if kind == "R":
        s, ref, maps = build_residue_modification(entry)
    else:
        s, ref, maps = build_terminal_modification(entry)

    back = read_back(s)
    intended = ref if kind == "R" else without_dummies(ref)
    with_ez = entry["ez"] > 0
    if canonical(back, with_ez) != canonical(intended, with_ez):
        fail(f"{entry['name']}: the drawing reads back as {Chem.MolToSmiles(back)}, "
             f"not {Chem.MolToSmiles(intended)}")

    # CIP labels and E double bonds, on the molecule read back from the drawing.
    labelled = Chem.Mol(back)
    rdCIPLabeler.AssignCIPLabels(labelled)
    for number, expected in entry["cip"].items():
        atom = labelled.GetAtomWithIdx(maps[number])
        label = atom.GetProp("_CIPCode") if atom.HasProp("_CIPCode") else "none"
        if label != expected:
            fail(f"{entry['name']}: atom {number} is {label}, expected {expected}")
    carbon_labels = [b.GetProp("_CIPCode") for b in labelled.GetBonds()
                     if b.HasProp("_CIPCode") and b.GetBeginAtom().GetSymbol() == "C"
                     and b.GetEndAtom().GetSymbol() == "C"]
    e_bonds, z_bonds = carbon_labels.count("E"), carbon_labels.count("Z")
    if e_bonds != entry["ez"] or z_bonds:
        fail(f"{entry['name']}: {e_bonds} E and {z_bonds} Z double bonds, expected "
             f"{entry['ez']} E")

    # Drawing rules.
    if kind == "R":
        residue, _ = read_residue_molfile(entry["site"])
        for slot in (1, 2):
            r = residue.atoms[residue.apo[slot]]
            m = s.atoms[s.apo[slot]]
            if (r[0], r[1], r[2]) != (m[0], m[1], m[2]):
                fail(f"{entry['name']}: attachment point {slot} moved")
        mean_y = sum(a[2] for a in s.atoms) / len(s.atoms)
        if mean_y < 0:
            fail(f"{entry['name']}: the structure hangs below the backbone")
    check_geometry(entry["name"], s)

    # Difference formula.
    formula, charge = rdkit_formula(back)
    if kind == "R":
        residue, residue_mol = read_residue_molfile(entry["site"])
        base, _ = rdkit_formula(capped(residue_mol, residue.apo[2]))
        delta = formula_add(formula, base, -1)
    else:
        group = formula_add(formula, {"H": 1}, -1)  # the R atom read back as H
        delta = formula_add(group, {"H": 1} if kind == "N" else {"O": 1, "H": 1}, -1)
    mass = mono_mass(delta, charge)
    text = gpmaw_text(delta, charge)

    if entry["unimod"]:
        record = unimod.get(entry["unimod"])
        if record is None:
            fail(f"{entry['name']}: no Unimod record {entry['unimod']!r}")
        wanted_site = entry["site"] if kind == "R" else f"{kind}-term"
        if not any(site == wanted_site or (kind != "R" and f"{kind}-term" in position)
                   for site, position in record["sites"]):
            fail(f"{entry['name']}: Unimod {entry['unimod']} does not list {wanted_site}")
        # A fixed charge: Unimod gives the neutral delta less one proton per charge.
        neutral = formula_add(delta, {"H": charge}, -1)
        if neutral != record["composition"]:
            fail(f"{entry['name']}: delta {delta} charge {charge}, Unimod "
                 f"{entry['unimod']} has {record['composition']}")
        if abs(mass - (record["mono"] + charge * PROTON)) > 5e-5:
            fail(f"{entry['name']}: mono mass {mass:.6f}, Unimod {record['mono']:.6f}")
        accession, reference_mass = record["accession"], record["mono"]
    else:
        hand = parse_formula(entry["hand"])
        if hand != delta or charge:
            fail(f"{entry['name']}: delta {delta}, by hand {hand}")
        accession, reference_mass = None, None
    if entry["hand"] and parse_formula(entry["hand"]) != delta:
        fail(f"{entry['name']}: the hand formula {entry['hand']} differs from {delta}")

    if entry["uniprot"]:
        check_uniprot_name(entry, delta, psi, entries_names)

    return dict(structure=s, delta=delta, charge=charge, text=text, mass=mass,
                accession=accession, reference_mass=reference_mass,
                key=Chem.MolToSmiles(back))


def stretched(points, bonds):
    """RDKit shortens a bond to an end atom (a carbonyl oxygen) where a crowded group sits
    next to it; the end atom moves out to the full bond length along the same direction."""
    points = list(points)
    degree = {}
    for a, b in bonds:
        degree[a] = degree.get(a, 0) + 1
        degree[b] = degree.get(b, 0) + 1
    for a, b in bonds:
        for inner, end in ((a, b), (b, a)):
            length = math.dist(points[inner], points[end])
            if degree[end] == 1 and degree[inner] > 1 and 0 < length < 0.9 * BOND:
                k = BOND / length
                points[end] = (points[inner][0] + (points[end][0] - points[inner][0]) * k,
                               points[inner][1] + (points[end][1] - points[inner][1]) * k)
    return points


def geometry_problem(points, bonds):
    """None for a drawing with bonds of about the residue bond length and no atoms closer
    than half a bond."""
    for a, b in bonds:
        length = math.dist(points[a], points[b])
        if not 0.6 < length < 1.05:
            return f"bond {a + 1}-{b + 1} is {length:.3f} long"
    for i in range(len(points)):
        for j in range(i + 1, len(points)):
            if math.dist(points[i], points[j]) < 0.4:
                return f"atoms {i + 1} and {j + 1} overlap"
    return None


def check_geometry(name, s):
    problem = geometry_problem([a[1:3] for a in s.atoms], [(a, b) for a, b, _, _ in s.bonds])
    if problem:
        fail(f"{name}: {problem}")


def check_uniterms(by_name, psi, results):
    for name, terminal, code in UNITERMS:
        entry = by_name[("N" if terminal in TERMINAL_N else "C", terminal)]
        terms = [t for t in psi.get(name, []) if t.get("Origin") in (code, "X")]
        if not terms:
            fail(f"UniProt terminal name {name!r}: not in PSI-MOD on {code}")
        term = terms[0]
        spec = f"{entry['kind']}-term"
        if term.get("TermSpec") != spec:
            fail(f"{name!r}: PSI-MOD {term['id']} is {term.get('TermSpec')}, not {spec}")
        delta = results[entry["name"], entry["kind"]]["delta"]
        # N-formylmethionine is defined from the initiator fMet itself: no difference.
        if name != "N-formylmethionine" and psi_formula(term["DiffFormula"]) != delta:
            fail(f"{name!r}: PSI-MOD {term['id']} {term['DiffFormula']} vs {delta}")


TERMINAL_N = {e["name"] for e in ENTRIES if e["kind"] == "N"}


def check_names():
    namespaces = {}
    for e in ENTRIES:
        space = namespaces.setdefault(e["kind"], {})
        names = [e["name"]] + e["alt"] + ([e["uniprot"]] if storable_uniprot(e) else [])
        for n in names:
            problem = uniprot_problem(n) if n == e["uniprot"] else name_problem(n)
            if problem:
                fail(f"{e['name']}: name {n!r}: {problem}")
            if n.upper() in space:
                fail(f"name {n!r} of {e['name']} is also a name of {space[n.upper()]}")
            space[n.upper()] = e["name"]
        if len(e["name"]) > 17:
            fail(f"{e['name']}: longer than 17 characters")


def uniprot_problem(name):
    """The UniProt name rule: the modification name rules with single inner blanks."""
    if not name:
        return "blank"
    if name != name.strip(" ") or "  " in name:
        return "blank at an end or two blanks in a row"
    return name_problem(name.replace(" ", "_"))


def storable_uniprot(entry):
    """A UniProt name leads the registry to one modification: a name PSI-MOD gives to
    several of ours ("O-linked (GlcNAc)" on Ser and Thr) stays in their comments."""
    name = entry["uniprot"]
    if not name or uniprot_problem(name) is not None:
        return False
    return sum(1 for e in ENTRIES if (e["uniprot"] or "").upper() == name.upper()) == 1


# --- writing --------------------------------------------------------------------------------


def escape_comment(text):
    return (text.replace("\\", "\\\\").replace("\r", "").replace("\n", "\\n")
            .replace("\t", "\\t"))


def sd_record(entry, result):
    molfile = molfile_text(result["structure"]).rstrip("\n")
    lines = molfile.split("\n")
    kind = entry["kind"]
    uniprot = entry["uniprot"] if storable_uniprot(entry) else ""
    comment = entry["comment"]
    if entry["uniprot"] and not uniprot:
        comment += f". UniProt feature name: {entry['uniprot']}"
    fields = [
        ("id", entry["id"]),
        ("primary_name", entry["name"]),
        ("type", f"{entry['site']}-residue" if kind == "R" else f"{kind}-terminal"),
        ("unique_extra_key", entry["extra"]),
        ("uniprot_name", uniprot),
        ("uniprot_name_dform", ""),
        ("gpmaw_name", ""),
        ("comments", escape_comment(comment)),
        ("flags", "NY"),
    ]
    for field, value in fields:
        lines.append(f">  <{field}>")
        if value:
            lines.append(value)
        lines.append("")
    lines.append("$$$$")
    return "".join(line + CRLF for line in lines)


def tab_file(header, rows):
    return "".join("\t".join(row) + CRLF for row in [header] + rows)


def main():
    unimod = load_unimod()
    psi = load_psi_mod()
    entries_names = load_uniprot_entries()
    check_names()
    results = {}
    by_name = {}
    keys = {}
    for entry in ENTRIES:
        entry["id"] = record_id("vantrel-default-mod", endpoint(entry), entry["name"])
        result = check_entry(entry, unimod, psi, entries_names)
        results[entry["name"], entry["kind"]] = result
        by_name[(entry["kind"], entry["name"])] = entry
        same = (entry["kind"], result["key"], entry["extra"])
        if same in keys:
            fail(f"{entry['name']} has the structure of {keys[same]}")
        keys[same] = entry["name"]
    check_uniterms(by_name, psi, results)

    entries = sorted(ENTRIES, key=lambda e: e["id"])
    sd = "".join(sd_record(e, results[e["name"], e["kind"]]) for e in entries)

    alt_rows = []
    for e in ENTRIES:
        terminal = " " if e["kind"] == "R" else e["kind"]
        for alt in e["alt"]:
            alt_rows.append([record_id("vantrel-default-alt", endpoint(e), e["name"], alt), alt,
                             e["name"], terminal, "", "", "NY"])
    alt_rows.sort()

    uniterm_rows = []
    for name, terminal, code in UNITERMS:
        end = "N" if terminal in TERMINAL_N else "C"
        uniterm_rows.append([record_id("vantrel-default-uniterm", end, name), name, end,
                             terminal, code, "", "", "", "NY"])
    uniterm_rows.sort()

    fixture = [["id", "name", "kind", "difference_formula", "mono_mass", "unimod_accession",
                "unimod_mono_mass"]]
    for e in entries:
        r = results[e["name"], e["kind"]]
        fixture.append([e["id"], e["name"], e["kind"], r["text"], f"{r['mass']:.6f}",
                        r["accession"] or "-",
                        f"{r['reference_mass']:.6f}" if r["reference_mass"] is not None
                        else "-"])

    OUT_DIR.mkdir(parents=True, exist_ok=True)
    REFERENCE_DIR.mkdir(parents=True, exist_ok=True)
    (OUT_DIR / f"{BASE_NAME}.sdf").write_bytes(sd.encode("ascii"))
    (OUT_DIR / f"{BASE_NAME}.altnames.tsv").write_bytes(tab_file(
        ["id", "alt_name", "primary_name", "primary_name_terminal", "transform", "comments",
         "flags"], alt_rows).encode("ascii"))
    (OUT_DIR / f"{BASE_NAME}.uniterms.tsv").write_bytes(tab_file(
        ["id", "name", "terminal", "terminal_mod_name", "residue_code", "residue_mod_name",
         "residue_transform", "comments", "flags"], uniterm_rows).encode("ascii"))
    (REFERENCE_DIR / "unimod_check.tsv").write_text(
        "".join("\t".join(row) + "\n" for row in fixture))

    for e in ENTRIES:
        r = results[e["name"], e["kind"]]
        where = e["site"] if e["kind"] == "R" else e["kind"] + "-term"
        print(f"{e['name']:<18} {where:<7} {r['text']:<16} {r['mass']:>11.6f} "
              f"{r['accession'] or 'by hand'}")
    print(f"{len(ENTRIES)} modifications, {len(alt_rows)} alternative names, "
          f"{len(uniterm_rows)} UniProt terminal names")


if __name__ == "__main__":
    try:
        main()
    except Failure as error:
        print(f"make_default_modifications: {error}", file=sys.stderr)
        sys.exit(1)
