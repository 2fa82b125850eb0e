// Drawings read as a chemist reads them: no bond drawn across another bond, and no bond drawn
// through the label of an atom it does not belong to. Checked on the molecule render info the
// library hands to the renderers, in render units.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/api/library_test_support.h"
#include "core/api/vantrel_desktop.h"

namespace quorvane {
namespace {

struct Line {
    long x1, y1, x2, y2;
};

struct Label {
    long x, y;
    std::string text;
};

struct Drawing {
    std::vector<Line> bonds;
    std::vector<Label> labels;
};

std::vector<std::string> fields_of(const std::string& record) {
    std::vector<std::string> fields;
    std::stringstream in(record);
    for (std::string field; std::getline(in, field, ',');) {
        fields.push_back(field);
    }
    return fields;
}

// The bonds (attachment-point stubs left out) and the atom labels of a render-info text.
Drawing read_drawing(const std::string& text) {
    Drawing drawing;
    std::size_t at = text.find(":BD");
    while (at != std::string::npos) {
        const std::size_t next = text.find(':', at + 1);
        const std::string tag = text.substr(at, 3);
        const std::vector<std::string> fields = fields_of(text.substr(at + 3, next - at - 3));
        if (tag == ":BD" && fields.size() >= 5 && fields[4].find('a') == std::string::npos) {
            drawing.bonds.push_back({std::stol(fields[0]), std::stol(fields[1]),
                                     std::stol(fields[2]), std::stol(fields[3])});
        }
        if (tag == ":AT" && fields.size() >= 3) {
            drawing.labels.push_back({std::stol(fields[0]), std::stol(fields[1]), fields[2]});
        }
        at = next;
    }
    return drawing;
}

double side(long ax, long ay, long bx, long by, long px, long py) {
    return static_cast<double>(bx - ax) * static_cast<double>(py - ay) -
           static_cast<double>(by - ay) * static_cast<double>(px - ax);
}

bool shares_an_end(const Line& a, const Line& b) {
    auto same = [](long x1, long y1, long x2, long y2) { return x1 == x2 && y1 == y2; };
    return same(a.x1, a.y1, b.x1, b.y1) || same(a.x1, a.y1, b.x2, b.y2) ||
           same(a.x2, a.y2, b.x1, b.y1) || same(a.x2, a.y2, b.x2, b.y2);
}

bool cross(const Line& a, const Line& b) {
    return !shares_an_end(a, b) &&
           side(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1) * side(a.x1, a.y1, a.x2, a.y2, b.x2, b.y2) <
               0 &&
           side(b.x1, b.y1, b.x2, b.y2, a.x1, a.y1) * side(b.x1, b.y1, b.x2, b.y2, a.x2, a.y2) < 0;
}

double distance_to(const Line& line, long x, long y) {
    const double dx = static_cast<double>(line.x2 - line.x1);
    const double dy = static_cast<double>(line.y2 - line.y1);
    const double length2 = dx * dx + dy * dy;
    double t =
        length2 == 0
            ? 0
            : (static_cast<double>(x - line.x1) * dx + static_cast<double>(y - line.y1) * dy) /
                  length2;
    t = std::fmax(0, std::fmin(1, t));
    return std::hypot(static_cast<double>(line.x1) + t * dx - static_cast<double>(x),
                      static_cast<double>(line.y1) + t * dy - static_cast<double>(y));
}

// What a reader would find drawn over something else, one line each.
std::vector<std::string> overdrawn(const Drawing& drawing) {
    // A label's half height, in render units (a bond is 100 long).
    constexpr double kLabelClearance = 30;
    std::vector<std::string> found;
    auto text = [](const Line& line) {
        return std::to_string(line.x1) + "," + std::to_string(line.y1) + "-" +
               std::to_string(line.x2) + "," + std::to_string(line.y2);
    };
    for (std::size_t i = 0; i < drawing.bonds.size(); ++i) {
        for (std::size_t j = i + 1; j < drawing.bonds.size(); ++j) {
            if (cross(drawing.bonds[i], drawing.bonds[j])) {
                found.push_back("bond " + text(drawing.bonds[i]) + " crosses bond " +
                                text(drawing.bonds[j]));
            }
        }
        for (const Label& label : drawing.labels) {
            const Line& bond = drawing.bonds[i];
            const bool own = (bond.x1 == label.x && bond.y1 == label.y) ||
                             (bond.x2 == label.x && bond.y2 == label.y);
            if (!own && distance_to(bond, label.x, label.y) < kLabelClearance) {
                found.push_back("bond " + text(bond) + " runs through " + label.text);
            }
        }
    }
    return found;
}

using DrawingCrossingsTest = test::LibraryFixture;

// A ring of five folded into two rows: the bond that closes it runs from the first residue
// down to the last, where a modified lysine's side chain must not reach into its way.
TEST_F(DrawingCrossingsTest, FoldedRingsDrawNoBondAcrossAnother) {
    const std::string lys_ac =
        " inline-mod=K-residue,[Lys(Ac)],C8H14N2O2,"
        "UVZOTREMCwAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeBlB5AwBgANgG0DcF"
        "AHAA9QbQNwUAkQAvB2D2BgChAEwGYPYGAMEAhgbgtAgAkQAvCAABGAECGAIDKAEEGQQFGAUGGAYHGAcIGAgJGAkK"
        "GAkLKEEEAAECAho=";
    const std::string lys_me =
        " inline-mod=K-residue,[Lys(Me)],C7H14N2O1,"
        "UVZOTREKCQAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeBlB5AwBgANgG0DcF"
        "AHAA9QbQNwUAkQAvB2D2BgChAEwGAAEYAQIYAgMoAQQZBAUYBQYYBgcYBwgYCAkYQQQAAQICGg==";
    for (const std::string& protein : {
             std::string("(cyclo)-RGD{d}FK-(cyclo)"),
             "(cyclo)-RGD{d}F[Lys(Ac)]-(cyclo)" + lys_ac,
             "(cyclo)-RGD{d}F[Lys(Me)]-(cyclo)" + lys_me,
             "(cyclo)-RGDF{d}V[Lys(Ac)]-(cyclo)" + lys_ac,
         }) {
        for (const char* options : {"", "expansion-mode=all", "expansion-mode=condensed"}) {
            SCOPED_TRACE(protein.substr(0, protein.find(' ')) + " '" + options + "'");
            const char* result = nullptr;
            int length = 0;
            ASSERT_EQ(
                VntlDsk_unary_protein_func(protein.c_str(), VNTLDSK_MOLECULE_RENDER_INFO,
                                           *options != 0 ? options : nullptr, &result, &length),
                0)
                << VntlDsk_latest_error_message();
            const Drawing drawing =
                read_drawing(std::string(result, static_cast<std::size_t>(length)));
            ASSERT_GT(drawing.bonds.size(), 10u);
            EXPECT_EQ(overdrawn(drawing), std::vector<std::string>{});
        }
    }
}

}  // namespace
}  // namespace quorvane
