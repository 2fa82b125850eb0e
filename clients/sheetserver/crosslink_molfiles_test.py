"""Peptides with several crosslinks in one chain are drawn with their bridges and cycles apart;
the molecule stays the one it was: RDKit reads each molfile the functions server writes
(VANTREL_AS_MOLFILE) and gives the canonical SMILES, stereo centres included, that it gave for
the molfile before such crosslinks were drawn apart (testdata/crosslink_molfiles.tsv, made by
tools/make_crosslink_molfile_fixtures.py).

    crosslink_molfiles_test.py SERVER HOME TABLE
"""
import json
import os
import subprocess
import sys
import unittest

from rdkit import Chem, RDLogger

SERVER, HOME, TABLE = sys.argv[1:4] if len(sys.argv) >= 4 else (None, None, None)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "calc", "pythonpath"))
import vantrel_sheet_client as client  # noqa: E402


def smiles_of(molfile):
    molecule = Chem.MolFromMolBlock(molfile, sanitize=True, removeHs=True)
    if molecule is None:
        return None
    Chem.AssignChiralTypesFromBondDirs(molecule)
    Chem.AssignStereochemistry(molecule, cleanIt=True, force=True)
    return Chem.MolToSmiles(molecule, isomericSmiles=True)


class CrosslinkMolfiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        RDLogger.DisableLog("rdApp.*")
        environment = dict(os.environ, VANTREL_FOR_SPREADSHEETS_5_HOME=HOME)
        cls.server = client.SheetServer(SERVER, environment)
        listing = subprocess.run([SERVER, "--method-table"], capture_output=True, check=True)
        table = json.loads(listing.stdout)
        cls.molfile = next(m["dispid"] for m in table["methods"]
                           if m["name"] == "VANTREL_AS_MOLFILE")
        with open(TABLE, encoding="utf-8") as rows:
            cls.rows = [line.rstrip("\n").split("\t") for line in rows
                        if not line.startswith(("#", "protein\t"))]

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def test_rdkit_reads_the_same_molecule(self):
        self.assertGreaterEqual(len(self.rows), 30)
        for protein, options, smiles in self.rows:
            with self.subTest(protein=protein, options=options):
                molfile = self.server.invoke(self.molfile, [protein, options])
                self.assertEqual(smiles_of(molfile), smiles)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
