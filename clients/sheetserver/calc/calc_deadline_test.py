"""A Calc test that hangs says where it stands at its deadline: here a test whose office stops
answering while the test closes it (a stopped process), as an office that hangs on ending
does. The test must end at its deadline, before the test runner's timeout, having printed
its own threads, the office's and the windows it could ask for, and leave no office behind.

    calc_deadline_test.py PROFILE_ROOT HOME
"""
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT, HOME = sys.argv[1:3] if len(sys.argv) >= 3 else (None, None)
DEADLINE = 60
# The hanging test's own deadline, plus the minutes that telling where it stands may take.
LIMIT = DEADLINE + 150

HANGING = """
import os, signal, sys
sys.path.insert(0, %r)
import calc_office
office = calc_office.OfficeSession(%r, %r)
print("office", office.process.pid, flush=True)
for pid in calc_office.descendants(office.process.pid):
    with open("/proc/%%d/comm" %% pid) as name:
        if name.read().strip() == "soffice.bin":
            os.kill(pid, signal.SIGSTOP)
office.close()
print("closed", flush=True)
""" % (HERE, ROOT, HOME)


def office_processes(pid):
    """The processes of the office whose first process has that id, by its group, with their
    names; ended ones that their parent has not yet reaped aside."""
    found = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % entry, encoding="utf-8", errors="replace") as stat:
                name, fields = stat.read().split(" (", 1)[1].rsplit(") ", 1)
            state, group = fields.split()[0], int(fields.split()[3])
        except (OSError, ValueError, IndexError):
            continue
        if group == pid and state != "Z":
            found.append("%s %s" % (entry, name))
    return found


def lasting_processes(pid):
    """The office's processes that are still there a few seconds on: killed ones take a moment
    to go."""
    deadline = time.monotonic() + 15
    while office_processes(pid) and time.monotonic() < deadline:
        time.sleep(0.2)
    return office_processes(pid)


class Deadline(unittest.TestCase):
    def test_an_office_that_stops_answering_on_closing(self):
        started = time.monotonic()
        # Files, not pipes: the office that the hanging test started holds them open too.
        with tempfile.TemporaryFile("w+") as out_file, tempfile.TemporaryFile("w+") as err_file:
            hanging = subprocess.Popen(
                [sys.executable, "-c", HANGING], stdout=out_file, stderr=err_file,
                env=dict(os.environ, CALC_TEST_DEADLINE=str(DEADLINE)), start_new_session=True)
            try:
                hanging.wait(timeout=LIMIT)
            except subprocess.TimeoutExpired:
                os.killpg(hanging.pid, signal.SIGKILL)
                hanging.wait()
            out_file.seek(0)
            err_file.seek(0)
            out, err = out_file.read(), err_file.read()
        office = int(out.split()[1]) if out.startswith("office") else None
        if hanging.returncode == -signal.SIGKILL:
            if office is not None:
                os.killpg(office, signal.SIGKILL)
            self.fail("the test still hung after %d s, having said:\n%s" % (LIMIT, err))
        seconds = time.monotonic() - started
        self.assertNotEqual(hanging.returncode, 0, "a test that hung passed")
        self.assertNotIn("closed", out)
        self.assertIn("The test did not end within %d s" % DEADLINE, err)
        self.assertIn("in close", err, "the test's own threads")
        self.assertIn("threads of soffice.bin", err)
        self.assertIn("the office's windows", err)
        self.assertGreaterEqual(seconds, DEADLINE - 5)
        self.assertEqual(lasting_processes(office), [], "an office left behind")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
