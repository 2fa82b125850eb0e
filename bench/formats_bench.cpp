// Reading and writing the sequence file formats must grow linearly with the protein: 300,
// 3000 and 30000 residues, with modifications, D forms, bridges, lactam cycles and inline
// definitions throughout. Reading the 100 Swiss-Prot entries of the test data must be
// dominated by reading the file's lines. Reading the 680 records of a many-record FASTA file
// is the peer comparison: bench/peer_ratios.py reads it through the C interface beside
// BioPython's SeqIO.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>

#include "core/formats/fasta/fasta_reader.h"
#include "core/formats/fasta/fasta_writer.h"
#include "core/formats/gpmaw/gpmaw_reader.h"
#include "core/formats/gpmaw/gpmaw_writer.h"
#include "core/formats/helm/helm_writer.h"
#include "core/formats/uniprot/uniprot_reader.h"
#include "core/formats/uniprot/uniprot_writer.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/sequence_file_modifications.h"

namespace {

using namespace quorvane;

const std::string kFasta680 = std::string(VANTREL_BENCH_DATA) + "/proteins_680.fasta";
const std::string kSwiss100 =
    std::string(VANTREL_BENCH_DATA) + "/../../core/formats/testdata/uniprot/SWISS100.dat";

constexpr int kChainLength = 1500;
// FASTA states one chain only.
constexpr int kOneChain = 1 << 30;

// Chains of up to 1500 residues (or of chain_length) made of the motif C A K E G D S C L T: the two
// cysteines bridged, K and D joined by a lactam bond, S in the D form, every other G a chiral
// glycine modification (a known one) and every T an inline one.
void build(int residues, Protein& protein, int chain_length) {
    test::register_sequence_file_modifications();
    protein.clear();
    ModificationTranslator& own = protein.make_inline_translator();
    const ResidueModificationPtr inline_thr =
        own.register_modification("AcT", "", "", 'T', test::acetylated(17, 6), "", "");
    const ResidueModificationPtr methyl_glycine = default_translator().name2modification("MeG");
    const std::string motif = "CAKEGDSCLT";
    Chain* chain = nullptr;
    for (int i = 0; i < residues; ++i) {
        if (i % chain_length == 0) {
            chain = protein.add_chain("chain " + std::to_string(i / chain_length),
                                      static_cast<std::size_t>(std::min(chain_length, residues)));
        }
        Residue* residue = chain->add_residue_letter(motif[static_cast<std::size_t>(i % 10)]);
        const int at = i % 10;
        if (at == 4 && (i / 10) % 2 == 0) {
            residue->set_modification(methyl_glycine);
        } else if (at == 9) {
            residue->set_modification(inline_thr);
        } else if (at == 6) {
            residue->set_dform(true);
        }
        const auto& list = chain->residues();
        if (at == 7 && list.size() >= 8) {
            protein.add_disulfide_bridge(list[list.size() - 8].get(), residue, "");
        }
        if (at == 5 && list.size() >= 4) {
            protein.add_lactam_cycle(list[list.size() - 4].get(), residue, LactamCycle::kSideChain,
                                     LactamCycle::kSideChain, LactamCycle::kLactam);
        }
    }
    protein.normalize_crosslinks();
    protein.name = "benchmark protein";
    protein.set_id("BENCH_1");
}

template <class Write>
void bench_write(benchmark::State& state, Write write, int chain_length = kChainLength) {
    Protein protein;
    build(static_cast<int>(state.range(0)), protein, chain_length);
    // One stream for every round, rewound, as a caller writing file after file keeps its
    // buffer: the time is the writer's, not the growth of a new stream's buffer.
    std::ostringstream out;
    for (auto _ : state) {
        out.seekp(0);
        write(protein, out);
        benchmark::DoNotOptimize(out.tellp());
    }
    state.SetComplexityN(state.range(0));
}

template <class Write, class Read>
void bench_read(benchmark::State& state, Write write, Read read, int chain_length = kChainLength) {
    Protein protein;
    build(static_cast<int>(state.range(0)), protein, chain_length);
    std::ostringstream out;
    write(protein, out);
    const std::string text = out.str();
    for (auto _ : state) {
        Protein back;
        std::istringstream in(text);
        read(in, back);
        benchmark::DoNotOptimize(back.chains().size());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void fasta_write(const Protein& protein, std::ostream& out) {
    FastaWriter::instance().write(out, protein);
}
void fasta_read(std::istream& in, Protein& protein) {
    FastaReader::instance().read(in, protein);
}
void gpmaw_write(const Protein& protein, std::ostream& out) {
    GpmawWriter::instance().write(protein, out);
}
void gpmaw_read(std::istream& in, Protein& protein) {
    GpmawReader::instance().read(in, protein);
}
void uniprot_write(const Protein& protein, std::ostream& out) {
    UniprotWriter::instance().write(protein, out);
}
void uniprot_read(std::istream& in, Protein& protein) {
    UniprotReader::instance().read(in, protein);
}

void BM_FastaWrite(benchmark::State& state) {
    bench_write(state, fasta_write, kOneChain);
}
void BM_FastaRead(benchmark::State& state) {
    bench_read(state, fasta_write, fasta_read, kOneChain);
}
void BM_GpmawWrite(benchmark::State& state) {
    bench_write(state, gpmaw_write);
}
void BM_GpmawRead(benchmark::State& state) {
    bench_read(state, gpmaw_write, gpmaw_read);
}
void BM_UniprotWrite(benchmark::State& state) {
    bench_write(state, uniprot_write);
}
void BM_UniprotRead(benchmark::State& state) {
    bench_read(state, uniprot_write, uniprot_read);
}
void BM_HelmWrite(benchmark::State& state) {
    bench_write(state, [](const Protein& protein, std::ostream& out) { write_helm(protein, out); });
}

#define SIZES RangeMultiplier(10)->Range(300, 30000)->Complexity(benchmark::oN)
BENCHMARK(BM_FastaWrite)->SIZES;
BENCHMARK(BM_FastaRead)->SIZES;
BENCHMARK(BM_GpmawWrite)->SIZES;
BENCHMARK(BM_GpmawRead)->SIZES;
BENCHMARK(BM_UniprotWrite)->SIZES;
BENCHMARK(BM_UniprotRead)->SIZES;
BENCHMARK(BM_HelmWrite)->SIZES;

// The file's lines read from disk, and nothing else: the floor of any reader.
void BM_Swiss100Lines(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(kSwiss100, std::ios::binary);
        std::size_t lines = 0;
        for (std::string line; std::getline(in, line);) {
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_Swiss100Lines)->Unit(benchmark::kMillisecond);

// The 100 entries read from disk one after the other; entries the test registry cannot
// map fail after their last line, so every entry is read whole.
void BM_Swiss100Entries(benchmark::State& state) {
    test::register_sequence_file_modifications();
    for (auto _ : state) {
        std::ifstream in(kSwiss100, std::ios::binary);
        int read = 0;
        for (int entry = 0; entry < 100; ++entry) {
            Protein protein;
            try {
                UniprotReader::instance().read(in, protein);
                ++read;
            } catch (const UniprotReaderError&) {
            }
            unmapped_modification_names().clear();
        }
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_Swiss100Entries)->Unit(benchmark::kMillisecond);

// A record of the file as a stream of its own, read in place rather than copied out.
class RecordBuffer : public std::streambuf {
  public:
    void show(const char* begin, const char* end) {
        char* first = const_cast<char*>(begin);
        setg(first, first, const_cast<char*>(end));
    }
};

// The file read from disk and every record read into a protein, as SeqIO.parse reads every
// record of the file. The reader takes the first record of its stream, so each record gets a
// stream to itself; the split costs a search for the next header, no copy.
void BM_FastaFile(benchmark::State& state) {
    std::size_t residues = 0;
    for (auto _ : state) {
        std::ifstream file(kFasta680, std::ios::binary | std::ios::ate);
        std::string text(static_cast<std::size_t>(file.tellg()), '\0');
        file.seekg(0);
        file.read(text.data(), static_cast<std::streamsize>(text.size()));
        RecordBuffer record;
        std::istream in(&record);
        Protein protein;
        residues = 0;
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find("\n>", start);
            end = end == std::string::npos ? text.size() : end + 1;
            record.show(text.data() + start, text.data() + end);
            in.clear();
            FastaReader::instance().read(in, protein);
            residues += protein.chains().empty() ? 0 : protein.chains()[0]->residues().size();
            start = end;
        }
        benchmark::DoNotOptimize(residues);
    }
    state.counters["residues"] = static_cast<double>(residues);
}
BENCHMARK(BM_FastaFile)->Unit(benchmark::kMillisecond);

}  // namespace
