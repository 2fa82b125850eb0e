#pragma once
// The check a chemist makes first of a residue modification's picture: its attachment points'
// stubs drawn clear of its bonds.

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "clients/rendering/render_info/molecule_render_info_reader.h"

namespace quorvane::rendering::test {

// What a drawing puts over its attachment points' stubs and their labels: a bond of the stub's
// atom within 45 degrees of the stub, or any bond through the label's box ("1*" left of the
// stub's end, "*2" right of it). In render units, where a bond is 100 to 150 long; the boxes
// are larger than the labels. Expects two stubs.
inline std::vector<std::string> stub_clashes(const std::string& render_info) {
    struct Bonds : MoleculeRecordSink {
        std::vector<BondRecord> all;
        void bond(const BondRecord& bond, bool) override { all.push_back(bond); }
        void atom(const AtomRecord&, bool) override {}
        void bracket(const BracketRecord&) override {}
        void label(const LabelRecord&) override {}
    } bonds;
    MoleculeRenderInfoReader(render_info).read_records(bonds);
    std::vector<std::string> found;
    int stubs = 0;
    for (const BondRecord& stub : bonds.all) {
        if (stub.order != 'a') {
            continue;
        }
        ++stubs;
        const QPointF start(stub.x1, stub.y1);
        const QPointF end(stub.x2, stub.y2);
        const QLineF stub_line(start, end);
        const QRectF label = stub.style == '1' ? QRectF(end.x() - 60, end.y() - 20, 60, 40)
                                               : QRectF(end.x(), end.y() - 20, 60, 40);
        for (const BondRecord& bond : bonds.all) {
            if (bond.order == 'a') {
                continue;
            }
            const QLineF line(QPointF(bond.x1, bond.y1), QPointF(bond.x2, bond.y2));
            for (const QLineF& from_start : {line, QLineF(line.p2(), line.p1())}) {
                if (QLineF(from_start.p1(), start).length() < 1) {
                    const double angle = stub_line.angleTo(from_start);
                    if (std::min(angle, 360 - angle) < 45) {
                        found.push_back(std::string("a bond along stub ") + stub.style);
                    }
                }
            }
            const QLineF edges[] = {{label.topLeft(), label.topRight()},
                                    {label.topRight(), label.bottomRight()},
                                    {label.bottomRight(), label.bottomLeft()},
                                    {label.bottomLeft(), label.topLeft()}};
            const bool through =
                label.contains(line.p1()) || label.contains(line.p2()) ||
                std::any_of(std::begin(edges), std::end(edges), [&](const QLineF& edge) {
                    return line.intersects(edge, nullptr) == QLineF::BoundedIntersection;
                });
            if (through) {
                found.push_back(std::string("a bond through the label of stub ") + stub.style);
            }
        }
    }
    if (stubs != 2) {
        found.push_back(std::to_string(stubs) + " stubs");
    }
    return found;
}

}  // namespace quorvane::rendering::test
