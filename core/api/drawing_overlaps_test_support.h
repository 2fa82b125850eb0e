/*
 * read_drawing turns the render-info text into bond segments and labelled points; overdrawn then
 * tests each pair of bonds once for a proper crossing, and each bond against each label not at one
 * of its ends. Crossings are judged by the sign of side(), and label clearance by distance_to, the
 * distance to the nearest point of the bond. Coordinates stay integral until the geometry, where
 * they are widened to double before any product.
 */
#pragma once
// Drawings read from the molecule render info as a chemist reads them: bonds drawn across
// other bonds, and bonds drawn through the label of an atom they do not belong to. In render
// units.

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace quorvane::test {

// Ends are compared exactly, so two bonds share an atom only when their coordinates are equal.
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

// Consecutive commas give an empty field; a trailing comma adds none.
inline std::vector<std::string> fields_of(const std::string& record) {
    std::vector<std::string> fields;
    std::stringstream in(record);
    for (std::string field; std::getline(in, field, ',');) {
        fields.push_back(field);
    }
    return fields;
}

// The bonds (attachment-point stubs left out) and the atom labels of a render-info text.
inline Drawing read_drawing(const std::string& text) {
    Drawing drawing;
    std::size_t at = text.find(":BD");
    while (at != std::string::npos) {
        // For the last record next is npos, and substr takes the rest of the text.
        const std::size_t next = text.find(':', at + 1);
        const std::string tag = text.substr(at, 3);
        const std::vector<std::string> fields = fields_of(text.substr(at + 3, next - at - 3));
        // Records with fewer fields than are read here are skipped.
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

// Twice the signed area of triangle a, b, p: its sign tells which side of line a-b the point is
// on, and it is zero on the line. For a=(0,0), b=(100,0), p=(50,10) it is 100*10 - 0*50 = 1000.
inline double side(long ax, long ay, long bx, long by, long px, long py) {
    return static_cast<double>(bx - ax) * static_cast<double>(py - ay) -
           static_cast<double>(by - ay) * static_cast<double>(px - ax);
}

inline bool shares_an_end(const Line& a, const Line& b) {
    auto same = [](long x1, long y1, long x2, long y2) { return x1 == x2 && y1 == y2; };
    return same(a.x1, a.y1, b.x1, b.y1) || same(a.x1, a.y1, b.x2, b.y2) ||
           same(a.x2, a.y2, b.x1, b.y1) || same(a.x2, a.y2, b.x2, b.y2);
}

inline bool cross(const Line& a, const Line& b) {
    // Both products must be strictly negative, so bonds that only touch, or that lie along one
    // line, are not reported.
    return !shares_an_end(a, b) &&
           side(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1) * side(a.x1, a.y1, a.x2, a.y2, b.x2, b.y2) <
               0 &&
           side(b.x1, b.y1, b.x2, b.y2, a.x1, a.y1) * side(b.x1, b.y1, b.x2, b.y2, a.x2, a.y2) < 0;
}

inline double distance_to(const Line& line, long x, long y) {
    const double dx = static_cast<double>(line.x2 - line.x1);
    const double dy = static_cast<double>(line.y2 - line.y1);
    const double length2 = dx * dx + dy * dy;
    double t =
        length2 == 0
            ? 0
            : (static_cast<double>(x - line.x1) * dx + static_cast<double>(y - line.y1) * dy) /
                  length2;
    // Clamping keeps the nearest point on the segment: for (0,0)-(100,0) and the point (150,0), t
    // = 1.5 becomes 1, giving distance 50.
    t = std::fmax(0, std::fmin(1, t));
    return std::hypot(static_cast<double>(line.x1) + t * dx - static_cast<double>(x),
                      static_cast<double>(line.y1) + t * dy - static_cast<double>(y));
}

// What a reader would find drawn over something else, one line each.
inline std::vector<std::string> overdrawn(const Drawing& drawing) {
    // A label's half height, in render units (a bond is 100 long).
    constexpr double kLabelClearance = 30;
    std::vector<std::string> found;
    auto text = [](const Line& line) {
        return std::to_string(line.x1) + "," + std::to_string(line.y1) + "-" +
               std::to_string(line.x2) + "," + std::to_string(line.y2);
    };
    for (std::size_t i = 0; i < drawing.bonds.size(); ++i) {
        // Starting at i + 1 reports each pair once.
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

}  // namespace quorvane::test
