"""The add-in's side of the functions server's protocol: starts VantrelComServer with pipes on
its standard input and output, creates one object and invokes methods on it by DISPID.

Frames are a 4-byte little-endian length and the payload. Values carry a tag byte: 0 none,
1 text (u32 byte count, UTF-8), 2 32-bit integer, 3 binary64, 4 Boolean (one byte).
A reply is a status byte (0 done, 1 the method failed, 2 refused, 3 an event of a cell
renderer) and one value.
"""
import os
import struct
import subprocess
import threading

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


class SheetServer:
    """One server process, started on the first call. A call that finds the process gone, or
    during which it dies, fails; the next call starts a fresh one. Calls from several threads
    are serialised."""

    def __init__(self, program, environment=None, on_event=None):
        self.program = program
        self.environment = environment
        self.on_event = on_event  # called with each event's value, outside the lock
        self.process = None
        self.object = 0
        self.lock = threading.Lock()

    def _start(self):
        try:
            self.process = subprocess.Popen([self.program], stdin=subprocess.PIPE,
                                            stdout=subprocess.PIPE, env=self.environment)
        except OSError as error:
            raise ServerGone("Cannot start the Vantrel functions server %s: %s" %
                             (self.program, error.strerror)) from None
        status, value = self._exchange(b"C")
        if status != STATUS_DONE:
            raise ServerGone("The Vantrel functions server refused an object: %s" % value)
        self.object = value

    def _read_exactly(self, size):
        data = b""
        while len(data) < size:
            chunk = self.process.stdout.read(size - len(data))
            if not chunk:
                raise ServerGone("The Vantrel functions server stopped.")
            data += chunk
        return data

    def _exchange(self, payload, events=None):
        try:
            self.process.stdin.write(struct.pack("<I", len(payload)) + payload)
            self.process.stdin.flush()
            while True:
                (size,) = struct.unpack("<I", self._read_exactly(4))
                reply = self._read_exactly(size)
                value, _ = decode_value(reply, 1)
                if reply[0] != STATUS_EVENT:
                    return reply[0], value
                if events is not None:
                    events.append(value)
        except (OSError, ValueError, struct.error) as error:
            raise ServerGone("The Vantrel functions server stopped: %s" % error) from None

    def _stop(self):
        process, self.process = self.process, None
        if process is not None:
            for stream in (process.stdin, process.stdout):
                try:
                    stream.close()
                except OSError:
                    pass
            try:
                process.kill()
            except OSError:
                pass
            process.wait()

    def invoke(self, dispid, arguments, object_id=None):
        """The method's result; raises MethodFailed with the method's error text."""
        values = b"".join(encode_value(a) for a in arguments)
        payload = b"I" + struct.pack("<IiB", 0, dispid, len(arguments)) + values
        status, value = self.request(payload, object_id)
        if status != STATUS_DONE:
            raise MethodFailed(value)
        return value

    def request(self, payload, object_id=None):
        """Sends a request whose bytes 1-4 are the object's place; gives status and value."""
        events = []
        with self.lock:
            try:
                if self.process is None:
                    self._start()
                target = self.object if object_id is None else object_id(self)
                payload = payload[:1] + struct.pack("<I", target) + payload[5:]
                result = self._exchange(payload, events)
            except ServerGone:
                self._stop()
                raise
        if self.on_event is not None:
            for event in events:
                self.on_event(event)
        return result

    def close(self):
        with self.lock:
            self._stop()
