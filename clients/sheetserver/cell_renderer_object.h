#pragma once
// The cell renderer as an object of the functions server: the methods of the spreadsheet's
// cell-picture interface by DISPID, drawing in this process (Qt offscreen), never inside the
// spreadsheet. The document comes first in every method that touches an invalidation list:
// the spreadsheet names the document, not the cell. GetCellGraphicsMaxRes takes two integers
// more, the width and height in pixels of the most detail the picture is shown with (left out,
// or a side below one pixel, when not known: the picture is then drawn as without them), since
// a large picture is drawn as the raster of that detail. The copy-drag hook, the
// application reference and the beep have no meaning here and are not offered.

#include "clients/sheetserver/renderer_object.h"

namespace quorvane::sheetserver {

namespace renderer_dispid {
inline constexpr std::int32_t Start = 201, Stop = 202, Pause = 203, Resume = 204,
                              GetInvalidatedGuids = 206, SetVBACallback = 207,
                              GetCellGraphicsMaxRes = 209, RequestUpdate = 210,
                              ClearInvalidatedGuids = 211, SetVBAInvalidateGuidsCallback = 213,
                              VANTREL_IMAGE = 801;
}

// Cell renderers on the process-wide binding; the first one starts the offscreen GUI.
std::unique_ptr<RendererObject> make_cell_renderer(RendererEvents events);

}  // namespace quorvane::sheetserver
