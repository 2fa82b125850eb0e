#!/usr/bin/python3
"""The library beside its peers, in one process and one run: each figure is a ratio of our time
to the peer's, both measured in the same round, the rounds interleaved; the median ratio over the
rounds is the figure (below 1.0: we are faster).

  masses:  the average mass of a protein through the C interface (VntlDsk_protein_mw, code 2001)
           against BioPython's ProteinAnalysis(text).molecular_weight(); and the formula and both
           masses (three calls) against ProteinAnalysis's two weights and a formula summed from
           its amino-acid counts. 30 to 30,000 residues, random-like and repeating sequences.
  fasta:   every record of bench/data/proteins_680.fasta as a sequence text through the C
           interface (code 1006 per record) against SeqIO.parse over the file.
  inchi:   the InChIKey of a 30-residue peptide from its HVK text (code 1022) against the InChI
           library's own call on the peptide's molfile (MakeINCHIFromMolfileText and
           GetINCHIKeyFromINCHI, its standard options).
  png:     a small molecule's picture as PNG bytes (renderers_bench BM_SmallMoleculePng, run as
           a program in each round) against RDKit's MolDraw2DCairo of the same molfile at the
           same size.

Run on a quiet core of a Release build:
  /usr/bin/python3 bench/peer_ratios.py --build build/release --cpu 5 [masses fasta inchi png]
With --previous and an earlier Release build (of the commit before a change, in a folder beside
it), the masses of both libraries are timed in the same rounds against the same peer:
  /usr/bin/python3 bench/peer_ratios.py --build build/release --previous build/base --cpu 5 \
      masses --lengths 30 300 3000
The process pins itself (and the programs it starts) to the one core given.
"""
import argparse
import ctypes
import json
import os
import pathlib
import random
import statistics
import subprocess
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
FASTA = ROOT / "bench/data/proteins_680.fasta"
ALPHABET = "ACDEFGHIKLMNPQRSTVWY"

# In-chain residue formulas (C, H, N, O, S): the free amino acid less one water.
RESIDUE_ATOMS = {
    "A": (3, 5, 1, 1, 0), "C": (3, 5, 1, 1, 1), "D": (4, 5, 1, 3, 0), "E": (5, 7, 1, 3, 0),
    "F": (9, 9, 1, 1, 0), "G": (2, 3, 1, 1, 0), "H": (6, 7, 3, 1, 0), "I": (6, 11, 1, 1, 0),
    "K": (6, 12, 2, 1, 0), "L": (6, 11, 1, 1, 0), "M": (5, 9, 1, 1, 1), "N": (4, 6, 2, 2, 0),
    "P": (5, 7, 1, 1, 0), "Q": (5, 8, 2, 2, 0), "R": (6, 12, 4, 1, 0), "S": (3, 5, 1, 2, 0),
    "T": (4, 7, 1, 2, 0), "V": (5, 9, 1, 1, 0), "W": (11, 10, 2, 1, 0), "Y": (9, 9, 1, 2, 0),
}


def repeating(length):
    return (ALPHABET * (length // len(ALPHABET) + 1))[:length]


def random_like(length, seed=39):
    pick = random.Random(seed + length)
    return "".join(pick.choice(ALPHABET) for _ in range(length))


class Library:
    """The core library through ctypes, as a Python client calls it."""

    def __init__(self, path):
        self.lib = ctypes.CDLL(str(path))
        self.lib.VntlDsk_latest_error_message.restype = ctypes.c_char_p
        self.lib.VntlDsk_unary_protein_func.argtypes = [
            ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p,
            ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_int)]
        self.lib.VntlDsk_protein_mw.argtypes = [
            ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(ctypes.c_double)]
        self.text = ctypes.c_char_p()
        self.length = ctypes.c_int()
        self.mass = ctypes.c_double()

    def unary(self, protein, code):
        if self.lib.VntlDsk_unary_protein_func(protein, code, None, ctypes.byref(self.text),
                                               ctypes.byref(self.length)) != 0:
            raise RuntimeError(self.lib.VntlDsk_latest_error_message().decode())
        return ctypes.string_at(self.text, self.length.value)

    def mw(self, protein, code):
        if self.lib.VntlDsk_protein_mw(protein, code, ctypes.byref(self.mass)) != 0:
            raise RuntimeError(self.lib.VntlDsk_latest_error_message().decode())
        return self.mass.value


def per_call(call, seconds=0.05):
    """Seconds per call: as many calls as fill about `seconds`, timed together."""
    number = 1
    while True:
        start = time.perf_counter()
        for _ in range(number):
            call()
        elapsed = time.perf_counter() - start
        if elapsed >= seconds or number >= 1 << 20:
            return elapsed / number
        number *= 2 if elapsed <= 0 else max(2, min(10, int(seconds / elapsed) + 1))


def compare(label, ours, peer, rounds, previous=None):
    """Interleaves our calls and the peer's (and the previous build's, when given); prints the
    median times and the median ratio of each build to the peer."""
    builds = [("ours", ours)] + ([("previous", previous)] if previous else [])
    calls = [call for _, call in builds] + [peer]
    for call in calls:  # warm them all
        call()
    times = [[] for _ in calls]
    for k in range(rounds):
        # Each round starts with another of them, so that none always runs first.
        shift = k % len(calls)
        for j in list(range(shift, len(calls))) + list(range(shift)):
            times[j].append(per_call(calls[j]))
    for (name, _), mine in zip(builds, times):
        ratios = [a / b for a, b in zip(mine, times[-1])]
        print(f"{label:<46} {name:<8} {statistics.median(mine) * 1e6:11.2f} us   "
              f"peer {statistics.median(times[-1]) * 1e6:11.2f} us   "
              f"ratio {statistics.median(ratios):6.3f}  "
              f"(rounds {min(ratios):.3f}-{max(ratios):.3f})", flush=True)


def masses(library, rounds, lengths, previous=None):
    from Bio.SeqUtils.ProtParam import ProteinAnalysis

    def peer_formula(analysis):
        totals = [0, 2, 0, 1, 0]  # one water
        for letter, count in analysis.count_amino_acids().items():
            for k, atoms in enumerate(RESIDUE_ATOMS[letter]):
                totals[k] += count * atoms
        return " ".join(f"{symbol}{n}" for symbol, n in zip("CHNOS", totals) if n)

    def peer_all(text):
        average = ProteinAnalysis(text).molecular_weight()
        mono = ProteinAnalysis(text, monoisotopic=True)
        return peer_formula(mono), average, mono.molecular_weight()

    for kind, make in (("random-like", random_like), ("repeating", repeating)):
        for length in lengths:
            text = make(length)
            protein = f"H-{text}-OH".encode()
            peer_average = ProteinAnalysis(text).molecular_weight()
            ours_average = library.mw(protein, 2001)
            # Both must weigh the same protein: BioPython's weights are rounded to 4 decimals
            # a residue.
            assert abs(ours_average - peer_average) < 1e-3 * length + 0.01, (
                ours_average, peer_average)
            def average(build):
                return lambda: build.mw(protein, 2001)

            def three_calls(build):
                return lambda: (build.unary(protein, 1007), build.mw(protein, 2001),
                                build.mw(protein, 2002))

            if previous:
                assert three_calls(previous)() == three_calls(library)(), "the builds differ"
            compare(f"average mass, {kind} {length}", average(library),
                    lambda: ProteinAnalysis(text).molecular_weight(), rounds,
                    previous and average(previous))
            compare(f"formula and masses, {kind} {length}", three_calls(library),
                    lambda: peer_all(text), rounds, previous and three_calls(previous))


def fasta(library, rounds):
    from Bio import SeqIO

    def ours():
        text = FASTA.read_bytes()
        sequences = []
        start = 0
        while start < len(text):
            end = text.find(b"\n>", start)
            end = len(text) if end < 0 else end + 1
            sequences.append(library.unary(text[start:end], 1006))
            start = end
        return sequences

    def peer():
        return [str(record.seq) for record in SeqIO.parse(str(FASTA), "fasta")]

    ours_sequences = [s.decode() for s in ours()]
    assert ours_sequences == peer(), "the two readers disagree"
    compare(f"FASTA file, {len(ours_sequences)} records", ours, peer, rounds)


def inchi(library, rounds):
    inchi_library = ctypes.CDLL("libinchi.so.1.07")

    class Output(ctypes.Structure):
        _fields_ = [("inchi", ctypes.c_char_p), ("aux_info", ctypes.c_char_p),
                    ("message", ctypes.c_char_p), ("log", ctypes.c_char_p)]

    inchi_library.MakeINCHIFromMolfileText.argtypes = [
        ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(Output)]
    inchi_library.FreeINCHI.argtypes = [ctypes.POINTER(Output)]
    key = ctypes.create_string_buffer(32)
    extra1 = ctypes.create_string_buffer(80)
    extra2 = ctypes.create_string_buffer(80)
    protein = ("H-" + "".join(("{d}" if i % 7 == 3 else "") + ALPHABET[i % 20]
                              for i in range(30)) + "-OH").encode()
    molfile = library.unary(protein, 1013)
    options = b"-WarnOnEmptyStructure -ChiralFlagON"

    def peer():
        output = Output()
        inchi_library.MakeINCHIFromMolfileText(molfile, options, ctypes.byref(output))
        inchi_library.GetINCHIKeyFromINCHI(output.inchi, 0, 0, key, extra1, extra2)
        inchi_library.FreeINCHI(ctypes.byref(output))
        return key.value

    assert library.unary(protein, 1022) == peer(), "the two keys differ"
    compare("InChIKey, 30-residue peptide", lambda: library.unary(protein, 1022), peer, rounds)
    # No peer maps a structure onto a protein; the time alone.
    for length in (30, 300):
        drawn = library.unary(("H-" + random_like(length) + "-OH").encode(), 1013)
        times = [per_call(lambda: library.unary(drawn, 1008)) for _ in range(rounds)]
        print(f"{'molfile of ' + str(length) + ' residues as HVK (1008)':<46} "
              f"ours {statistics.median(times) * 1e6:11.2f} us", flush=True)


def png(build, rounds):
    from rdkit import Chem
    from rdkit.Chem.Draw import rdMolDraw2D

    program = build / "bench/renderers_bench"

    def ours_run():
        out = subprocess.run([str(program), "--benchmark_filter=BM_SmallMoleculePng$",
                              "--benchmark_format=json", "--benchmark_min_time=0.2"],
                             check=True, capture_output=True, text=True).stdout
        run = json.loads(out)["benchmarks"][0]
        return run, run["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3}[run["time_unit"]]

    run, _ = ours_run()
    molecule = Chem.MolFromMolBlock(pathlib.Path(run["label"]).read_text(), removeHs=False)
    width, height = int(run["width"]), int(run["height"])

    def peer():
        drawer = rdMolDraw2D.MolDraw2DCairo(width, height)
        drawer.DrawMolecule(molecule)
        drawer.FinishDrawing()
        return drawer.GetDrawingText()

    mine, theirs, ratios = [], [], []
    for _ in range(rounds):
        _, ours_time = ours_run()
        peer_time = per_call(peer, 0.2)
        mine.append(ours_time)
        theirs.append(peer_time)
        ratios.append(ours_time / peer_time)
    print(f"{'PNG of a small molecule ' + str(width) + 'x' + str(height):<46} "
          f"ours {statistics.median(mine) * 1e6:11.2f} us   "
          f"peer {statistics.median(theirs) * 1e6:11.2f} us   "
          f"ratio {statistics.median(ratios):6.3f}  (rounds {min(ratios):.3f}-{max(ratios):.3f}); "
          f"bytes ours {int(run['png_bytes'])}, peer {len(peer())}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=str(ROOT / "build/release"))
    parser.add_argument("--cpu", type=int, help="the one core to run on")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--previous", help="an earlier build, whose masses are timed in the "
                        "same rounds for a before-and-after figure")
    parser.add_argument("--lengths", type=int, nargs="+", default=[30, 300, 3000, 30000],
                        help="the protein lengths of the masses")
    parser.add_argument("parts", nargs="*", default=["masses", "fasta", "inchi", "png"])
    arguments = parser.parse_args()
    if arguments.cpu is not None:
        os.sched_setaffinity(0, {arguments.cpu})
    build = pathlib.Path(arguments.build).resolve()
    library = Library(build / "core/api/libvantrel_desktop.so.5")
    for part in arguments.parts:
        if part == "png":
            png(build, arguments.rounds)
        elif part == "masses":
            previous = arguments.previous and Library(
                pathlib.Path(arguments.previous).resolve() / "core/api/libvantrel_desktop.so.5")
            masses(library, arguments.rounds, arguments.lengths, previous)
        else:
            globals()[part](library, arguments.rounds)


if __name__ == "__main__":
    main()
