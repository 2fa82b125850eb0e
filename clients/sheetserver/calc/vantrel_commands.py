"""The add-in's menu commands (Tools > Vantrel): the server methods that read and write
files, which formulas must not reach, since Calc recalculates add-in functions in any
document it opens without asking.

A command is "import_sd", "export_sd", "save_molfile" (the current cell's protein),
"read_molfile" or "read_pdb" (HVK text into the current cell); the file comes from a file
dialog, or from a second line of the command (for scripts). "preview" shows the current cell's
protein in the preview window and needs no file. "why_failed" calculates the current cell's
formula again and tells why it fails, in a message box and the status bar, or in the file that
a second line names (for scripts). A command that needs no file tells its failure there too."""
import csv
import os

import uno
import unohelper
from com.sun.star.lang import XServiceInfo
from com.sun.star.sheet.FormulaResult import ERROR as FORMULA_ERROR
from com.sun.star.task import XJobExecutor

import vantrel_calc_server
import vantrel_preview

IMPLEMENTATION = "org.quorvane.vantrel.Commands"
SD_OPEN, SD_NEXT, SD_GET_MOL, SD_GET_FIELD, SD_FIELDS, SD_CLOSE_INPUT = 774, 777, 775, 776, 779, 778
SD_CREATE, SD_WRITE_MOL, SD_WRITE_FIELD, SD_END_RECORD, SD_CLOSE = 769, 771, 772, 773, 770
SAVE_AS_MOLFILE, READ_MOLFILE_AS_HVK, READ_PDB_AS_HVK = 401, 901, 902
VANTREL_FORMAT = 0xCA
ALL_ATOM = 1
# Each command: whether it writes its file, the dialog's filter, and what it does.
FILTERS = {"sd": ("SD files", "*.sdf;*.sd"), "mol": ("Molfiles", "*.mol"),
           "pdb": ("PDB files", "*.pdb;*.ent")}
STRUCTURE = "Structure"


class Commands(unohelper.Base, XJobExecutor, XServiceInfo):
    def __init__(self, context):
        self.context = context
        self.status = None  # the status bar's latest message

    def getImplementationName(self):
        return IMPLEMENTATION

    def supportsService(self, name):
        return name == IMPLEMENTATION

    def getSupportedServiceNames(self):
        return (IMPLEMENTATION,)

    def trigger(self, command):
        name, _, file_name = command.partition("\n")
        document = self.desktop().getCurrentComponent()
        if document is None or not document.supportsService(
                "com.sun.star.sheet.SpreadsheetDocument"):
            return
        if name not in COMMANDS:
            return
        saving, kind, action = COMMANDS[name]
        if kind:
            file_name = file_name or self.choose_file(saving, kind)
            if not file_name:
                return
        try:
            message = action(vantrel_calc_server.Server(self.context), document, file_name)
        except vantrel_calc_server.CommandFailed as failure:
            self.show_error(document, str(failure), "" if kind else file_name)
            return
        if message:
            # The second line names the file a command reads or writes; only a command without
            # one takes it as the file for its message.
            self.tell(document, name, message, "" if kind else file_name)

    def desktop(self):
        return desktop_of(self.context)

    def choose_file(self, saving, kind):
        template = uno.getConstantByName(
            "com.sun.star.ui.dialogs.TemplateDescription." +
            ("FILESAVE_AUTOEXTENSION" if saving else "FILEOPEN_SIMPLE"))
        picker = self.context.ServiceManager.createInstanceWithArgumentsAndContext(
            "com.sun.star.ui.dialogs.FilePicker", (template,), self.context)
        picker.appendFilter(*FILTERS[kind])
        if picker.execute() != 1:
            return ""
        return uno.fileUrlToSystemPath(picker.getSelectedFiles()[0])

    def show_error(self, document, text, file_name=""):
        if file_name:
            with open(file_name, "w", encoding="utf-8") as out:
                out.write(text)
            return
        self.message_box(document, "ERRORBOX", "Vantrel", text)

    def message_box(self, document, kind, title, text):
        window = document.getCurrentController().getFrame().getContainerWindow()
        toolkit = window.getToolkit()
        box = toolkit.createMessageBox(window, uno.Enum(
            "com.sun.star.awt.MessageBoxType", kind), 1, title, text)
        box.execute()

    def tell(self, document, name, text, file_name):
        """The status bar shows the text until the next message; the box, or the file a
        script named, gives it whole."""
        if self.status is not None:
            self.status.end()
        self.status = document.getCurrentController().getFrame().createStatusIndicator()
        if self.status is not None:
            self.status.start(text.replace("\n", " "), 0)
        if file_name:
            with open(file_name, "w", encoding="utf-8") as out:
                out.write(text)
            return
        self.message_box(document, "INFOBOX", WHY_FAILED_TITLE if name == "why_failed" else
                         "Vantrel", text)


def import_sd(server, document, file_name):
    """Each record a row of a new sheet: its structure as HVK text where it maps (else the
    molfile), then its data items under their names. A record the reader refuses is left out
    and the reader goes on at the next one; the reasons are told once the sheet is made."""
    server.invoke(SD_OPEN, [file_name])
    refused = []
    try:
        records, names = [], []
        while True:
            try:
                if not server.invoke(SD_NEXT, []):
                    break
            except vantrel_calc_server.CommandFailed as failure:
                if not reading(server):
                    raise
                refused.append(str(failure))
                continue
            structure = server.invoke(SD_GET_MOL, [True])
            fields = next(csv.reader([server.invoke(SD_FIELDS, [])]), [])
            record = {STRUCTURE: structure}
            for field in fields:
                record[field] = server.invoke(SD_GET_FIELD, [field])
                if field not in names:
                    names.append(field)
            records.append(record)
    finally:
        server.invoke(SD_CLOSE_INPUT, [])
    sheets = document.Sheets
    title = unique_name(sheets, os.path.splitext(os.path.basename(file_name))[0] or "SD")
    sheets.insertNewByName(title, sheets.Count)
    sheet = sheets.getByName(title)
    header = [STRUCTURE] + names
    rows = [header] + [[record.get(name, "") for name in header] for record in records]
    cells = sheet.getCellRangeByPosition(0, 0, len(header) - 1, len(rows) - 1)
    cells.setDataArray(tuple(tuple(row) for row in rows))
    document.getCurrentController().setActiveSheet(sheet)
    if refused:
        return "%d of the records of %s could not be read and were left out:\n%s" % (
            len(refused), file_name, "\n".join(refused))
    return None


def reading(server):
    """Whether the server still reads the file: after refusing a record its reader goes on at
    the next one. A server that ended, and the new one started in its place, has none."""
    try:
        server.invoke(SD_FIELDS, [])
    except vantrel_calc_server.CommandFailed:
        return False
    return True


def export_sd(server, document, file_name):
    """The selected cells as an SD file: the first row names the data items, the first
    column holds the proteins; empty values are left out. A row whose protein cannot be
    written, a value the file cannot hold and a column without a name are left out, and the
    message names them with their reasons. The server's writer keeps the user's file as it
    was until the whole new file is written (and when it cannot be)."""
    selection = document.getCurrentSelection()
    rows = selection.getDataArray()
    if len(rows) < 2:
        return None
    address = selection.getRangeAddress()

    def column_name(column):
        return vantrel_preview.column_letters(address.StartColumn + column)

    names = [str(name) for name in rows[0]]
    left_out = ["Column %s: it has no name in the first row." % column_name(column)
                for column in range(1, len(names)) if names[column] == ""]
    created = False
    for offset, row in enumerate(rows[1:], 1):
        where = "Row %d" % (address.StartRow + offset + 1)
        protein = str(row[0])
        try:
            if not created:
                # The file is made for the first row that can be written: a selection none of
                # whose proteins can be read leaves the user's file alone.
                server.invoke(VANTREL_FORMAT, [protein])
            else:
                server.invoke(SD_WRITE_MOL, [protein])
        except vantrel_calc_server.CommandFailed as failure:
            left_out.append("%s: %s" % (where, failure))
            continue
        if not created:
            server.invoke(SD_CREATE, [file_name, False])
            created = True
            try:
                server.invoke(SD_WRITE_MOL, [protein])
            except vantrel_calc_server.CommandFailed as failure:
                left_out.append("%s: %s" % (where, failure))
                continue
        try:
            for column in range(1, len(names)):
                value = row[column]
                if value == "" or names[column] == "":
                    continue
                try:
                    server.invoke(SD_WRITE_FIELD, [names[column], cell_text(value)])
                except vantrel_calc_server.CommandFailed as failure:
                    left_out.append("%s, column %s: %s" % (where, column_name(column), failure))
            server.invoke(SD_END_RECORD, [])
        except vantrel_calc_server.CommandFailed:
            # The file cannot be written: closing it fails too, and removes what was written.
            close_quietly(server)
            raise
    if not created:
        raise vantrel_calc_server.CommandFailed(
            "No row of the selection could be written to %s, which was left as it was:\n%s"
            % (file_name, "\n".join(left_out)))
    server.invoke(SD_CLOSE, [])
    if left_out:
        return "Some of the selection was left out of %s:\n%s" % (file_name,
                                                                  "\n".join(left_out))
    return None


def close_quietly(server):
    """Ends an export that failed; its own failure would hide the reason of the first."""
    try:
        server.invoke(SD_CLOSE, [])
    except vantrel_calc_server.CommandFailed:
        pass


def current_cell(document):
    selection = document.getCurrentSelection()
    address = selection.getRangeAddress()
    return selection.getSpreadsheet().getCellByPosition(address.StartColumn,
                                                        address.StartRow)


def save_molfile(server, document, file_name):
    server.invoke(SAVE_AS_MOLFILE, [current_cell(document).getString(), file_name, ALL_ATOM])


def read_molfile(server, document, file_name):
    current_cell(document).setString(server.invoke(READ_MOLFILE_AS_HVK, [file_name]))


def read_pdb(server, document, file_name):
    current_cell(document).setString(server.invoke(READ_PDB_AS_HVK, [file_name]))


def preview(server, document, _file_name):
    cell = current_cell(document)
    address = cell.getCellAddress()
    info = vantrel_preview.cell_info(cell.getSpreadsheet(), address.Column, address.Row)
    path = vantrel_preview.write_preview_file(server, info, cell.getString())
    home = server.home_folder()
    program = vantrel_calc_server.preview_program(home)
    environment = vantrel_calc_server.program_environment(home)
    vantrel_preview.start_preview_window(program, path, environment)
    vantrel_preview.close_with_office(desktop_of(server.context), program, environment)


def desktop_of(context):
    return context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop",
                                                            context)


WHY_FAILED_TITLE = "Why did this cell fail?"


def why_failed(server, document, _file_name):
    """The cell's formula calculated again, and the reason the latest failing Vantrel function
    gave for it; for an error that Calc passed on from an argument, the cell it comes from and
    its reason. Calculating again changes neither the document's undo list nor its modified
    state."""
    cell = current_cell(document)
    where = cell_name(cell)
    if not cell.getFormula().startswith("="):
        return "%s holds no formula." % where
    error, reason = calculate_again(server, document, cell)
    if error == 0:
        return "%s: the formula gives a value without error." % where
    if reason:
        return "%s: %s" % (where, reason)
    source = failing_precedent(server, document, cell)
    if source:
        return "%s: Err:%d comes from %s: %s" % (where, error, source[0], source[1])
    return ("%s: Err:%d comes from Calc, not from a Vantrel function (see Calc's help on "
            "error codes)." % (where, error))


def cell_name(cell):
    address = cell.getCellAddress()
    return "%s.%s%d" % (cell.getSpreadsheet().getName(),
                        vantrel_preview.column_letters(address.Column), address.Row + 1)


def calculate_again(server, document, cell):
    """The cell's error code with its formula calculated again, and the reason the Vantrel
    function that failed gave; the document's undo list and modified state stay."""
    undo = document.getUndoManager()
    was_modified = document.isModified()
    server.clear_latest_error()
    undo.lock()
    try:
        cell.setFormula(cell.getFormula())
        error = cell.getError()
    finally:
        undo.unlock()
        if not was_modified:
            document.setModified(False)
    return error, server.latest_error()


# The most failing cells looked at for the one an error comes from.
PRECEDENTS_LOOKED_AT = 200


def failing_precedent(server, document, cell):
    """The name of the nearest failing cell that the cell's formula reads, directly or through
    other failing cells, whose Vantrel function gave a reason, and that reason; None when no
    such cell is found (Calc passes an argument's error on without calling the function)."""
    seen = {cell_name(cell)}
    waiting = [cell]
    while waiting:
        for precedent in failing_cells(document, waiting.pop(0).queryPrecedents(False)):
            name = cell_name(precedent)
            if name in seen:
                continue
            if len(seen) > PRECEDENTS_LOOKED_AT:
                return None
            seen.add(name)
            _, reason = calculate_again(server, document, precedent)
            if reason:
                return name, reason
            waiting.append(precedent)
    return None


def failing_cells(document, ranges):
    """The formula cells of the ranges whose result is an error, as Calc finds them: a range
    such as a whole column holds a million cells, too many to look at one by one."""
    for block in ranges.getRangeAddresses():
        sheet = document.Sheets.getByIndex(block.Sheet)
        found = sheet.getCellRangeByPosition(block.StartColumn, block.StartRow, block.EndColumn,
                                             block.EndRow).queryFormulaCells(FORMULA_ERROR)
        for failing in found.getRangeAddresses():
            for row in range(failing.StartRow, failing.EndRow + 1):
                for column in range(failing.StartColumn, failing.EndColumn + 1):
                    yield sheet.getCellByPosition(column, row)


def cell_text(value):
    if isinstance(value, float):
        return str(int(value)) if value == int(value) else repr(value)
    return value


def unique_name(sheets, base):
    name, number = base, 2
    while sheets.hasByName(name):
        name, number = "%s_%d" % (base, number), number + 1
    return name


COMMANDS = {"import_sd": (False, "sd", import_sd), "export_sd": (True, "sd", export_sd),
            "save_molfile": (True, "mol", save_molfile),
            "read_molfile": (False, "mol", read_molfile), "read_pdb": (False, "pdb", read_pdb),
            "preview": (False, None, preview), "why_failed": (False, None, why_failed)}

g_ImplementationHelper = unohelper.ImplementationHelper()
g_ImplementationHelper.addImplementation(Commands, IMPLEMENTATION, (IMPLEMENTATION,))
