"""Cell pictures in Calc: a cell holding =VANTREL_IMAGE("name|options"; molecule) gets the
picture of the molecule as a graphic shape anchored to it. The server's cell renderer keeps
each document's list of pictures due; the document's modify listener asks it for a redraw,
which it sends back as an event 100 ms after the sheet settled; the pictures are drawn then.

A Calc add-in function is given its document but not its cell, so the redraw finds the cells
by their formulas: the picture name is the formula's first argument, a text or a cell."""
import re
import threading

import uno
import unohelper
from com.sun.star.beans import PropertyValue
from com.sun.star.sheet.CellFlags import FORMULA
from com.sun.star.util import XModifyListener

import vantrel_sheet_client as client

VANTREL_IMAGE, GET_GRAPHICS, GET_INVALIDATED, REQUEST_UPDATE = 801, 209, 206, 210
SHAPE_PREFIX = "vantrel:"
FIRST_ARGUMENT = re.compile(r'VANTREL_IMAGE\(\s*("(?:[^"]|"")*"|[^;,)]+)', re.IGNORECASE)


def document_key(document):
    return str(document.getPropertyValue("RuntimeUID"))


class RedrawListener(unohelper.Base, XModifyListener):
    def __init__(self, pictures):
        self.pictures = pictures

    def modified(self, event):
        try:
            self.pictures.server.invoke(REQUEST_UPDATE, [], renderer=True)
        except client.MethodFailed:
            pass  # no pictures this time; the next change asks again

    def disposing(self, event):
        self.pictures.forget(event.Source)


class CellPictures:
    def __init__(self, context, server):
        self.context = context
        self.server = server
        self.documents = {}  # key -> document model
        self.lock = threading.Lock()

    def image(self, document, name, molecule):
        key = document_key(document)
        with self.lock:
            if key not in self.documents:
                self.documents[key] = document
                document.addModifyListener(RedrawListener(self))
        result = self.server.invoke(VANTREL_IMAGE, [key, name, molecule], renderer=True)
        self.server.invoke(REQUEST_UPDATE, [], renderer=True)
        return result

    def forget(self, document):
        with self.lock:
            for key, known in list(self.documents.items()):
                if known == document:
                    del self.documents[key]

    def on_event(self, event):
        if event.split()[-1] != "redraw":
            return
        with self.lock:
            documents = list(self.documents.items())
        for key, document in documents:
            due = self.server.invoke(GET_INVALIDATED, [key], renderer=True).split("\r\n")
            due = {name.lower() for name in due if name}
            if due:
                self.redraw(key, document, due)

    def redraw(self, key, document, due):
        for sheet in document.Sheets:
            for cell, guid in image_cells(sheet):
                name = guid.split("|", 1)[0]
                if name.lower() in due:
                    self.place(key, document, sheet, cell, guid)

    def place(self, key, document, sheet, cell, guid):
        options = guid.split("|", 1)[1] if "|" in guid else ""
        picture = self.server.invoke(GET_GRAPHICS, [key, guid, cell.getString(), options],
                                     renderer=True)
        width, height = (self.server.output(i, renderer=True) for i in (1, 2))
        provider = self.context.ServiceManager.createInstanceWithContext(
            "com.sun.star.graphic.GraphicProvider", self.context)
        graphic = provider.queryGraphic((property_value("URL", uno.systemPathToFileUrl(picture)),
                                         property_value("LoadAsLink", False)))
        shape_name = SHAPE_PREFIX + guid.split("|", 1)[0]
        page = sheet.DrawPage
        shapes = [page.getByIndex(i) for i in range(page.Count)]
        named = [shape for shape in shapes if shape.Name == shape_name]
        # A picture drawn again keeps its shape; only a new one gets a shape of its own.
        shape = named[0] if named else None
        if shape is None:
            shape = document.createInstance("com.sun.star.drawing.GraphicObjectShape")
            page.add(shape)
        shape.Graphic = graphic
        shape.Anchor = cell
        shape.Position = cell.Position
        shape.Size = fitted(cell.Size, width, height)
        shape.Name = shape_name  # last: a shape found by its name is complete


def property_value(name, value):
    prop = PropertyValue()
    prop.Name, prop.Value = name, value
    return prop


def fitted(box, width, height):
    """The picture's size scaled into the cell, keeping its proportions."""
    size = uno.createUnoStruct("com.sun.star.awt.Size")
    scale = min(box.Width / max(width, 1), box.Height / max(height, 1))
    size.Width, size.Height = max(int(width * scale), 1), max(int(height * scale), 1)
    return size


def image_cells(sheet):
    """Each cell whose formula calls VANTREL_IMAGE, with the picture argument's text."""
    ranges = sheet.queryContentCells(FORMULA)
    for address in ranges.RangeAddresses:
        for row in range(address.StartRow, address.EndRow + 1):
            for col in range(address.StartColumn, address.EndColumn + 1):
                cell = sheet.getCellByPosition(col, row)
                found = FIRST_ARGUMENT.search(cell.getFormula())
                if found:
                    yield cell, argument_text(sheet, found.group(1).strip())


def argument_text(sheet, argument):
    if argument.startswith('"'):
        return argument[1:-1].replace('""', '"')
    try:
        return sheet.getCellRangeByName(argument.replace("$", "")).getString()
    except Exception:  # noqa: BLE001 - not a cell of this sheet: no picture name
        return ""
