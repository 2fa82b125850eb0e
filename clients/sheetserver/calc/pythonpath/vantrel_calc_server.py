"""The menu commands' way to the functions server: the one server process of this office,
which the add-in's native component runs for the worksheet functions and offers as the
service VantrelServer. Calls go to the server's functions object by DISPID."""
import os

from com.sun.star.lang import IllegalArgumentException

SERVICE = "org.quorvane.vantrel.VantrelServer"


class CommandFailed(Exception):
    """A server method failed, or the server could not be reached; the text says why."""


class Server:
    def __init__(self, context):
        self.context = context
        self.service = context.ServiceManager.createInstanceWithContext(SERVICE, context)
        if self.service is None:
            raise CommandFailed("The Vantrel add-in's component is not installed.")

    def invoke(self, dispid, arguments):
        try:
            return self.service.invoke(dispid, tuple(arguments))
        except IllegalArgumentException as failure:
            raise CommandFailed(failure.Message) from None

    def output(self, index):
        try:
            return self.service.output(index)
        except IllegalArgumentException as failure:
            raise CommandFailed(failure.Message) from None

    def latest_error(self):
        return self.service.latestError()

    def clear_latest_error(self):
        self.service.clearLatestError()

    def home_folder(self):
        return self.service.homeFolder()


def preview_program(home):
    """The preview window of the installed home."""
    return os.path.join(home, "bin", "GlimpseTool") if home else ""


def program_environment(home):
    """A program's environment: the office's own, with the home handed over explicitly, so
    that nothing in the office's process has to change its environment."""
    environment = dict(os.environ)
    if home:
        environment["VANTREL_FOR_SPREADSHEETS_5_HOME"] = home
    return environment
