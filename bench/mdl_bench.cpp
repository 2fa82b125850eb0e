// Reading and writing peptide molfiles of 30, 300 and 3,000 residues (V2000, then V3000 from
// 1,000 atoms on), made by tools/make_peptide_molfiles.py.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/mdl/mdl_writer.h"
#include "core/molecule/model/molecule.h"

namespace {

std::string peptide_molfile(int residues) {
    const std::string path =
        std::string(VANTREL_BENCH_DATA) + "/peptide_" + std::to_string(residues) + ".mol";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Cannot open " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void read_peptide(benchmark::State& state) {
    const std::string text = peptide_molfile(static_cast<int>(state.range(0)));
    quorvane::Molecule molecule;
    for (auto _ : state) {
        std::istringstream in(text);
        quorvane::MdlReader::instance().read(in, molecule);
        benchmark::DoNotOptimize(molecule.atoms.size());
    }
    state.counters["atoms"] = static_cast<double>(molecule.atoms.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void write_peptide(benchmark::State& state) {
    const std::string text = peptide_molfile(static_cast<int>(state.range(0)));
    quorvane::Molecule molecule;
    std::istringstream in(text);
    quorvane::MdlReader::instance().read(in, molecule);
    // One stream for every round, rewound, as a caller writing file after file keeps its
    // buffer: the time is the writer's, not the growth of a new stream's buffer.
    std::ostringstream out;
    for (auto _ : state) {
        out.seekp(0);
        quorvane::MdlWriter::instance().write(molecule, out);
        benchmark::DoNotOptimize(out.tellp());
    }
    state.counters["atoms"] = static_cast<double>(molecule.atoms.size());
}

}  // namespace

BENCHMARK(read_peptide)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(write_peptide)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
