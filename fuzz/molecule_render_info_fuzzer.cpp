// Molecule render-info text reaches the renderers from the core library, from preview files
// and from spreadsheet cells.
#include <cstddef>
#include <cstdint>
#include <string>

#include "clients/rendering/render_info/molecule_render_info_reader.h"
#include "clients/rendering/render_info/render_info_errors.h"

namespace {

// Checks what the reader hands to a drawing.
class CheckingSink : public quorvane::rendering::MoleculeRecordSink {
  public:
    // Traps on any bond order other than '1', '2', '3' or 'a'; the boolean argument is ignored.
    void bond(const quorvane::rendering::BondRecord& bond, bool) override {
        const std::string orders = "123a";
        if (orders.find(bond.order) == std::string::npos) {
            __builtin_trap();
        }
    }
    // Traps on a negative colour index, and on any hydrogen item whose alignment is not one of
    // 'a', 'b', 'l' or 'r'; items of other kinds are not checked.
    void atom(const quorvane::rendering::AtomRecord& atom, bool) override {
        if (atom.colour_index < 0) {
            __builtin_trap();
        }
        for (const quorvane::rendering::AtomItem& item : atom.items) {
            if (item.kind == quorvane::rendering::AtomItem::kHydrogens &&
                std::string("ablr").find(item.alignment) == std::string::npos) {
                __builtin_trap();
            }
        }
    }
    // Brackets are accepted without any check.
    void bracket(const quorvane::rendering::BracketRecord&) override {}
    // A label's alignment must be 'l', 'c' or 'r'.
    void label(const quorvane::rendering::LabelRecord& label) override {
        if (label.alignment != 'l' && label.alignment != 'c' && label.alignment != 'r') {
            __builtin_trap();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        quorvane::rendering::MoleculeRenderInfoReader reader(text);
        // The box is read before the records, and any box that reads must give a coordinate
        // scaling of at least 1.
        if (reader.read_box().coord_scaling < 1) {
            __builtin_trap();
        }
        CheckingSink sink;
        // An EMoleculeRenderer from the constructor, the box or the records ends the run quietly;
        // any other exception reaches the fuzzer as a failure.
        reader.read_records(sink);
    } catch (const quorvane::rendering::EMoleculeRenderer&) {
    }
    return 0;
}
