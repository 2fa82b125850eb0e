"""The menu's Preview Cell in real, headless Calc. The home folder is the test home with a
stand-in preview window in bin/ that records how it was started, so no window is needed; the
preview file's render-info lines are checked against the server's own command line.

    calc_preview_test.py PROFILE_ROOT HOME SERVER
"""
import os
import stat
import subprocess
import sys
import tempfile
import time
import unittest

import uno  # noqa: F401 - makes the com.sun.star modules importable

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "pythonpath"))
import calc_office  # noqa: E402
import vantrel_preview  # noqa: E402

ROOT, HOME, SERVER = (os.path.abspath(path) for path in sys.argv[1:4]) if len(sys.argv) >= 4 \
    else (None, None, None)
OXYTOCIN = "[Ac]-CYIQNCPLG-[NH2]"
FAKE_PREVIEW = """#!/bin/sh
printf '%s\\n' "$@" > "$0.call.$$"
mv "$0.call.$$" "$0.call-$(date +%s%N)"
"""
SETTINGS = "[Preview]\r\nSeqResiduesPerLine=4\r\nSeq3LetterCodes=true\r\nMol3LetterCodes=0\r\n"


def server_answer(*arguments):
    done = subprocess.run([SERVER] + list(arguments), capture_output=True, text=True,
                          env=dict(os.environ, VANTREL_FOR_SPREADSHEETS_5_HOME=HOME))
    return done.returncode, done.stdout.rstrip("\n"), done.stderr.rstrip("\n")


class PreviewCell(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.runtime = os.path.join(cls.folder.name, "runtime")
        home = os.path.join(cls.folder.name, "home")
        os.makedirs(os.path.join(home, "bin"))
        os.mkdir(cls.runtime, 0o700)
        for part in ("lib", "db"):
            os.symlink(os.path.join(HOME, part), os.path.join(home, part))
        os.symlink(SERVER, os.path.join(home, "bin", "VantrelComServer"))
        cls.fake = os.path.join(home, "bin", "GlimpseTool")
        with open(cls.fake, "w", encoding="utf-8") as out:
            out.write(FAKE_PREVIEW)
        os.chmod(cls.fake, 0o755)
        # The add-in's settings, read once by the server object: three-letter sequence codes
        # and four residues a line, so that both reach the file.
        config = os.path.join(ROOT, "config", "Quorvane", "config")
        os.makedirs(config, exist_ok=True)
        cls.settings = os.path.join(config, "VantrelForSpreadsheets.ini")
        with open(cls.settings, "w", encoding="utf-8") as out:
            out.write(SETTINGS)
        os.environ["XDG_RUNTIME_DIR"] = cls.runtime
        cls.office = calc_office.OfficeSession(ROOT, home)
        cls.document, cls.commands = cls.office.commands_document()
        cls.sheet = cls.document.Sheets.getByIndex(0)
        cls.sheet.getCellRangeByName("A2").setString("oxytocin")
        cls.sheet.getCellRangeByName("B2").setString(OXYTOCIN)
        cls.sheet.getCellRangeByName("B3").setString("H-CY(-OH")

    @classmethod
    def tearDownClass(cls):
        cls.office.close()
        os.remove(cls.settings)
        cls.folder.cleanup()

    def preview(self, cell):
        """Runs the command on the cell; the preview file's lines and the stand-in's
        arguments of the start that it made."""
        before = set(self.calls())
        self.document.getCurrentController().select(self.sheet.getCellRangeByName(cell))
        self.commands.trigger("preview")
        deadline = time.monotonic() + 20
        while set(self.calls()) == before and time.monotonic() < deadline:
            time.sleep(0.05)
        new = sorted(set(self.calls()) - before)
        self.assertEqual(len(new), 1, "one start of the preview window")
        arguments = self.arguments_of(new[0])
        self.assertEqual(len(arguments), 1, arguments)
        with open(arguments[0], "rb") as preview:
            text = preview.read().decode("utf-8")
        self.assertTrue(text.endswith("\r\n"))
        return text[:-2].split("\r\n"), arguments[0]

    def calls(self):
        folder = os.path.dirname(self.fake)
        return [name for name in os.listdir(folder) if name.startswith("GlimpseTool.call-")]

    def test_a_peptide_and_a_bad_text_in_the_one_preview_file(self):
        lines, path = self.preview("B2")
        self.assertEqual(os.path.dirname(path), self.runtime, "the user's runtime folder")
        self.assertEqual(len(lines), 5, lines)
        self.assertEqual(lines[0], "Sheet1.B2: oxytocin")
        self.assertEqual(lines[1], server_answer("VANTREL_SEQ_RENDER_INFO", OXYTOCIN, "4")[1])
        self.assertEqual(lines[2], "-1")
        self.assertEqual(lines[3], server_answer("VANTREL_MOL_RENDER_INFO", OXYTOCIN)[1])
        self.assertEqual(lines[4], "0")
        self.assertTrue(lines[1] and lines[3])

        # The second start names the same file, which the running window reads again.
        lines, second_path = self.preview("B3")
        self.assertEqual(second_path, path)
        status, _, error = server_answer("VANTREL_SEQ_RENDER_INFO", "H-CY(-OH")
        self.assertEqual(status, 1)
        # The cell's text is the library's, unchanged; the window's line says it without the
        # classes of the errors.
        reason = "[near character 6] Parenthesis '(' was never closed."
        self.assertEqual(error, "class quorvane::HvkReaderError: " + reason)
        self.assertEqual(lines, [reason, "", "", "", ""])

    def test_the_window_closes_with_the_office(self):
        # Named to run last in its class: it ends the office.
        self.preview("B2")
        before = set(self.calls())
        self.office.close()
        closing = [name for name in set(self.calls()) - before
                   if self.arguments_of(name) == ["/CLOSE"]]
        self.assertEqual(len(closing), 1, "the office's end tells the window to close")

    def arguments_of(self, call):
        with open(os.path.join(os.path.dirname(self.fake), call), encoding="utf-8") as made:
            return made.read().splitlines()


class PrivateFolder(unittest.TestCase):
    """Without a runtime folder the file goes to a folder of the user's own under the
    temporary folder, and one that others could reach is refused."""

    def setUp(self):
        self.saved = {name: os.environ.get(name) for name in ("XDG_RUNTIME_DIR", "TMPDIR")}
        self.temp = tempfile.TemporaryDirectory()
        os.environ.pop("XDG_RUNTIME_DIR", None)
        os.environ["TMPDIR"] = self.temp.name
        tempfile.tempdir = None
        self.expected = os.path.join(self.temp.name, "quorvane-%d" % os.getuid())

    def tearDown(self):
        for name, value in self.saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        tempfile.tempdir = None
        self.temp.cleanup()

    def test_made_private(self):
        self.assertEqual(vantrel_preview.preview_folder(), self.expected)
        self.assertEqual(stat.S_IMODE(os.lstat(self.expected).st_mode), 0o700)
        self.assertEqual(vantrel_preview.preview_folder(), self.expected)

    def test_others_reach_refused(self):
        elsewhere = os.path.join(self.temp.name, "elsewhere")
        os.mkdir(elsewhere, 0o700)

        def open_folder():
            os.mkdir(self.expected)
            os.chmod(self.expected, 0o755)

        cases = (("open to others", open_folder, lambda: os.rmdir(self.expected)),
                 ("a link", lambda: os.symlink(elsewhere, self.expected),
                  lambda: os.remove(self.expected)))
        for name, make, remove in cases:
            with self.subTest(name):
                make()
                with self.assertRaises(vantrel_preview.PreviewFailed):
                    vantrel_preview.preview_folder()
                remove()

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[4:])
