"""The add-in's side of the functions server's protocol: starts VantrelComServer with pipes on
its standard input and output, creates one object and invokes methods on it by DISPID.

Frames are a 4-byte little-endian length and the payload. Values carry a tag byte: 0 none,
1 text (u32 byte count, UTF-8), 2 32-bit integer, 3 binary64, 4 Boolean (one byte).
A reply is a status byte (0 done, 1 the method failed, 2 refused, 3 an event of a cell
renderer) and one value.
"""
import queue
import struct
import subprocess
import threading
import traceback

TAG_NONE, TAG_TEXT, TAG_INTEGER, TAG_DOUBLE, TAG_BOOLEAN = range(5)
STATUS_DONE, STATUS_FAILED, STATUS_REFUSED, STATUS_EVENT = range(4)
KINDS = {"text": TAG_TEXT, "integer": TAG_INTEGER, "double": TAG_DOUBLE, "boolean": TAG_BOOLEAN}


class MethodFailed(Exception):
    """The method failed or the server refused the request; the text says why."""


class ServerGone(MethodFailed):
    """The server could not be started or stopped during the call."""


def encode_value(value):
    if value is None:
        return bytes([TAG_NONE])
    if isinstance(value, bool):
        return bytes([TAG_BOOLEAN, 1 if value else 0])
    if isinstance(value, int):
        if not -2**31 <= value < 2**31:
            raise MethodFailed("%d is out of the range of a 32-bit integer." % value)
        return bytes([TAG_INTEGER]) + struct.pack("<i", value)
    if isinstance(value, float):
        return bytes([TAG_DOUBLE]) + struct.pack("<d", value)
    data = value.encode("utf-8")
    return bytes([TAG_TEXT]) + struct.pack("<I", len(data)) + data


def decode_value(payload, offset):
    tag = payload[offset]
    offset += 1
    if tag == TAG_NONE:
        return None, offset
    if tag == TAG_TEXT:
        (size,) = struct.unpack_from("<I", payload, offset)
        start = offset + 4
        return payload[start:start + size].decode("utf-8"), start + size
    if tag == TAG_INTEGER:
        return struct.unpack_from("<i", payload, offset)[0], offset + 4
    if tag == TAG_DOUBLE:
        return struct.unpack_from("<d", payload, offset)[0], offset + 8
    if tag == TAG_BOOLEAN:
        return payload[offset] != 0, offset + 1
    raise MethodFailed("The server sent a value of unknown kind %d." % tag)


def argument_value(value, kind):
    """A cell's value as the parameter's kind: Calc gives numbers as floats, and an omitted
    optional argument as None, which the server replaces by the default."""
    if value is None:
        return None
    if kind == "integer":
        if isinstance(value, str):
            try:
                value = float(value)
            except ValueError:
                raise MethodFailed("\"%s\" is not a whole number." % value) from None
        if value != int(value):
            raise MethodFailed("%s is not a whole number." % value)
        return int(value)
    if kind == "text" and isinstance(value, float):
        return str(int(value)) if value == int(value) else repr(value)
    if kind == "boolean":
        return bool(value)
    return value


class Connection:
    """One server process. Until it holds a cell renderer the caller reads its reply itself;
    from then on, since events come unasked, a reader thread takes every frame off the
    output, hands replies to the caller waiting for one and events to the event thread."""

    def __init__(self, program, environment, events):
        try:
            self.process = subprocess.Popen([program], stdin=subprocess.PIPE,
                                            stdout=subprocess.PIPE, env=environment)
        except OSError as error:
            raise ServerGone("Cannot start the Vantrel functions server %s: %s" %
                             (program, error.strerror)) from None
        self.replies = None
        self.events = events
        self.objects = {}

    def start_reader(self):
        if self.replies is None:
            self.replies = queue.Queue()
            threading.Thread(target=self._read, daemon=True).start()

    def _read_exactly(self, size):
        data = b""
        while len(data) < size:
            chunk = self.process.stdout.read(size - len(data))
            if not chunk:
                return None
            data += chunk
        return data

    def _read_frame(self):
        """The next frame's status and value; None when the server has gone."""
        try:
            header = self._read_exactly(4)
            payload = header and self._read_exactly(struct.unpack("<I", header)[0])
            if not payload:
                return None
            return payload[0], decode_value(payload, 1)[0]
        except (OSError, ValueError, struct.error, IndexError, MethodFailed):
            return None

    def _read_reply(self):
        while True:
            frame = self._read_frame()
            if frame is None or frame[0] != STATUS_EVENT:
                return frame
            self.events.put(frame[1])

    def _read(self):
        while True:
            reply = self._read_reply()
            self.replies.put(reply)
            if reply is None:
                break

    def exchange(self, payload):
        try:
            self.process.stdin.write(struct.pack("<I", len(payload)) + payload)
            self.process.stdin.flush()
        except (OSError, ValueError) as error:
            raise ServerGone("The Vantrel functions server stopped: %s" % error) from None
        reply = self._read_reply() if self.replies is None else self.replies.get()
        if reply is None:
            if self.replies is not None:
                self.replies.put(None)
            raise ServerGone("The Vantrel functions server stopped.")
        return reply

    def create(self, kind):
        status, value = self.exchange(kind)
        if status != STATUS_DONE:
            raise ServerGone("The Vantrel functions server refused an object: %s" % value)
        return value

    def stop(self):
        for stream in (self.process.stdin, self.process.stdout):
            try:
                stream.close()
            except OSError:
                pass
        try:
            self.process.kill()
        except OSError:
            pass
        self.process.wait()


SET_REDRAW_CALLBACK, SET_INVALIDATE_CALLBACK = 207, 213


class SheetServer:
    """One server process, started on the first call. A call that finds the process gone, or
    during which it dies, fails; the next call starts a fresh one. Calls from several threads
    are serialised. on_event runs on a thread of its own with each event's text
    ("<object> redraw"), so that it may call the server itself."""

    def __init__(self, program, environment=None, on_event=None):
        self.program = program
        self.environment = environment
        self.on_event = on_event
        self.connection = None
        self.lock = threading.Lock()
        self.events = queue.Queue()
        if on_event is not None:
            threading.Thread(target=self._dispatch_events, daemon=True).start()

    @property
    def process(self):
        return self.connection.process if self.connection else None

    def _dispatch_events(self):
        while True:
            event = self.events.get()
            try:
                self.on_event(event)
            except Exception:  # noqa: BLE001 - a failed redraw must not end the thread
                traceback.print_exc()

    def _object(self, renderer):
        """The object of this process that the call goes to, made on first need: the
        functions object, or the cell renderer with both callbacks set."""
        kind = "renderer" if renderer else "functions"
        objects = self.connection.objects
        if kind not in objects:
            objects[kind] = self.connection.create(b"R" if renderer else b"C")
            if renderer:
                self.connection.start_reader()
                for dispid in (SET_REDRAW_CALLBACK, SET_INVALIDATE_CALLBACK):
                    self._exchange_invoke(objects[kind], dispid, [1])
        return objects[kind]

    def _exchange_invoke(self, target, dispid, arguments):
        values = b"".join(encode_value(a) for a in arguments)
        payload = b"I" + struct.pack("<IiB", target, dispid, len(arguments)) + values
        status, value = self.connection.exchange(payload)
        if status != STATUS_DONE:
            raise MethodFailed(value)
        return value

    def invoke(self, dispid, arguments, renderer=False):
        """The method's result; raises MethodFailed with the method's error text."""
        with self.lock:
            try:
                if self.connection is None:
                    self.connection = Connection(self.program, self.environment, self.events)
                return self._exchange_invoke(self._object(renderer), dispid, arguments)
            except ServerGone:
                self._stop()
                raise

    def output(self, index, renderer=False):
        """An output parameter of the object's latest successful call."""
        with self.lock:
            if self.connection is None:
                raise ServerGone("The Vantrel functions server stopped.")
            try:
                target = self._object(renderer)
                status, value = self.connection.exchange(b"O" + struct.pack("<Ii", target, index))
            except ServerGone:
                self._stop()
                raise
        if status != STATUS_DONE:
            raise MethodFailed(value)
        return value

    def _stop(self):
        connection, self.connection = self.connection, None
        if connection is not None:
            connection.stop()

    def close(self):
        with self.lock:
            self._stop()
