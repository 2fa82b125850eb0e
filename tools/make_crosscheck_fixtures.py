#!/usr/bin/python3
"""Writes the cross-check molfiles and their reference values for crosscheck_test.cpp.

Run once with Debian's python3-rdkit:  /usr/bin/python3 tools/make_crosscheck_fixtures.py
The output under core/molecule/testdata/crosscheck/ is committed; the build and the tests
never need RDKit.

RDKit draws each molecule (2D coordinates, wedges, Kekule bonds) and writes it as a
V2000 molfile, and a subset also as V3000. The reference values come from outside our
C++ code path:
- InChI and InChIKey: the InChI library parses the molfile text itself
  (MakeINCHIFromMolfileText) with the options our generator uses for the file's chiral
  flag, then GetINCHIKeyFromINCHI.
- Formula, masses and charge: RDKit. The formula keeps isotopes apart ("[13C]", "[2H]");
  MolWt ignores the electron mass, ExactMolWt subtracts one electron mass per positive
  charge (checked below on NH4+).
"""
import ctypes
import pathlib

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem, Descriptors, rdMolDescriptors

OUT = pathlib.Path(__file__).resolve().parent.parent / "core" / "molecule" / "testdata" / "crosscheck"
LIBINCHI = "/usr/lib/x86_64-linux-gnu/libinchi.so.1.07"

# The option texts of core/molecule/inchi_input.cpp, picked by the molfile's chiral flag.
OPTIONS_CHIRAL = "-WarnOnEmptyStructure -ChiralFlagON -LargeMolecules"
OPTIONS_NOT_CHIRAL = "-WarnOnEmptyStructure -ChiralFlagOFF -LargeMolecules"

ELECTRON_MASS = 0.00054857990946

# A peptide above 200 heavy atoms: glucagon, all L.
GLUCAGON = "HSQGTFTSDYSKYLDSRRAQDFVQWLMNT"

# Name, SMILES, chiral flag written to the file, also written as V3000.
MOLECULES = [
    # Amino acids and peptides; stereo centres end up as wedges.
    ("glycine_zwitterion", "[NH3+]CC(=O)[O-]", 0, False),
    ("l_alanine", "N[C@@H](C)C(=O)O", 1, True),
    ("l_serine", "N[C@@H](CO)C(=O)O", 1, False),
    ("l_cysteine", "N[C@@H](CS)C(=O)O", 1, False),
    ("l_threonine", "C[C@@H](O)[C@H](N)C(=O)O", 1, True),
    ("l_threonine_chiral_flag_off", "C[C@@H](O)[C@H](N)C(=O)O", 0, False),
    ("l_isoleucine", "CC[C@H](C)[C@H](N)C(=O)O", 1, False),
    ("l_proline", "OC(=O)[C@@H]1CCCN1", 1, False),
    ("l_tryptophan", "N[C@@H](Cc1c[nH]c2ccccc12)C(=O)O", 1, False),
    ("l_histidine", "N[C@@H](Cc1c[nH]cn1)C(=O)O", 1, False),
    ("l_selenocysteine", "N[C@@H](C[SeH])C(=O)O", 1, False),
    ("l_alanine_explicit_h", "[H]N([H])[C@@]([H])(C([H])([H])[H])C(=O)O[H]", 1, True),
    ("l_argininium", "N[C@@H](CCCNC(N)=[NH2+])C(=O)O", 1, False),
    ("l_cystine", "N[C@@H](CSSC[C@H](N)C(=O)O)C(=O)O", 1, True),
    ("glutathione", "N[C@@H](CCC(=O)N[C@@H](CS)C(=O)NCC(=O)O)C(=O)O", 1, False),
    ("aspartame", "COC(=O)[C@H](Cc1ccccc1)NC(=O)[C@@H](N)CC(=O)O", 1, False),
    ("leu_enkephalin",
     "N[C@@H](Cc1ccc(O)cc1)C(=O)NCC(=O)NCC(=O)N[C@@H](Cc1ccccc1)C(=O)N[C@@H](CC(C)C)C(=O)O",
     1, True),
    ("glucagon", None, 1, True),
    # Sugars.
    ("beta_d_glucopyranose", "OC[C@H]1O[C@@H](O)[C@H](O)[C@@H](O)[C@@H]1O", 1, False),
    ("beta_d_ribofuranose", "OC[C@H]1O[C@@H](O)[C@H](O)[C@@H]1O", 1, False),
    ("sucrose",
     "OC[C@H]1O[C@H](O[C@]2(CO)O[C@H](CO)[C@@H](O)[C@@H]2O)[C@H](O)[C@@H](O)[C@@H]1O", 1, True),
    # Drugs.
    ("aspirin", "CC(=O)Oc1ccccc1C(=O)O", 0, False),
    ("ibuprofen_racemic", "CC(C)Cc1ccc(cc1)[C@H](C)C(=O)O", 0, False),
    ("paracetamol", "CC(=O)Nc1ccc(O)cc1", 0, False),
    ("penicillin_g", "CC1(C)S[C@@H]2[C@H](NC(=O)Cc3ccccc3)C(=O)N2[C@H]1C(=O)O", 1, True),
    ("cholesterol",
     "CC(C)CCC[C@@H](C)[C@H]1CC[C@H]2[C@@H]3CC=C4C[C@@H](O)CC[C@]4(C)[C@H]3CC[C@]12C", 1, False),
    ("caffeine", "Cn1cnc2c1c(=O)n(C)c(=O)n2C", 0, False),
    ("diclofenac", "OC(=O)Cc1ccccc1Nc1c(Cl)cccc1Cl", 0, False),
    # E/Z alkenes.
    ("fumaric_acid", "OC(=O)/C=C/C(=O)O", 0, False),
    ("maleic_acid", "OC(=O)/C=C\\C(=O)O", 0, True),
    ("e_stilbene", "c1ccc(cc1)/C=C/c1ccccc1", 0, False),
    ("oleic_acid", "CCCCCCCC/C=C\\CCCCCCCC(=O)O", 0, False),
    # Ring stereo.
    ("trans_1_2_dimethylcyclohexane_s_s", "C[C@H]1CCCC[C@@H]1C", 1, False),
    ("cis_1_2_dimethylcyclohexane", "C[C@H]1CCCC[C@H]1C", 1, False),
    # Charged species.
    ("acetate", "CC(=O)[O-]", 0, False),
    ("tetramethylammonium", "C[N+](C)(C)C", 0, False),
    ("ammonium", "[NH4+]", 0, True),
    ("l_carnitine", "C[N+](C)(C)C[C@@H](O)CC(=O)[O-]", 1, True),
    ("guanidinium", "NC(N)=[NH2+]", 0, False),
    ("nitrobenzene", "[O-][N+](=O)c1ccccc1", 0, False),
    ("pyridine_n_oxide", "[O-][n+]1ccccc1", 0, False),
    ("phenolate", "[O-]c1ccccc1", 0, False),
    ("trimethylsulfonium", "C[S+](C)C", 0, False),
    ("tetraphenylphosphonium", "c1ccc(cc1)[P+](c1ccccc1)(c1ccccc1)c1ccccc1", 0, False),
    ("cyclopentadienide", "[CH-]1C=CC=C1", 0, False),
    ("tropylium", "[CH+]1C=CC=CC=C1", 0, False),
    ("sodium_acetate", "CC(=O)[O-].[Na+]", 0, False),
    ("hydronium", "[OH3+]", 0, False),
    ("benzenediazonium", "N#[N+]c1ccccc1", 0, False),
    ("methyl_azide", "CN=[N+]=[N-]", 0, False),
    ("carbon_monoxide", "[C-]#[O+]", 0, False),
    ("sulfate", "[O-]S(=O)(=O)[O-]", 0, False),
    ("nitrate", "[O-][N+](=O)[O-]", 0, False),
    ("tetrafluoroborate", "F[B-](F)(F)F", 0, False),
    ("perchlorate", "[O-]Cl(=O)(=O)=O", 0, False),
    # Isotopes.
    ("acetic_acid_13c2", "[13CH3][13C](=O)O", 0, True),
    ("chloroform_d", "[2H]C(Cl)(Cl)Cl", 0, False),
    ("dmso_d6", "[2H]C([2H])([2H])S(=O)C([2H])([2H])[2H]", 0, True),
    ("glycine_15n", "[15NH2]CC(=O)O", 0, False),
    ("acetic_acid_18o", "CC(=O)[18OH]", 0, False),
    ("l_alanine_13c_2h", "[2H][C@@](N)([13CH3])C(=O)O", 1, False),
    ("tritiated_water", "[3H]O[3H]", 0, False),
    ("iodophenol_125i", "[125I]c1ccc(O)cc1", 0, False),
    # Aromatic heterocycles.
    ("pyridine", "c1ccncc1", 0, False),
    ("imidazole", "c1c[nH]cn1", 0, False),
    ("indole", "c1ccc2[nH]ccc2c1", 0, False),
    ("adenine", "Nc1ncnc2[nH]cnc12", 0, False),
    ("guanine", "NC1=Nc2[nH]cnc2C(=O)N1", 0, True),
    # Sulfur and phosphorus.
    ("ethanethiol", "CCS", 0, False),
    ("dimethyl_disulfide", "CSSC", 0, False),
    ("sulfanilamide", "Nc1ccc(cc1)S(N)(=O)=O", 0, True),
    ("dmso", "CS(C)=O", 0, False),
    ("r_methyl_phenyl_sulfoxide", "C[S@@](=O)c1ccccc1", 1, False),
    ("methyl_hydrogen_sulfate", "COS(=O)(=O)O", 0, False),
    ("sulfur_hexafluoride", "FS(F)(F)(F)(F)F", 0, False),
    ("phosphoric_acid", "OP(=O)(O)O", 0, False),
    ("hydrogen_phosphate", "OP(=O)([O-])[O-]", 0, False),
    ("o_phospho_l_serine", "N[C@@H](COP(=O)(O)O)C(=O)O", 1, False),
    ("atp",
     "Nc1ncnc2n(cnc12)[C@@H]1O[C@H](COP(=O)(O)OP(=O)(O)OP(=O)(O)O)[C@@H](O)[C@H]1O", 1, True),
    # Halogens.
    ("halothane", "FC(F)(F)C(Cl)Br", 0, False),
    ("iodobenzene", "Ic1ccccc1", 0, False),
    ("iodobenzene_diacetate", "CC(=O)OI(OC(C)=O)c1ccccc1", 0, False),
    # Boron, silicon and metals.
    ("phenylboronic_acid", "OB(O)c1ccccc1", 0, False),
    ("triphenylphosphine_oxide", "O=P(c1ccccc1)(c1ccccc1)c1ccccc1", 0, False),
    ("cisplatin", "N[Pt](N)(Cl)Cl", 0, False),
    ("sodium_metal", "[Na]", 0, False),
    # Macrocycles.
    ("crown_18_6", "C1COCCOCCOCCOCCOCCO1", 0, False),
    ("porphine", "c1cc2cc3ccc(cc4ccc(cc5ccc(cc1n2)[nH]5)n4)[nH]3", 0, True),
]


class InChIOutput(ctypes.Structure):
    _fields_ = [("szInChI", ctypes.c_char_p), ("szAuxInfo", ctypes.c_char_p),
                ("szMessage", ctypes.c_char_p), ("szLog", ctypes.c_char_p)]


class InChILibrary:
    def __init__(self):
        lib = ctypes.CDLL(LIBINCHI)
        lib.MakeINCHIFromMolfileText.argtypes = [ctypes.c_char_p, ctypes.c_char_p,
                                                 ctypes.POINTER(InChIOutput)]
        lib.MakeINCHIFromMolfileText.restype = ctypes.c_int
        lib.FreeINCHI.argtypes = [ctypes.POINTER(InChIOutput)]
        lib.GetINCHIKeyFromINCHI.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_int,
                                             ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p]
        lib.GetINCHIKeyFromINCHI.restype = ctypes.c_int
        self.lib = lib

    def inchi(self, molfile, chiral):
        options = ctypes.create_string_buffer((OPTIONS_CHIRAL if chiral else OPTIONS_NOT_CHIRAL)
                                              .encode())
        out = InChIOutput()
        code = self.lib.MakeINCHIFromMolfileText(molfile.encode(), options, ctypes.byref(out))
        inchi = out.szInChI.decode() if out.szInChI else ""
        message = out.szMessage.decode() if out.szMessage else ""
        self.lib.FreeINCHI(ctypes.byref(out))
        if code not in (0, 1) or not inchi:
            raise RuntimeError(f"InChI library code {code}: {message}")
        return inchi, message

    def key(self, inchi):
        key = ctypes.create_string_buffer(32)
        extra1 = ctypes.create_string_buffer(80)
        extra2 = ctypes.create_string_buffer(80)
        code = self.lib.GetINCHIKeyFromINCHI(inchi.encode(), 0, 0, key, extra1, extra2)
        if code != 0:
            raise RuntimeError(f"InChIKey code {code} for {inchi}")
        return key.value.decode()


def molecule(name, smiles, chiral):
    if smiles is None:
        mol = Chem.MolFromSequence(GLUCAGON)
    else:
        params = Chem.SmilesParserParams()
        params.removeHs = "[H]" not in smiles  # keeps hydrogens drawn on purpose
        mol = Chem.MolFromSmiles(smiles, params)
    AllChem.Compute2DCoords(mol)
    mol.SetProp("_Name", name)
    mol.SetIntProp("_MolFileChiralFlag", chiral)
    return mol


def check_drawing(name, mol, molfile):
    """The drawing must carry the stereo and the isotopes of the SMILES."""
    again = Chem.MolFromMolBlock(molfile, removeHs=False)
    expected = Chem.MolToSmiles(mol)
    if Chem.MolToSmiles(Chem.RemoveHs(again)) != Chem.MolToSmiles(Chem.RemoveHs(mol)):
        raise RuntimeError(f"{name}: drawing reads back as {Chem.MolToSmiles(again)}, "
                           f"not {expected}")


def reference_row(file_name, mol, molfile, chiral, inchi_library):
    inchi, message = inchi_library.inchi(molfile, chiral)
    charge = Chem.GetFormalCharge(mol)
    return [file_name, inchi, inchi_library.key(inchi),
            rdMolDescriptors.CalcMolFormula(mol, separateIsotopes=True,
                                            abbreviateHIsotopes=False),
            f"{Descriptors.MolWt(mol):.6f}", f"{Descriptors.ExactMolWt(mol):.6f}",
            str(charge)], message


def check_mass_conventions():
    """ExactMolWt takes off an electron mass per positive charge; MolWt does not."""
    table = Chem.GetPeriodicTable()
    ammonium = Chem.MolFromSmiles("[NH4+]")
    neutral_sum = table.GetMostCommonIsotopeMass("N") + 4 * table.GetMostCommonIsotopeMass("H")
    exact_gap = neutral_sum - Descriptors.ExactMolWt(ammonium)
    average_sum = table.GetAtomicWeight("N") + 4 * table.GetAtomicWeight("H")
    average_gap = average_sum - Descriptors.MolWt(ammonium)
    assert abs(exact_gap - ELECTRON_MASS) < 1e-9, exact_gap
    assert abs(average_gap) < 1e-12, average_gap


def main():
    RDLogger.DisableLog("rdApp.warning")
    check_mass_conventions()
    OUT.mkdir(parents=True, exist_ok=True)
    inchi_library = InChILibrary()
    rows = [["file", "inchi", "inchi_key", "rdkit_formula", "rdkit_mol_wt", "rdkit_exact_mol_wt",
             "charge"]]
    for name, smiles, chiral, with_v3000 in MOLECULES:
        mol = molecule(name, smiles, chiral)
        texts = {"v2000": Chem.MolToMolBlock(mol)}
        if with_v3000:
            texts["v3000"] = Chem.MolToV3KMolBlock(mol)
        for version, text in texts.items():
            check_drawing(name, mol, text)
            file_name = f"{name}_{version}.mol"
            (OUT / file_name).write_text(text)
            row, message = reference_row(file_name, mol, text, chiral, inchi_library)
            rows.append(row)
            note = f"  [{message}]" if message else ""
            print(f"{file_name}: {mol.GetNumAtoms()} atoms {row[3]} {row[2]}{note}")
    (OUT / "reference.tsv").write_text("".join("\t".join(row) + "\n" for row in rows))
    print(f"{len(rows) - 1} files")


if __name__ == "__main__":
    main()
