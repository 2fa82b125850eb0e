#pragma once
// Pictures in grid cells: a structure (molecule render info) or a text drawn into an image of
// the cell's size and laid onto the cell so that the cell's background shows through the
// picture's white. In a selected cell of a focused grid (other than the current cell) the
// picture is laid inverted, so the lines stand white on the selection colour.

#include <QBrush>
#include <QPainter>
#include <QRect>
#include <QString>
#include <string_view>

#include "clients/rendering/molecule_renderer.h"

namespace quorvane::admin {

// The one molecule renderer of the grids, drawing antialiased.
rendering::TMoleculeRenderer& GridRenderer();

// How the picture is laid onto the cell.
enum class CellPictureMode {
    kOnBackground,  // white leaves the background, dark lines stay dark
    kInverted,      // white leaves the background, dark lines become white
};

// The mode of a cell: inverted when it is selected, is not the current cell and the grid has
// the focus.
CellPictureMode PictureModeOf(bool selected, bool current_cell, bool grid_has_focus);

// Fill the cell with the background, then lay the picture on it. A cell less than one pixel
// wide or high is left untouched. An empty render info gives the background alone; a failure
// of the drawing is written into the picture.
void DrawStructureCell(std::string_view render_info, CellPictureMode mode, QPainter& canvas,
                       const QRect& cell, const QBrush& background);
void DrawTextCell(const QString& text, CellPictureMode mode, QPainter& canvas, const QRect& cell,
                  const QBrush& background);

}  // namespace quorvane::admin
