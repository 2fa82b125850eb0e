#!/usr/bin/python3
"""Writes the peptide molfiles that bench/mdl_bench.cpp reads and writes.

Run once with Debian's python3-rdkit:  /usr/bin/python3 tools/make_peptide_molfiles.py
The output (bench/data/peptide_<n>.mol) is committed; builds never need RDKit.
Also prints how long RDKit takes to parse each file without sanitizing, the figure the
benchmark is compared with.
"""
import pathlib
import random
import sys
import time

from rdkit import Chem
from rdkit.Chem import AllChem

OUT = pathlib.Path(__file__).resolve().parent.parent / "bench" / "data"
RESIDUES = "ARNDCEQGHILKMFPSTWYV"


def sequence(length):
    # The same residues on every run, so the files only change when this script does.
    rng = random.Random(length)
    return "".join(rng.choice(RESIDUES) for _ in range(length))


# Residues laid out by RDKit in one piece; longer peptides repeat that layout side by side,
# since laying out thousands of residues at once takes RDKit hours.
TILE = 300


def residue_key(atom):
    info = atom.GetPDBResidueInfo()
    return info.GetResidueNumber(), info.GetName()


_tiles = {}


def laid_out_tile():
    if "tile" not in _tiles:
        tile = Chem.MolFromSequence(sequence(TILE))
        AllChem.Compute2DCoords(tile)
        _tiles["tile"] = tile
    return _tiles["tile"]


def lay_out(mol, length):
    if length < TILE:
        AllChem.Compute2DCoords(mol)
        return
    tile = laid_out_tile()
    tile_conf = tile.GetConformer()
    positions = {residue_key(a): tile_conf.GetAtomPosition(a.GetIdx()) for a in tile.GetAtoms()}
    xs = [tile_conf.GetAtomPosition(i).x for i in range(tile.GetNumAtoms())]
    width = max(xs) - min(xs) + 3.0
    conf = Chem.Conformer(mol.GetNumAtoms())
    conf.Set3D(False)
    for atom in mol.GetAtoms():
        number, name = residue_key(atom)
        copy, position = divmod(number - 1, TILE)
        point = positions.get((position + 1, name))
        if point is None:  # the C-terminal oxygen: only the tile's last residue has it
            point = positions[(TILE, name)]
        conf.SetAtomPosition(atom.GetIdx(), (point.x + copy * width, point.y, 0.0))
    mol.RemoveAllConformers()
    mol.AddConformer(conf)


def write(length):
    # The tiles repeat their residues too, so that every tile matches the layout.
    mol = Chem.MolFromSequence((sequence(min(length, TILE)) * (length // TILE + 1))[:length])
    lay_out(mol, length)
    Chem.WedgeMolBonds(mol, mol.GetConformer())
    mol.SetProp("_Name", "peptide of %d residues" % length)
    # V2000 cannot hold 1000 atoms or more.
    text = Chem.MolToMolBlock(mol, forceV3000=mol.GetNumAtoms() >= 1000)
    path = OUT / ("peptide_%d.mol" % length)
    path.write_text(text)
    return path


def parse_time(path, seconds=3.0):
    """Mean seconds of one unsanitized parse, as RDKit reads a molfile it is given."""
    text = path.read_text()
    runs = 0
    start = time.perf_counter()
    while True:
        Chem.MolFromMolBlock(text, sanitize=False, removeHs=False)
        runs += 1
        elapsed = time.perf_counter() - start
        if elapsed >= seconds and runs >= 5:
            return elapsed / runs


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    paths = [write(n) for n in (30, 300, 3000)]
    if "--no-timing" not in sys.argv:
        for path in paths:
            print("%s: RDKit unsanitized parse %.3f ms" % (path.name, parse_time(path) * 1e3))


if __name__ == "__main__":
    main()
