"""A small OpenDocument spreadsheet writer: sheets of rows of cells (texts and formulas), a
few cell, column and row styles, written as an .ods package that Calc opens and calculates. Formulas are written as a user types them ("=VANTREL_MW_MONO(B3)"); add-in
functions are stored under the add-in's programmatic name, as Calc stores them."""
import re
import zipfile
from xml.sax.saxutils import escape, quoteattr

ADD_IN_PREFIX = "ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS."
MIMETYPE = "application/vnd.oasis.opendocument.spreadsheet"

NAMESPACES = (
    'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
    'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
    'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
    'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
    'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
    'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
    'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" '
    'xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0"')

# Cell styles by name: (text properties, cell properties, data style).
CELL_STYLES = {
    "title": ('fo:font-size="16pt" fo:font-weight="bold"', "", None),
    "heading": ('fo:font-weight="bold"', 'fo:background-color="#dde4ee"', None),
    "note": ('fo:font-style="italic"', "", None),
    "text": ("", 'fo:wrap-option="wrap" style:vertical-align="top"', None),
    "result": ("", 'fo:background-color="#eeeeee" fo:wrap-option="wrap" '
               'style:vertical-align="top"', None),
    "line": ("", 'fo:background-color="#eeeeee" style:vertical-align="top"', None),
    "mass": ("", 'fo:background-color="#eeeeee" style:vertical-align="top"', "N4"),
    # A picture's cell: its value (the protein text) kept from showing around the picture.
    "picture": ('fo:color="#ffffff"', 'fo:wrap-option="wrap" style:vertical-align="top"', None),
}
DATA_STYLES = ('<number:number-style style:name="N4"><number:number '
               'number:decimal-places="4" number:min-integer-digits="1"/></number:number-style>')

# A cell, with its sheet where it is on another one: "B3", "Proteins.B3".
CELL_REFERENCE = re.compile(r"\b(?:([A-Za-z][A-Za-z0-9_]*)\.)?([A-Z]{1,2}[0-9]+)\b")
FUNCTION_NAME = re.compile(r"\b(VANTREL_[A-Z_]+)\(")


class Formula:
    """A cell formula as typed, "=..." with ";" between arguments."""

    def __init__(self, text, style="result"):
        self.text, self.style = text, style

    def stored(self):
        """The formula in the file's form: references as [.A1] or [$Sheet.A1], add-in names
        in full."""
        parts = re.split(r'("[^"]*")', self.text[1:])
        for index in range(0, len(parts), 2):  # outside the quoted texts
            part = CELL_REFERENCE.sub(reference, parts[index])
            parts[index] = FUNCTION_NAME.sub(lambda m: ADD_IN_PREFIX + m.group(1) + "(", part)
        return "of:=" + "".join(parts)


def reference(match):
    sheet, cell = match.groups()
    return "[$%s.%s]" % (sheet, cell) if sheet else "[.%s]" % cell


class Text:
    def __init__(self, text, style="text"):
        self.text, self.style = text, style


class Sheet:
    """Rows of cells (None for an empty cell); column widths and row heights in cm."""

    def __init__(self, name, column_widths, default_row_height=None):
        self.name = name
        self.column_widths = column_widths
        self.default_row_height = default_row_height
        self.rows = []  # (cells, height or None)

    def add_row(self, cells, height=None):
        self.rows.append((list(cells), height))
        return len(self.rows)  # the row's number, as formulas name it

    def next_row(self):
        return len(self.rows) + 1


def cell_xml(cell):
    if cell is None:
        return "<table:table-cell/>"
    style = ' table:style-name="ce_%s"' % cell.style if cell.style else ""
    if isinstance(cell, Formula):
        return '<table:table-cell%s table:formula=%s/>' % (style, quoteattr(cell.stored()))
    paragraphs = "".join("<text:p>%s</text:p>" % escape(line) for line in cell.text.split("\n"))
    return '<table:table-cell%s office:value-type="string">%s</table:table-cell>' % (
        style, paragraphs)


def length_style_name(kind, centimetres):
    return "%s_%s" % (kind, ("%g" % centimetres).replace(".", "_"))


def automatic_styles(sheets):
    styles = [DATA_STYLES]
    widths = sorted({w for sheet in sheets for w in sheet.column_widths})
    heights = sorted({h for sheet in sheets for _, h in sheet.rows if h} |
                     {sheet.default_row_height for sheet in sheets if sheet.default_row_height})
    for width in widths:
        styles.append('<style:style style:name="%s" style:family="table-column">'
                      '<style:table-column-properties style:column-width="%gcm"/></style:style>'
                      % (length_style_name("co", width), width))
    for height in heights:
        styles.append('<style:style style:name="%s" style:family="table-row">'
                      '<style:table-row-properties style:row-height="%gcm" '
                      'style:use-optimal-row-height="false"/></style:style>'
                      % (length_style_name("ro", height), height))
    for name, (text, cell, data) in CELL_STYLES.items():
        data_style = ' style:data-style-name="%s"' % data if data else ""
        styles.append('<style:style style:name="ce_%s" style:family="table-cell"%s>'
                      '<style:table-cell-properties %s/><style:text-properties %s/>'
                      '</style:style>' % (name, data_style, cell, text))
    return "<office:automatic-styles>%s</office:automatic-styles>" % "".join(styles)


def table_xml(sheet):
    columns = "".join('<table:table-column table:style-name="%s"/>' %
                      length_style_name("co", width) for width in sheet.column_widths)
    rows = []
    for cells, height in sheet.rows:
        height = height or sheet.default_row_height
        style = ' table:style-name="%s"' % length_style_name("ro", height) if height else ""
        rows.append("<table:table-row%s>%s</table:table-row>" %
                    (style, "".join(cell_xml(c) for c in cells)))
    return '<table:table table:name=%s>%s%s</table:table>' % (
        quoteattr(sheet.name), columns, "".join(rows))


def content_xml(sheets):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content %s '
            'office:version="1.3">%s<office:body><office:spreadsheet>%s</office:spreadsheet>'
            '</office:body></office:document-content>\n' %
            (NAMESPACES, automatic_styles(sheets), "".join(table_xml(s) for s in sheets)))


def meta_xml(title):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document-meta %s '
            'office:version="1.3"><office:meta><meta:generator>Vantrel example data'
            '</meta:generator><dc:title xmlns:dc="http://purl.org/dc/elements/1.1/">%s'
            '</dc:title></office:meta></office:document-meta>\n' % (NAMESPACES, escape(title)))


MANIFEST = """<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"
 manifest:version="1.3">
 <manifest:file-entry manifest:full-path="/" manifest:media-type="%s"/>
 <manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
 <manifest:file-entry manifest:full-path="meta.xml" manifest:media-type="text/xml"/>
</manifest:manifest>
""" % MIMETYPE

# A fixed time for every member, so that a build writes the same bytes each time.
MEMBER_TIME = (2016, 12, 12, 0, 0, 0)


def write_ods(path, title, sheets):
    def member(name, text, compress=zipfile.ZIP_DEFLATED):
        info = zipfile.ZipInfo(name, MEMBER_TIME)
        info.compress_type = compress
        package.writestr(info, text)

    with zipfile.ZipFile(path, "w") as package:
        member("mimetype", MIMETYPE, zipfile.ZIP_STORED)  # first and stored, as ODF requires
        member("META-INF/manifest.xml", MANIFEST)
        member("meta.xml", meta_xml(title))
        member("content.xml", content_xml(sheets))
