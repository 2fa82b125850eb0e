"""The add-in's protocol client against a real server process.

    sheet_client_test.py SERVER HOME
"""
import os
import queue
import signal
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "pythonpath"))
import vantrel_sheet_client as client  # noqa: E402

SERVER, HOME = sys.argv[1:3] if len(sys.argv) >= 3 else (None, None)
MW_MONO, FORMULA_MULT, SEQ_RENDER_INFO = 0xE6, 0xEF, 0xD8
VANTREL_IMAGE, REQUEST_UPDATE, GET_INVALIDATED, GET_GRAPHICS = 801, 210, 206, 209
PEPTIDE = "[Ac]-CYIQNCPLG-[NH2]"


class SheetClient(unittest.TestCase):
    def setUp(self):
        environment = dict(os.environ, VANTREL_FOR_SPREADSHEETS_5_HOME=HOME)
        self.server = client.SheetServer(SERVER, environment)
        self.addCleanup(self.server.close)

    def test_a_killed_server_fails_one_call_and_is_started_again(self):
        mass = self.server.invoke(MW_MONO, [PEPTIDE])
        self.assertAlmostEqual(mass, 1050.4626723, places=6)
        first = self.server.process
        os.kill(first.pid, signal.SIGKILL)
        first.wait()
        with self.assertRaises(client.ServerGone):
            self.server.invoke(MW_MONO, [PEPTIDE])
        self.assertEqual(self.server.invoke(MW_MONO, [PEPTIDE]), mass)
        self.assertNotEqual(self.server.process.pid, first.pid)

    def test_a_method_failure_keeps_the_server(self):
        with self.assertRaisesRegex(client.MethodFailed, "The name 'Nope' cannot be mapped"):
            self.server.invoke(MW_MONO, ["[Nope]-CYI-OH"])
        process = self.server.process
        self.server.invoke(MW_MONO, [PEPTIDE])
        self.assertIs(self.server.process, process)

    def test_omitted_arguments_take_the_default(self):
        self.assertEqual(self.server.invoke(SEQ_RENDER_INFO, [PEPTIDE, None]),
                         self.server.invoke(SEQ_RENDER_INFO, [PEPTIDE, 20]))

    def test_cell_values_become_the_parameter_kind(self):
        cases = [(None, "integer", None), (3.0, "integer", 3), ("7", "integer", 7),
                 (12.0, "text", "12"), (1.5, "text", "1.5"), ("x", "text", "x")]
        for value, kind, expected in cases:
            with self.subTest(value=value, kind=kind):
                self.assertEqual(client.argument_value(value, kind), expected)
        for value in (2.5, "two", 2.0**31):
            with self.subTest(value=value), self.assertRaises(client.MethodFailed):
                client.encode_value(client.argument_value(value, "integer"))

    def test_renderer_events_arrive_and_their_handler_may_call_the_server(self):
        seen = queue.Queue()

        def on_event(event):
            listed = self.server.invoke(GET_INVALIDATED, ["doc"], renderer=True)
            seen.put((event.split()[1], listed))

        self.server = client.SheetServer(SERVER, self.server.environment, on_event)
        self.addCleanup(self.server.close)
        self.assertEqual(self.server.invoke(VANTREL_IMAGE, ["doc", "pep|SEQ0", PEPTIDE],
                                            renderer=True), PEPTIDE)
        self.server.invoke(REQUEST_UPDATE, [], renderer=True)
        self.assertEqual(seen.get(timeout=10), ("invalidate", "pep\r\n"))
        self.assertEqual(seen.get(timeout=10), ("redraw", "pep\r\n"))
        picture = self.server.invoke(GET_GRAPHICS, ["doc", "pep|SEQ0", PEPTIDE, "SEQ0", 0, 0],
                                     renderer=True)
        width, height = (self.server.output(i, renderer=True) for i in (1, 2))
        self.assertGreater(width, height)
        with open(picture, encoding="utf-8") as svg:
            self.assertIn("<svg", svg.read())

    def test_a_missing_program_fails_the_call(self):
        missing = client.SheetServer("/nonexistent/VantrelComServer")
        with self.assertRaisesRegex(client.ServerGone, "Cannot start"):
            missing.invoke(MW_MONO, [PEPTIDE])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
