"""Writes the example folder of the spreadsheet edition:

  the example proteins as HVK files, a UniProt entry, an SD file of the example peptides (written
  by the functions server, with their formulas and masses as data fields), and two workbooks
  whose cells call the add-in's functions on them: an introduction to the functions and a demo
  of cell pictures.

    make_example_data.py SOURCE_FOLDER OXYTOCIN_HVK SERVER HOME OUTPUT_FOLDER

SERVER is the functions server, HOME the home it works in (its core library and database).
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ods_writer import Formula, Sheet, Text, write_ods  # noqa: E402

INTRODUCTION = "VantrelForSpreadsheets_Introduction.ods"
DEMO = "VantrelForSpreadsheets_CellPictures_Demo.ods"
SD_FILE = "Example_Peptides.sdf"
UNIPROT_ENTRY = "P27348_1433T_HUMAN.txt"
PEPTIDE_FILES = ["Oxytocin.hvk", "Vasopressin.hvk", "Insulin.hvk", "Phospho-Kemptide.hvk"]
README = "README.txt"

# The server's methods that write an SD file, and the cell functions it fills fields with.
SD_CREATE_FILE, SD_CLOSE_FILE, SD_WRITE_MOL, SD_WRITE_FIELD, SD_END_RECORD = 769, 770, 771, 772, 773
FORMULA, MW_AVG, MW_MONO, NAME = 0xD1, 0xE5, 0xE6, 0xCC


def read_text(path):
    with open(path, encoding="utf-8") as source:
        return source.read()


def hvk_line(path):
    return read_text(path).strip()


def heading_row(sheet, titles):
    sheet.add_row([Text(t, "heading") for t in titles])


def protein_sheet(proteins):
    """One row a protein: its text, then the functions that describe it. Gives the sheet and
    the cell of each protein's text by name."""
    sheet = Sheet("Proteins", [4, 9, 2.2, 3, 6, 5, 3.4, 3.4, 3.4, 6.5, 5])
    sheet.add_row([Text("Introduction to Vantrel for Spreadsheets", "title")], 0.9)
    sheet.add_row([Text("Each grey cell calls a Vantrel function on the protein text in column "
                        "B of its row. Change a protein text and its results follow. When a "
                        "cell shows an error, Tools > Add-Ons > Vantrel > Why did this cell "
                        "fail? tells why.", "note")])
    sheet.add_row([Text("Vantrel version:", "note"), Formula("=VANTREL_VERSION()", "line")], 0.5)
    heading_row(sheet, ["Name", "Protein text", "Format", "ID", "Sequence", "Formula",
                        "Average mass", "Monoisotopic mass", "Sequence mass", "InChIKey",
                        "Modifications"])
    cells = {}
    for name, text, height in proteins:
        row = sheet.next_row()
        cells[name] = "Proteins.B%d" % row
        sheet.add_row([Text(name), Text(text),
                       Formula("=VANTREL_FORMAT(B%d)" % row),
                       Formula("=VANTREL_ID(B%d)" % row),
                       Formula("=VANTREL_SEQUENCE(B%d)" % row),
                       Formula("=VANTREL_FORMULA(B%d)" % row),
                       Formula("=VANTREL_MW_AVG(B%d)" % row, "mass"),
                       Formula("=VANTREL_MW_MONO(B%d)" % row, "mass"),
                       Formula("=VANTREL_FULL_SEQUENCE_MW(B%d)" % row, "mass"),
                       Formula("=VANTREL_INCHI_KEY(B%d)" % row),
                       Formula("=VANTREL_MODIFICATIONS(B%d)" % row)], height)
    return sheet, cells


def add_rows(sheet, rows):
    """Rows of a title, a formula (and its style) and a note; "{name}" in a formula is the
    value cell of the row of that name."""
    first = sheet.next_row()
    values = {row[0]: "B%d" % (first + index) for index, row in enumerate(rows)}
    for title, formula, note, style in rows:
        sheet.add_row([Text(title), Formula(formula.format(**values), style),
                       Text(note, "note") if note else None])


def conversion_sheet(oxytocin, insulin):
    """Oxytocin and insulin in the other notations."""
    sheet = Sheet("Conversions", [6, 12, 12], 1.6)
    sheet.add_row([Text("One protein, several notations", "title")], 0.9)
    heading_row(sheet, ["Conversion", "Oxytocin", "Insulin"])
    row = sheet.add_row([Text("Protein text"), Formula("=" + oxytocin, "text"),
                         Formula("=" + insulin, "text")])
    conversions = [
        ("HVK, three-letter residues", 'VANTREL_AS_HVK(%s;"residue-format=3-letter")'),
        ("FASTA", "VANTREL_AS_FASTA(%s)"),
        ("UniProt", "VANTREL_AS_UNIPROT(%s)"),
        ("GPMAW", "VANTREL_AS_GPMAW(%s)"),
        ("HELM", "VANTREL_AS_HELM(%s)"),
        ("Name", "VANTREL_NAME(%s)"),
        ("Full sequence", "VANTREL_FULL_SEQUENCE(%s)"),
        ("Normalised sequence", "VANTREL_NORM_SEQUENCE(%s)"),
        ("Protein key", "VANTREL_PROTEIN_KEY(%s)"),
        ("Protein key checksum", "VANTREL_PROTEIN_KEY_CHKSUM(%s)"),
        ("Residues and terminals", "VANTREL_LIST(%s)"),
        ("Inline modifications", "VANTREL_INLINE_MODS(%s)"),
        ("Sequence mass (average)", "VANTREL_FULL_SEQUENCE_MW(%s)"),
    ]
    for title, call in conversions:
        style = "mass" if "MW" in call else "result"
        sheet.add_row([Text(title), Formula("=" + call % ("B%d" % row), style),
                       Formula("=" + call % ("C%d" % row), style) if title != "FASTA" else
                       Text("(FASTA states one chain; insulin has two)", "note")])
    sheet.add_row([Text("Molfile (all atoms)"), Formula("=VANTREL_AS_MOLFILE(B%d)" % row),
                   Text("(insulin's is longer than a cell holds)", "note")], 4)
    return sheet


def formula_sheet(phospho, insulin):
    """Sum formula arithmetic: the phosphate that a kinase adds to kemptide's serine."""
    sheet = Sheet("Formulas", [7, 6, 5, 6])
    sheet.add_row([Text("Sum formula arithmetic", "title")], 0.9)
    heading_row(sheet, ["What", "Formula", "Monoisotopic mass", "Note"])
    rows = [
        ("Kemptide", '=VANTREL_FORMULA("H-LRRASLG-OH")', "the kinase substrate"),
        ("Phospho-Kemptide", "=VANTREL_FORMULA(%s)" % phospho, "its serine phosphorylated"),
        ("Difference", "=VANTREL_FORMULA_SUB({Phospho-Kemptide};{Kemptide})",
         "the phosphate's H P O3"),
        ("Kemptide + HPO3", '=VANTREL_FORMULA_ADD({Kemptide};"HPO3")',
         "the same as Phospho-Kemptide"),
        ("Eight waters", '=VANTREL_FORMULA_MULT("H2O";8)', "a multiplier is a whole number"),
        ("Insulin", "=VANTREL_FORMULA(%s)" % insulin, ""),
    ]
    first = sheet.next_row()
    values = {row[0]: "B%d" % (first + index) for index, row in enumerate(rows)}
    for what, formula, note in rows:
        row = sheet.next_row()
        sheet.add_row([Text(what), Formula(formula.format(**values)),
                       Formula("=VANTREL_FORMULA_MASS_MONO(B%d)" % row, "mass"),
                       Text(note, "note")])
    add_rows(sheet, [
        ("Sulfur atoms in insulin", '=VANTREL_FORMULA_ELEMENT_COUNT(%s;"S")' % values["Insulin"],
         "three disulfide bridges", "result"),
        ("Average mass of H P O3", '=VANTREL_FORMULA_MASS_AVG("HPO3")', "", "mass")])
    return sheet


def comparison_sheet(oxytocin, vasopressin):
    """Oxytocin against vasopressin: the edits between them and their similarity."""
    sheet = Sheet("Comparison", [7, 10, 8], 0.5)
    sheet.add_row([Text("Comparing two peptide hormones", "title")], 0.9)
    heading_row(sheet, ["What", "Value", "Note"])
    add_rows(sheet, [(title, formula, note, "line" if style == "result" else style)
                     for title, formula, note, style in [
        ("Oxytocin", "=" + oxytocin, "the reference", "result"),
        ("Vasopressin", "=" + vasopressin, "", "result"),
        ("Kivrel expression", "=VANTREL_KIVREL_DIFF({Vasopressin};{Oxytocin})",
         "the edits that make vasopressin of oxytocin", "result"),
        ("Applied to oxytocin", "=VANTREL_KIVREL_APPLIED({Kivrel expression};{Oxytocin})",
         "vasopressin again", "result"),
        ("Kivrel distance", "=VANTREL_KIVREL_DISTANCE({Vasopressin};{Oxytocin})",
         "the number of edits", "result"),
        ("Fingerprint of oxytocin", "=VANTREL_SEQUENCE_FINGERPRINT({Oxytocin})", "", "result"),
        ("Fingerprint of vasopressin", "=VANTREL_SEQUENCE_FINGERPRINT({Vasopressin})", "",
         "result"),
        ("Tanimoto similarity",
         "=VANTREL_TANIMOTO_SCORE({Fingerprint of oxytocin};{Fingerprint of vasopressin})",
         "1 for the same features", "mass"),
        ("Normalised protein", "=VANTREL_NORM_PROTEIN({Oxytocin})", "", "result"),
        ("Its checksum", "=VANTREL_NORM_PROTEIN_CHKSUM({Oxytocin})", "", "result"),
        ("Sequence checksum", "=VANTREL_NORM_SEQUENCE_CHKSUM({Oxytocin})", "", "result"),
        ("InChI of oxytocin", "=VANTREL_INCHI_STRING({Oxytocin})", "", "result"),
        ("Structure render info", '=VANTREL_MOL_RENDER_INFO({Oxytocin};"")', "", "result"),
        ("Sequence render info", "=VANTREL_SEQ_RENDER_INFO({Oxytocin};10)", "", "result"),
    ]])
    return sheet


def demo_sheet(proteins):
    """Each protein with a sequence picture and a structure picture, each in its own cell."""
    sheet = Sheet("Cell Pictures", [4, 7, 11, 11])
    sheet.add_row([Text("Vantrel cell pictures", "title")], 0.9)
    for note in ['A cell holding =VANTREL_IMAGE("name|options"; protein) shows a picture of '
                 "the protein, fitted to the cell: widen a column or heighten a row and the "
                 "picture follows.",
                 "SEQ0 draws the sequence with one-letter codes, SEQ1 with three-letter codes, "
                 "SEQ0R10 ten residues a line; MOL0 and MOL1 draw the structure, MOL0b8 eight "
                 "residues a line, MOL0n with the protein's name."]:
        sheet.add_row([Text(note, "note")])
    heading_row(sheet, ["Name", "Protein text", "Sequence picture", "Structure picture"])
    for key, name, text, sequence_options, structure_options, height in proteins:
        row = sheet.next_row()
        picture = '=VANTREL_IMAGE("%s_%s|%s";B%d)'
        structure = (Formula(picture % (key, "structure", structure_options, row), "picture")
                     if structure_options else
                     Text("(a sequence picture suits a protein)", "note"))
        sheet.add_row([Text(name), Text(text),
                       Formula(picture % (key, "sequence", sequence_options, row), "picture"),
                       structure], height)
    return sheet


def write_sd_file(server_program, home, peptides, path):
    """The peptides' all-atom structures as an SD file, written by the server's SD writer,
    with each peptide's name, HVK text, formula and masses as fields."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                    "clients", "sheetserver", "calc", "pythonpath"))
    import vantrel_sheet_client as client

    environment = dict(os.environ, VANTREL_FOR_SPREADSHEETS_5_HOME=home)
    server = client.SheetServer(server_program, environment)
    try:
        server.invoke(SD_CREATE_FILE, [path, False])
        for text in peptides:
            server.invoke(SD_WRITE_MOL, [text])
            fields = [("Name", server.invoke(NAME, [text])), ("HVK", text.split(" ")[0]),
                      ("Formula", server.invoke(FORMULA, [text])),
                      ("Average mass", "%.4f" % server.invoke(MW_AVG, [text])),
                      ("Monoisotopic mass", "%.4f" % server.invoke(MW_MONO, [text]))]
            for field, value in fields:
                server.invoke(SD_WRITE_FIELD, [field, value])
            server.invoke(SD_END_RECORD, [])
        server.invoke(SD_CLOSE_FILE, [])
    finally:
        server.close()


README_TEXT = """Vantrel for Spreadsheets: example data

VantrelForSpreadsheets_Introduction.ods   the cell functions on oxytocin, vasopressin,
                                          insulin, a phosphopeptide and a UniProt entry
VantrelForSpreadsheets_CellPictures_Demo.ods
                                          sequence and structure pictures in cells
*.hvk                                     the example peptides in HVK notation; open them
                                          with the HVK editor
Example_Peptides.sdf                      their all-atom structures as an SD file, with
                                          name, formula and masses as data fields
P27348_1433T_HUMAN.txt                    the UniProtKB/Swiss-Prot entry of 14-3-3 protein
                                          theta, as released in 2014

The UniProt entry is UniProt Knowledgebase data (https://www.uniprot.org), used under the
Creative Commons Attribution 4.0 licence; this copy comes from the sample data of the
Swissknife Perl modules (European Bioinformatics Institute and Swiss Institute of
Bioinformatics, distributed under the GNU General Public License, version 2 or later).
"""


def main(argv):
    if len(argv) != 6:
        sys.stderr.write(__doc__)
        return 2
    source, oxytocin_file, server_program, home, out = argv[1:]
    os.makedirs(out, exist_ok=True)
    shutil.copy(oxytocin_file, os.path.join(out, "Oxytocin.hvk"))
    for name in PEPTIDE_FILES[1:] + [UNIPROT_ENTRY]:
        shutil.copy(os.path.join(source, name), os.path.join(out, name))
    with open(os.path.join(out, README), "w", encoding="utf-8") as readme:
        readme.write(README_TEXT)

    peptides = [hvk_line(os.path.join(out, name)) for name in PEPTIDE_FILES]
    oxytocin, vasopressin, insulin, phospho = peptides
    uniprot = read_text(os.path.join(out, UNIPROT_ENTRY))
    proteins = [("Oxytocin", oxytocin, None), ("Vasopressin", vasopressin, None),
                ("Insulin", insulin, 1.2), ("Phospho-Kemptide", phospho, None),
                ("14-3-3 protein theta (UniProt P27348)", uniprot, 3)]
    proteins_sheet, cells = protein_sheet(proteins)
    write_ods(os.path.join(out, INTRODUCTION), "Introduction to Vantrel for Spreadsheets",
              [proteins_sheet, conversion_sheet(cells["Oxytocin"], cells["Insulin"]),
               formula_sheet(cells["Phospho-Kemptide"], cells["Insulin"]),
               comparison_sheet(cells["Oxytocin"], cells["Vasopressin"])])
    pictures = [("oxytocin", "Oxytocin", oxytocin, "SEQ1", "MOL1", 3.5),
                ("vasopressin", "Vasopressin", vasopressin, "SEQ1", "MOL0n", 3.5),
                ("kemptide", "Phospho-Kemptide", phospho, "SEQ1", "MOL1", 3.5),
                ("insulin", "Insulin", insulin, "SEQ0R10", "MOL0b8", 6),
                ("p27348", "14-3-3 protein theta (UniProt P27348)", uniprot, "SEQ0R30", None, 8)]
    write_ods(os.path.join(out, DEMO), "Vantrel cell pictures", [demo_sheet(pictures)])
    write_sd_file(server_program, home, peptides, os.path.join(out, SD_FILE))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
