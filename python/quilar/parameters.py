"""A parameter file of QUILAR."""

import os


class Parameters:
    """The bytes of a parameter file (Quifile.dat), read from a path or given as text."""

    def __init__(self, path=None, *, text=None, name=None):
        if (path is None) == (text is None):
            raise TypeError("give either the path of a parameter file or its text")
        if path is not None:
            with open(path, "rb") as f:
                self.bytes = f.read()
            self.name = name or os.fspath(path)
        else:
            self.bytes = text.encode() if isinstance(text, str) else bytes(text)
            self.name = name or "Quifile.dat"
