"""Picture cells put on a Calc sheet and their pictures read back, for the Calc tests and
benchmarks: protein chains in column A, each with a VANTREL_IMAGE formula beside it, and the
names of the pictures that a sheet's page or a saved workbook holds.
"""
import re
import time
import zipfile

import uno  # noqa: F401 - makes the com.sun.star modules importable
from com.sun.star.lang import IndexOutOfBoundsException
from com.sun.star.sheet.FillDirection import TO_BOTTOM

RESIDUES = "ACDEFGHIKLMNPQRSTVWY"
PREFIX = "vantrel:"  # of the name of every picture the add-in places


def protein(residues, start=0):
    """A chain of the residues in turn, from the start'th on."""
    turn = RESIDUES[start % len(RESIDUES):] + RESIDUES[:start % len(RESIDUES)]
    return "H-" + (turn * (residues // len(turn) + 1))[:residues] + "-OH"


def set_picture(sheet, row, name, chain):
    """The chain in column A of the row and, in column B, its picture of that name."""
    sheet.getCellRangeByName("A%d" % row).setString(chain)
    sheet.getCellRangeByName("B%d" % row).setFormula(
        '=VANTREL_IMAGE("%s|SEQ0";A%d)' % (name, row))


def picture_column(sheet, column, first, count, prefix, filled, residues=(5, 34),
                   function="VANTREL_IMAGE"):
    """Chains in column A (of the residues' shortest to longest length, in turn), picture
    formulas in the column, their names (the prefix and the row) in the column after it, rows
    from first on: the first formula filled down, as a user fills a column, or each set by the
    script. Another function of the name and the chain in place of the picture's gives the same
    formulas without pictures."""
    name_column = chr(ord(column) + 1)
    last = first + count - 1
    sheet.getCellRangeByName("A%d:A%d" % (first, last)).setDataArray(
        tuple((protein(residues[0] + row % (residues[1] - residues[0] + 1)),)
              for row in range(count)))
    sheet.getCellRangeByName("%s%d:%s%d" % (name_column, first, name_column, last)).setDataArray(
        tuple(("%s%d|SEQ0" % (prefix, first + row),) for row in range(count)))
    for row in range(first, first + 1 if filled else last + 1):
        sheet.getCellRangeByName("%s%d" % (column, row)).setFormula(
            "=%s(%s%d;A%d)" % (function, name_column, row, row))
    if filled:
        sheet.getCellRangeByName("%s%d:%s%d" % (column, first, column, last)).fillAuto(
            TO_BOTTOM, 1)


def filter_rows(table, field, kept):
    """A standard filter on the cell range (its first row the header) that keeps only the rows
    whose field (a column of the range, from 0) holds the text kept."""
    from com.sun.star.sheet import TableFilterField
    from com.sun.star.sheet.FilterOperator import EQUAL
    condition = TableFilterField()
    condition.Field, condition.Operator, condition.IsNumeric = field, EQUAL, False
    condition.StringValue = kept
    descriptor = table.createFilterDescriptor(True)
    descriptor.ContainsHeader = True
    descriptor.setFilterFields((condition,))
    table.filter(descriptor)


def picture_names(sheet):
    """The names (without the prefix) of the pictures on the sheet's page, sorted; read while
    the add-in works on the page, those found until it changed."""
    names = []
    try:
        page = sheet.DrawPage
        for index in range(page.Count):
            name = page.getByIndex(index).Name
            if name.startswith(PREFIX):
                names.append(name[len(PREFIX):])
    except (AttributeError, IndexOutOfBoundsException):
        pass
    return sorted(names)


def wait_for_pictures(sheet, expected, seconds):
    """The names of the sheet's pictures once they are the expected ones (sorted), or as they
    are when the seconds have passed."""
    deadline = time.monotonic() + seconds
    while picture_names(sheet) != expected and time.monotonic() < deadline:
        time.sleep(0.2)
    return picture_names(sheet)


def saved_picture_files(path):
    """The SVG files of the cell pictures that a saved workbook holds, by picture name."""
    with zipfile.ZipFile(path) as package:
        content = package.read("content.xml").decode("utf-8")
        files = set(package.namelist())
        found = {}
        for frame in re.finditer(
                r'<draw:frame[^>]*draw:name="vantrel:([^"]*)".*?</draw:frame>', content, re.S):
            image = re.search(r'<draw:image[^>]*xlink:href="(Pictures/[^"]*\.svg)"',
                              frame.group(0))
            if image and image.group(1) in files:
                found[frame.group(1)] = package.read(image.group(1))
    return found


def saved_pictures(path):
    """The names of the cell pictures that a saved workbook holds, each with its SVG file."""
    return sorted(saved_picture_files(path))
