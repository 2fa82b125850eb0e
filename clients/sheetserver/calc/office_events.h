#pragma once
// What the office tells the add-in of its documents and of its own end.
//
// Every spreadsheet document is watched from its start, not only from its first picture call:
// Calc calculates a cell only when something needs its value, so a picture formula typed,
// pasted, filled or set by a script out of view, or one in a workbook opened with it out of
// view, would otherwise wait for a picture in view to be redrawn. Before the office writes a
// document (a save, a save as, a copy: an export to PDF, an autosave) or prints it, its due
// pictures are brought in, so that what it writes holds every picture cell's current picture.
// At the office's end the add-in asks nothing more of it and lets go of what it held, so that
// nothing of it keeps the office alive or waits on it.

#include <com/sun/star/uno/XComponentContext.hpp>

#include "clients/sheetserver/calc/cell_pictures.h"
#include "clients/sheetserver/calc/shared_server.h"

namespace quorvane::sheetserver {

// Starts watching the office's documents and its end, once a process; the spreadsheet
// documents open already are watched at once.
void watch_office(const css::uno::Reference<css::uno::XComponentContext>& context,
                  CellPictures& pictures, SharedServer& server);

}  // namespace quorvane::sheetserver
