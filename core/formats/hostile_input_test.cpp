// Hostile input for the sequence file readers: truncated and randomly edited files, made
// from real entries and from what the writers write. Each read ends in a protein or in the
// reader's own error with a placed message (never a crash, an escaping error of another
// class or an out-of-range text), a truncated file is refused, and a protein that was read
// writes and reads back.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/formats/fasta/fasta_reader.h"
#include "core/formats/fasta/fasta_writer.h"
#include "core/formats/gpmaw/gpmaw_reader.h"
#include "core/formats/gpmaw/gpmaw_writer.h"
#include "core/formats/uniprot/uniprot_reader.h"
#include "core/formats/uniprot/uniprot_writer.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/file_text.h"
#include "testlib/protein_consistency.h"
#include "testlib/protein_equality.h"
#include "testlib/protein_generator.h"
#include "testlib/sequence_file_modifications.h"

namespace quorvane {
namespace {

// Texts no reader message may hold: errors of the standard library that a check should
// have turned into a reason.
void expect_clear_message(const std::string& message, const std::string& source) {
    EXPECT_TRUE(message.starts_with("Reading from 'std::istream'")) << source << "\n" << message;
    // Inline definitions are decoded by the layers below, whose messages are their own.
    if (message.find("Unable to read inline modification") != std::string::npos) {
        return;
    }
    for (const char* foreign : {"std::out_of_range", "std::length_error", "std::invalid_argument",
                                "std::bad_alloc", "basic_string", "vector", "stoi", "map::at"}) {
        EXPECT_EQ(message.find(foreign), std::string::npos) << source << "\n" << message;
    }
}

// A file cut to `length` bytes or edited at a few places.
std::string edited(const std::string& text, test::SeededRandom& random) {
    static const std::string pieces[] = {" ",        "\n",    "-",           "*",
                                         "$",        "/",     "{",           "}",
                                         "0",        "9",     "99999999999", "\\MR ",
                                         "FT   ",    "CC   ", "//",          "|",
                                         "{cyclo1}", "{d}",   "\r",          std::string(1, '\0'),
                                         "\xc3"};
    std::string result = text;
    for (int edits = random.between(1, 4); edits > 0 && !result.empty(); --edits) {
        const std::size_t at =
            static_cast<std::size_t>(random.below(static_cast<int>(result.size())));
        switch (random.below(3)) {
            case 0:
                result.erase(at, static_cast<std::size_t>(random.between(1, 8)));
                break;
            case 1:
                result.insert(at, pieces[random.below(std::size(pieces))]);
                break;
            default:
                result[at] = static_cast<char>(random.below(256));
        }
    }
    return result;
}

class HostileInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::register_sequence_file_modifications();
        unmapped_modification_names().clear();
    }
    void TearDown() override {
        test::clear_known_modifications();
        unmapped_modification_names().clear();
    }

    template <class Reader, class Error>
    bool read(Reader& reader, const std::string& text, Protein& protein) {
        std::istringstream in(text);
        try {
            reader.read(in, protein);
        } catch (const Error& error) {
            expect_clear_message(error.what(), text);
            test::expect_consistent(protein, false);
            return false;
        }
        test::expect_consistent(protein);
        return true;
    }

    // Texts written by a writer for generated proteins.
    std::vector<std::string> written(const std::function<std::string(const Protein&)>& write) {
        test::ProteinGeneratorOptions options;
        options.known = &default_translator();
        options.max_cycles = 0;
        options.comments = true;
        const test::ProteinGenerator generator(options);
        std::vector<std::string> texts;
        for (std::uint64_t seed = 1; texts.size() < 12; ++seed) {
            Protein protein;
            generator.generate(seed, protein);
            test::SeededRandom random(seed);
            test::add_reactive_cycles(protein, random, 2);
            try {
                texts.push_back(write(protein));
            } catch (const std::exception&) {
                // Refused by the writer: not a file.
            }
        }
        return texts;
    }
};

std::string real_entry(const std::string& name) {
    const std::string all = test::file_text("testdata/uniprot/SWISS100.dat");
    const std::size_t start = all.find("ID   " + name + " ");
    return all.substr(start, all.find("\n//\n", start) + 4 - start);
}

TEST_F(HostileInputTest, UniprotEntries) {
    std::vector<std::string> texts = written([](const Protein& protein) {
        std::ostringstream out;
        UniprotWriter::instance().write(protein, out);
        return out.str();
    });
    for (const char* name : {"1433E_HUMAN", "1B07_HUMAN", "ABC3A_HUMAN"}) {
        texts.push_back(real_entry(name));
    }
    UniprotReader& reader = UniprotReader::instance();
    test::SeededRandom random(7);
    for (const std::string& text : texts) {
        Protein protein;
        ASSERT_TRUE((read<UniprotReader, UniprotReaderError>(reader, text, protein))) << text;
        // Cut before the end of its "//" line, an entry is refused.
        const std::size_t end = text.rfind("//");
        const std::size_t step = text.size() > 4000 ? 37 : 3;
        for (std::size_t length = 0; length < end + 2; length += step) {
            EXPECT_FALSE(
                (read<UniprotReader, UniprotReaderError>(reader, text.substr(0, length), protein)))
                << text.substr(0, length);
        }
        for (int i = 0; i < 60; ++i) {
            const std::string changed = edited(text, random);
            if (read<UniprotReader, UniprotReaderError>(reader, changed, protein)) {
                std::ostringstream out;
                UniprotWriter::instance().write(protein, out);
                Protein back;
                ASSERT_TRUE((read<UniprotReader, UniprotReaderError>(reader, out.str(), back)))
                    << changed << "\n"
                    << out.str();
                test::ProteinComparison comparison;
                comparison.name_and_id = false;
                comparison.comments = false;
                comparison.unexpressed_sequences = false;
                EXPECT_EQ(test::protein_difference(protein, back, comparison), "") << changed;
            }
        }
    }
}

TEST_F(HostileInputTest, GpmawFiles) {
    const std::vector<std::string> texts = written([](const Protein& protein) {
        std::ostringstream out;
        GpmawWriter::instance().write(protein, out);
        return out.str();
    });
    GpmawReader& reader = GpmawReader::instance();
    test::SeededRandom random(11);
    for (const std::string& text : texts) {
        Protein protein;
        ASSERT_TRUE((read<GpmawReader, GpmawReaderError>(reader, text, protein))) << text;
        // Cut before its '*', a file is refused.
        const std::size_t end = text.rfind('*');
        for (std::size_t length = 0; length <= end; length += 2) {
            EXPECT_FALSE(
                (read<GpmawReader, GpmawReaderError>(reader, text.substr(0, length), protein)))
                << text.substr(0, length);
        }
        for (int i = 0; i < 100; ++i) {
            const std::string changed = edited(text, random);
            if (read<GpmawReader, GpmawReaderError>(reader, changed, protein)) {
                std::ostringstream out;
                try {
                    GpmawWriter::instance().write(protein, out);
                } catch (const GpmawWriterError&) {
                    continue;  // an edited name or structure may not fit the format again
                }
                Protein back;
                ASSERT_TRUE((read<GpmawReader, GpmawReaderError>(reader, out.str(), back)))
                    << changed << "\n"
                    << out.str();
                test::ProteinComparison comparison;
                comparison.name_and_id = false;
                comparison.comments = false;
                EXPECT_EQ(test::protein_difference(protein, back, comparison), "") << changed;
            }
        }
    }
}

TEST_F(HostileInputTest, FastaFiles) {
    const std::string text = test::file_text("testdata/fasta/P31946_crlf.fasta");
    FastaReader& reader = FastaReader::instance();
    Protein protein;
    EXPECT_FALSE((read<FastaReader, FastaReaderError>(reader, "", protein)));
    // FASTA has no end mark: every cut that keeps a residue reads; one that keeps none is
    // refused.
    const std::size_t first_residue = text.find('\n') + 1;
    for (std::size_t length = 1; length < text.size(); length += 5) {
        EXPECT_EQ((read<FastaReader, FastaReaderError>(reader, text.substr(0, length), protein)),
                  length > first_residue)
            << length;
    }
    test::SeededRandom random(13);
    for (int i = 0; i < 300; ++i) {
        if (read<FastaReader, FastaReaderError>(reader, edited(text, random), protein)) {
            std::ostringstream out;
            FastaWriter::instance().write(out, protein);
            Protein back;
            ASSERT_TRUE((read<FastaReader, FastaReaderError>(reader, out.str(), back)));
        }
    }
}

}  // namespace
}  // namespace quorvane
