"""The core library of a build, through ctypes, for the fixture generators of the clients."""

import ctypes


class CoreLibrary:
    """libvantrel_desktop.so.5 and the default database of the build folder `build`."""

    def __init__(self, build):
        self.library = ctypes.CDLL(str(build / "core/api/libvantrel_desktop.so.5"))
        self.library.VntlDsk_latest_error_message.restype = ctypes.c_char_p
        database = build / "data/vantrel_desktop_mod_db.database"
        if self.library.VntlDsk_set_db_filename(str(database).encode(), 0) != 0:
            raise RuntimeError(self.latest_error())

    def latest_error(self):
        return self.library.VntlDsk_latest_error_message().decode()

    def unary(self, protein, code, options=None):
        """The result bytes of a unary protein function; RuntimeError with the error text."""
        result = ctypes.c_char_p()
        length = ctypes.c_int()
        status = self.library.VntlDsk_unary_protein_func(
            protein.encode(), code, options.encode() if options else None,
            ctypes.byref(result), ctypes.byref(length))
        if status != 0:
            raise RuntimeError(self.latest_error())
        return ctypes.string_at(result, length.value)
