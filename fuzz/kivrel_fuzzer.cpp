// Kivrel expressions are typed by chemists and pasted from spreadsheets: any input applied
// to a reference must give a protein or a KivrelReaderError. A protein that was read must be
// given back by its own difference against the reference, applied to the reference. The
// difference may be refused, and the comparison skipped, only for the reasons listed in
// deliberate_refusal; every other failure is a finding.
//
// The first byte picks one of a few references (one chain, two chains with crosslinks and a
// ring, awkward names); the rest is the expression.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/formats/kivrel/kivrel_diff.h"
#include "core/formats/kivrel/kivrel_errors.h"
#include "core/formats/kivrel/kivrel_reader.h"
#include "core/molecule/errors.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/known_modifications.h"
#include "testlib/protein_chemistry.h"
#include "testlib/protein_pairs.h"

namespace {

bool register_once() {
    quorvane::test::register_known_modifications();
    quorvane::test::register_alias_modifications();
    return true;
}

const std::vector<std::string>& references() {
    static const std::vector<std::string> texts = {
        "H-ACDEFGHIKL-OH name=Ref",
        "[Acetyl]-AC(1)K[AcK]C(1)E-[Amide].(cyclo)-GGK{d}AW-(cyclo) name=Ref",
        "H-A-OH.H-W{d}AK(lactam1)E(lactam1)-OH.H-C(1)C(1)-OH name=\"des-(1) x\"",
    };
    return texts;
}

// What a difference cannot state, as KivrelDiff::compute documents it: a query without
// residues, more chains than letters, a chain without a partner in the reference, and a
// modification whose structure the InChI library refuses, so that it has no key to compare by.
bool deliberate_refusal(const std::string& message) {
    for (const char* refusal :
         {"Empty query protein.", "Too many chains: Only chains A..Z can be named.",
          "No similarity - not all chains could be paired.", "InChIGeneratorError"}) {
        if (message.find(refusal) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void read_reference(std::size_t which, quorvane::Protein& protein) {
    quorvane::HvkReader reader;
    std::istringstream in(references()[which % references().size()]);
    quorvane::read_hvk(reader, in, protein);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = register_once();
    (void)registered;
    // The reader appends to the list and never empties it.
    quorvane::unmapped_modification_names().clear();
    if (size == 0) {
        return 0;
    }
    const std::size_t which = data[0];
    const std::string expression(reinterpret_cast<const char*>(data) + 1, size - 1);

    quorvane::Protein derived;
    read_reference(which, derived);
    std::istringstream in(expression);
    try {
        quorvane::KivrelReader().read(in, derived);
    } catch (const quorvane::KivrelReaderError&) {
        return 0;
    }

    quorvane::Protein reference;
    read_reference(which, reference);
    quorvane::KivrelDiff diff;
    try {
        diff.compute(derived, reference);
    } catch (const quorvane::KivrelWriterError& error) {
        if (deliberate_refusal(error.what())) {
            return 0;
        }
        std::fprintf(stderr, "difference refused: %s\n", error.what());
        __builtin_trap();
    }
    if (!diff.ok) {
        // Documented: differing chain counts, crosslinks or modification names that the
        // expression cannot carry; the diff says so in its error text.
        if (diff.error_text.empty()) {
            __builtin_trap();
        }
        return 0;
    }
    for (const bool letters : {false, true}) {
        quorvane::Protein applied;
        read_reference(which, applied);
        std::istringstream written(diff.write({letters, letters, letters}));
        quorvane::KivrelReader().read(written, applied);
        std::string difference;
        try {
            difference = quorvane::test::chemical_difference(applied, derived);
        } catch (const quorvane::InChIGeneratorError&) {
            // A structure the InChI library refuses has no key to compare by.
            return 0;
        }
        if (!difference.empty()) {
            std::fprintf(stderr, "applied difference gives another protein: %s\n",
                         difference.c_str());
            __builtin_trap();
        }
    }
    return 0;
}
