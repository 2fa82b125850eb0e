"""What a user of windowed Calc meets with one large cell picture in a workbook: the office on
its X11 display plug-in (run it under a virtual display: xvfb-run -a -s "-screen 0 1280x1024x24"),
with the add-in installed into a profile of the program's own, each workbook in a window of
1200 x 900 pixels at 100 % (without a window manager the office may give it another size) with
the picture's cell in view, so that the office paints it. For each picture, in a workbook
of its own, with a client posting an event to Calc's main thread every 5 ms and timing how
long each waits (as calc_picture_hold.py does):

- placing: the seconds until the picture is placed, and the longest wait meanwhile (the
  add-in's turns on the main thread and the office's first painting of the picture);
- scroll: 40 rows down and back, until Calc is idle again, with the picture's row as it was
  and again with it 400 mm tall;
- resize: the picture's row made 400 mm tall and then as it was, each until Calc is idle again,
  and the longest wait until the add-in has fitted the picture to the new size and, where it
  shows larger, drawn it again for that size (and after how long);
- save: Save As .ods, its seconds (Calc answers nothing meanwhile) and the file's bytes;
- autosave: AutoRecovery at its shortest interval, a minute, the longest wait while it saves.

    calc_picture_office.py OXT HOME [RESIDUES:OPTIONS...]

OXT is the add-in (build/<folder>/clients/sheetserver/calc/vantrel-calc.oxt), HOME the home
its server works in (the build's calc-home beside it); OPTIONS the picture's format options
(MOL0, MOL1, SEQ0, SEQ1). Default: 300:MOL0 10000:MOL0 300:MOL1 10000:MOL1 10000:SEQ1
31996:MOL0 31996:SEQ1 (the last two of the longest protein a cell takes). Prints one line a
picture.
"""
import os
import sys
import tempfile
import threading
import time

import uno
from com.sun.star.beans import PropertyValue

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "clients",
                                "sheetserver", "calc"))
import calc_office  # noqa: E402
from calc_picture_hold import main_thread_wait, placed, protein, PROBE_SECONDS  # noqa: E402

DEFAULT = ["300:MOL0", "10000:MOL0", "300:MOL1", "10000:MOL1", "10000:SEQ1", "31996:MOL0",
           "31996:SEQ1"]
ROW_400_MM = 40000  # 1/100 mm
WINDOW = (1200, 900)
POS_SIZE = 15  # com.sun.star.awt.PosSize.POSSIZE
# Seconds that a picture may take to be drawn again for a taller row.
REDRAWN = 20
# Seconds that Calc must answer every event at once before a picture counts as settled.
SETTLED = 3.0
SETTLED_WAIT = 0.05


class Probe:
    """Posts an event to Calc's main thread every 5 ms from a thread of its own and keeps
    when each was posted and how long it waited."""

    def __init__(self, context):
        self.main_thread = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.awt.AsyncCallback", context)
        self.waits = []
        self.running = True
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while self.running:
            asked = time.perf_counter()
            self.waits.append((asked, main_thread_wait(self.main_thread)))
            time.sleep(PROBE_SECONDS)

    def longest(self, since, until=None):
        until = time.perf_counter() if until is None else until
        return max([wait for asked, wait in list(self.waits) if since <= asked <= until] +
                   [0.0])

    def settle(self, deadline=600):
        """Waits until Calc has answered every event at once for a while."""
        started = time.perf_counter()
        while time.perf_counter() - started < deadline:
            now = time.perf_counter()
            if now - started > SETTLED and self.longest(now - SETTLED, now) < SETTLED_WAIT:
                return
            time.sleep(0.1)
        raise RuntimeError("Calc did not settle within %d s" % deadline)

    def stop(self):
        self.running = False
        self.thread.join()


def idle_after(toolkit, action):
    """Seconds of the action until Calc has done all it set off: painting too."""
    started = time.perf_counter()
    action()
    toolkit.processEventsToIdle()
    return time.perf_counter() - started


def picture_shape(sheet, name):
    page = sheet.DrawPage
    for index in range(page.Count):
        shape = page.getByIndex(index)
        if shape.Name == name:
            return shape
    return None


def fitted_height(cell, shape):
    """The height of the picture fitted into the cell, as the add-in fits it."""
    picture = shape.Graphic.Size100thMM
    scale = min(cell.Size.Width / max(picture.Width, 1), cell.Size.Height / max(picture.Height, 1))
    return max(int(picture.Height * scale), 1)


def wait_until(condition, seconds, what):
    deadline = time.perf_counter() + seconds
    while not condition():
        if time.perf_counter() > deadline:
            raise RuntimeError("no %s after %d s" % (what, seconds))
        time.sleep(0.05)


def svg_of(context, graphic, folder):
    """The picture's SVG text as the office keeps it."""
    path = os.path.join(folder, "picture.svg")
    store = []
    for name, value in (("URL", uno.systemPathToFileUrl(path)), ("MimeType", "image/svg+xml")):
        store.append(PropertyValue())
        store[-1].Name, store[-1].Value = name, value
    context.ServiceManager.createInstanceWithContext(
        "com.sun.star.graphic.GraphicProvider", context).storeGraphic(graphic, tuple(store))
    with open(path, "rb") as svg:
        return svg.read()


def filter_calc8():
    name = PropertyValue()
    name.Name, name.Value = "FilterName", "calc8"
    return (name,)


def autosave_hold(session, document, probe):
    """The longest wait while AutoRecovery writes the modified workbook."""
    backups = session.backup_folder()

    def written_since(moment):
        for name in os.listdir(backups) if os.path.isdir(backups) else ():
            if os.path.getmtime(os.path.join(backups, name)) > moment:
                return True
        return False

    began = time.time()
    started = time.perf_counter()
    document.setModified(True)
    before = session.set_autosave(True, 1)
    try:
        wait_until(lambda: written_since(began), 180, "autosave")
        # The save's end: Calc answers at once again.
        probe.settle()
    finally:
        session.set_autosave(*before)
    return probe.longest(started)


class Workbook:
    """A new workbook with one picture of a protein, in B2, and what is timed on it."""

    def __init__(self, session, folder, probe, residues, options):
        self.session, self.folder, self.probe = session, folder, probe
        self.toolkit = session.context.ServiceManager.createInstanceWithContext(
            "com.sun.star.awt.Toolkit", session.context)
        self.document = session.new_spreadsheet()
        self.sheet = self.document.Sheets.getByIndex(0)
        self.show()
        self.name = "p%d-%s" % (residues, options)
        self.sheet.getCellRangeByName("A2").setString(protein(residues))
        self.options = options

    def show(self):
        """The window as a user has it, showing the picture's cell, B2."""
        window = self.document.getCurrentController().getFrame().getContainerWindow()
        window.setPosSize(0, 0, WINDOW[0], WINDOW[1], POS_SIZE)
        self.toolkit.processEventsToIdle()
        shown = window.getPosSize()
        visible = self.document.getCurrentController().getVisibleRange()
        if (shown.Width, shown.Height) != WINDOW or not (
                visible.StartColumn <= 1 <= visible.EndColumn and
                visible.StartRow <= 1 <= visible.EndRow):
            raise RuntimeError("the window is %d x %d and shows columns %d-%d, rows %d-%d" %
                               (shown.Width, shown.Height, visible.StartColumn,
                                visible.EndColumn, visible.StartRow, visible.EndRow))

    def shape(self):
        return picture_shape(self.sheet, "vantrel:" + self.name)

    def svg(self):
        return svg_of(self.session.context, self.shape().Graphic, self.folder)

    def place(self):
        """Seconds until the picture is placed, and the longest wait meanwhile."""
        started = time.perf_counter()
        self.sheet.getCellRangeByName("B2").setFormula(
            '=VANTREL_IMAGE("%s|%s";A2)' % (self.name, self.options))
        self.document.calculate()
        wait_until(lambda: placed(self.sheet.DrawPage, "vantrel:" + self.name), 600, "picture")
        placed_after = time.perf_counter() - started
        self.probe.settle()
        return placed_after, self.probe.longest(started)

    def scroll(self):
        controller = self.document.getCurrentController()
        seconds = idle_after(self.toolkit, lambda: (controller.setFirstVisibleRow(40),
                                                    self.toolkit.processEventsToIdle(),
                                                    controller.setFirstVisibleRow(0)))
        self.probe.settle()
        return seconds

    def resize(self, height):
        """Seconds until Calc is idle after the row is given the height, the longest wait until
        the picture is fitted to it, and after how long it was drawn again (None: not)."""
        row = self.sheet.Rows.getByIndex(1)
        cell = self.sheet.getCellRangeByName("B2")
        before = self.svg()
        started = time.perf_counter()
        seconds = idle_after(self.toolkit, lambda: setattr(row, "Height", height))
        wait_until(lambda: abs(self.shape().Size.Height - fitted_height(cell, self.shape())) <= 1,
                   120, "picture fitted to the row")
        redrawn = None
        if height == ROW_400_MM:
            # A picture that the taller row shows larger may be drawn again for it.
            try:
                wait_until(lambda: self.svg() != before, REDRAWN, "picture drawn again")
                redrawn = time.perf_counter() - started
            except RuntimeError:
                pass
        self.probe.settle()
        return seconds, self.probe.longest(started), redrawn

    def save(self):
        """Seconds of Save As .ods, and the file's bytes."""
        path = os.path.join(self.folder, self.name + ".ods")
        started = time.perf_counter()
        self.document.storeToURL(uno.systemPathToFileUrl(path), filter_calc8())
        seconds = time.perf_counter() - started
        self.probe.settle()
        return seconds, os.path.getsize(path)

    def close(self):
        self.document.setModified(False)
        self.document.close(True)


def measure(session, folder, residues, options, probe):
    workbook = Workbook(session, folder, probe, residues, options)
    placed_after, placing = workbook.place()
    scroll = workbook.scroll()
    height = workbook.sheet.Rows.getByIndex(1).Height
    grow, grown, redrawn = workbook.resize(ROW_400_MM)
    scroll_tall = workbook.scroll()
    shrink, shrunk, _ = workbook.resize(height)
    save, saved_bytes = workbook.save()
    autosave = autosave_hold(session, workbook.document, probe)
    workbook.close()
    return ("%d residues %s: placed after %.1f s, longest wait %.2f s; scroll %.2f s and at "
            "400 mm %.2f s; resize %.2f s and %.2f s, longest wait %.2f s and %.2f s, %s; "
            "save %.2f s, %d bytes; autosave longest wait %.2f s" %
            (residues, options, placed_after, placing, scroll, scroll_tall, grow, shrink, grown,
             shrunk,
             "drawn again after %.1f s" % redrawn if redrawn else "not drawn again", save,
             saved_bytes, autosave))


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    pictures = [item.split(":") for item in (argv[3:] or DEFAULT)]
    with tempfile.TemporaryDirectory() as folder:
        root = os.path.join(folder, "office")
        calc_office.install(root, argv[1])
        session = calc_office.OfficeSession(root, argv[2], display=True, autosave=True)
        session.set_autosave(False, 1)
        # No tip of the day over the first workbook.
        misc = session.settings("/org.openoffice.Office.Common/Misc")
        misc.ShowTipOfTheDay = False
        misc.commitChanges()
        probe = Probe(session.context)
        try:
            for residues, options in pictures:
                print(measure(session, folder, int(residues), options, probe), flush=True)
        finally:
            probe.stop()
            session.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
