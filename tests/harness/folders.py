"""A fresh working folder for a run: the parameter file written into it, the
program run there, what it left read back; removed at the end, whatever
permissions the test took away from it."""
import os
import shutil
import tempfile

from harness import programs


class Folder:
    """A fresh folder under the system's temporary folder."""

    def __init__(self, prefix="quilar-test-"):
        # Its real path, as the programs name it in their messages.
        self.path = os.path.realpath(tempfile.mkdtemp(prefix=prefix))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.remove()

    def remove(self):
        for root, dirs, _ in os.walk(self.path):
            for d in dirs:  # a test may have taken write permission away
                os.chmod(os.path.join(root, d), 0o755)
        shutil.rmtree(self.path, ignore_errors=True)

    def file(self, *names):
        return os.path.join(self.path, *names)

    def write(self, name, data, mode=None):
        """Writes a file of the folder: bytes as they are, a str as UTF-8
        (bytes read into it as surrogates as they were) without any change of
        its line ends. The file's path."""
        path = self.file(name)
        with open(path, "wb") as f:
            f.write(data.encode("utf-8", "surrogateescape") if isinstance(data, str) else data)
        if mode is not None:
            os.chmod(path, mode)
        return path

    def read(self, *names):
        with open(self.file(*names), "rb") as f:
            return f.read()

    def entries(self, *sub):
        return sorted(os.listdir(self.file(*sub)))

    def made(self, before=("Quifile.dat",)):
        """The files of the folder but those named, with their bytes."""
        return {name: self.read(name) for name in self.entries() if name not in before}

    def run(self, command, *arguments, **options):
        """A program (its path, or the name of one of the build's programs)
        run in this folder; see programs.run."""
        if os.sep not in command:
            command = programs.program(command)
        return programs.run([command, *arguments], self.path, **options)
