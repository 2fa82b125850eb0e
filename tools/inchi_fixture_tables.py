#!/usr/bin/python3
"""Prints 2D drawings of a few stereo molecules as C++ tables for the InChI tests.

Run with Debian's /usr/bin/python3 (python3-rdkit). Each table row of atoms is
{symbol, x, y[, charge]}; each bond row is {first atom, second atom, order, stereo} with
0-based atoms, Kekule orders and stereo 1 (wedge from the first atom), -1
(hash from the first atom) or 0.
"""
from rdkit import Chem
from rdkit.Chem import AllChem

MOLECULES = {
    "caffeine": "Cn1cnc2c1c(=O)n(C)c(=O)n2C",
    "benzene": "c1ccccc1",
    "acetate": "CC(=O)[O-]",
    "beta_d_glucopyranose": "OC[C@H]1O[C@@H](O)[C@H](O)[C@@H](O)[C@@H]1O",
}


def tables(name, smiles):
    mol = Chem.MolFromSmiles(smiles)
    AllChem.Compute2DCoords(mol)
    Chem.WedgeMolBonds(mol, mol.GetConformer())
    Chem.Kekulize(mol, clearAromaticFlags=True)
    conf = mol.GetConformer()
    lines = [f"// {name}: {smiles}", f"const std::vector<AtomRow> k_{name}_atoms = {{"]
    for atom in mol.GetAtoms():
        pos = conf.GetAtomPosition(atom.GetIdx())
        charge = f", {atom.GetFormalCharge()}" if atom.GetFormalCharge() else ""
        lines.append(f'    {{"{atom.GetSymbol()}", {pos.x:.4f}, {pos.y:.4f}{charge}}},')
    lines.append("};")
    lines.append(f"const std::vector<BondRow> k_{name}_bonds = {{")
    for bond in mol.GetBonds():
        stereo = {Chem.BondDir.BEGINWEDGE: 1, Chem.BondDir.BEGINDASH: -1}.get(bond.GetBondDir(), 0)
        order = int(bond.GetBondTypeAsDouble())
        lines.append(f"    {{{bond.GetBeginAtomIdx()}, {bond.GetEndAtomIdx()}, {order}, {stereo}}},")
    lines.append("};")
    # Round trip through the drawing to show the wedges carry the intended stereo.
    block = Chem.MolToMolBlock(mol)
    again = Chem.MolFromMolBlock(block)
    same = Chem.MolToSmiles(again) == Chem.MolToSmiles(Chem.MolFromSmiles(smiles))
    lines.append(f"// stereo round trip through the drawing: {'ok' if same else 'DIFFERS'}")
    return "\n".join(lines)


if __name__ == "__main__":
    for name, smiles in MOLECULES.items():
        print(tables(name, smiles))
