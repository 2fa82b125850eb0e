// Sequence render-info text reaches the renderers from the core library, from preview files
// and from spreadsheet cells.
#include <cstddef>
#include <cstdint>
#include <string>

#include "clients/rendering/render_info/render_info_errors.h"
#include "clients/rendering/render_info/render_info_scanner.h"
#include "clients/rendering/render_info/sequence_render_info_reader.h"

namespace {

class CheckingSink : public quorvane::rendering::SequenceRecordSink {
  public:
    void chain(const quorvane::rendering::ChainRecord& chain) override {
        if (chain.number < 0 || chain.letters.size() != chain.marks.size()) {
            __builtin_trap();
        }
    }
    void crosslink(const quorvane::rendering::CrosslinkRecord& crosslink) override {
        if (crosslink.points.size() < 2) {
            __builtin_trap();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        quorvane::rendering::SequenceRenderInfoReader reader(text);
        const quorvane::rendering::SequenceBox box = reader.read_box();
        // The drawing loops over the rows and divides by these.
        // The rows are bounded by the residues, and the residues by the text.
        if (box.cell_size < 1 || box.letters_per_line < 1 || box.residue_count < 0 ||
            box.residue_count > quorvane::rendering::kMaxRenderInfoCount ||
            static_cast<std::size_t>(box.residue_count) > text.size() || box.num_rows < 0 ||
            static_cast<long long>(box.num_rows) * box.letters_per_line >=
                box.residue_count + box.letters_per_line) {
            __builtin_trap();
        }
        CheckingSink sink;
        reader.read_records(sink);
    } catch (const quorvane::rendering::EProteinRenderer&) {
    }
    return 0;
}
