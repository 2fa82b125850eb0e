// The editor analyses the caret position after every keystroke: under 1 ms in a 3000-residue
// protein. The text: chains of up to 2000 residues, every tenth residue a bracketed
// modification and every tenth a D form, wrapped at 60 characters like a pasted sequence.
// One keystroke is the editor's whole work: the caret offset mapped from UTF-16, the analysis,
// and the item's range mapped back.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "clients/editor/caret_analysis.h"
#include "clients/editor/utf16_offsets.h"

namespace {

using namespace quorvane;
using namespace quorvane::editor;

std::string protein_text(int residues) {
    const std::string motif = "CAKEGDSCLT";
    std::string text;
    std::size_t line_start = 0;
    for (int i = 0; i < residues; ++i) {
        if (i % 2000 == 0) {
            text += i == 0 ? "H-" : "-OH.H-";
        }
        const int at = i % 10;
        text += at == 2   ? std::string("[AcK]")
                : at == 6 ? std::string("{d}S")
                          : std::string(1, motif[static_cast<std::size_t>(at)]);
        if (text.size() - line_start >= 60) {
            text += '\n';
            line_start = text.size();
        }
    }
    return text + "-OH\n";
}

std::size_t keystroke(const std::string& text, std::size_t caret_utf16) {
    const std::size_t caret = Utf8OffsetOfUtf16(text, caret_utf16);
    const TCaretInfo info = AnalyseCaretPosition(text, static_cast<TextPos>(caret) + 1);
    const TextRange range = CaretItemRange(text, info);
    return Utf16OffsetOfUtf8(text, range.offset) +
           Utf16OffsetOfUtf8(text, range.offset + range.length) +
           static_cast<std::size_t>(info.ResidueNumber);
}

// The caret near the end of the text, where the scan is longest.
void BM_CaretAtTheEnd(benchmark::State& state) {
    const std::string text = protein_text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(keystroke(text, text.size() - 6));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CaretAtTheEnd)
    ->Arg(30)
    ->Arg(300)
    ->Arg(3000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

// Carets all over the text, one keystroke per step.
void BM_CaretAnywhere(benchmark::State& state) {
    const std::string text = protein_text(static_cast<int>(state.range(0)));
    std::size_t caret = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(keystroke(text, caret));
        caret = (caret + 7919) % (text.size() + 1);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CaretAnywhere)
    ->Arg(30)
    ->Arg(300)
    ->Arg(3000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

}  // namespace
