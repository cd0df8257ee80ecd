"""The shipped example parameter file and edits of it, as the tests write
them: a record is its key in columns 1 to 9 and its value from column 10."""
import os

from harness.programs import SOURCE, program, run

EXAMPLE = os.path.join(SOURCE, "examples", "potassium", "Quifile.dat")


def record(key, value):
    """The record of a key with its value from column 10."""
    return "%-9s%s" % (key, value)


def lines_of(path=EXAMPLE):
    """The lines of a file, as UTF-8 (any other byte kept as a surrogate)."""
    with open(path, encoding="utf-8", errors="surrogateescape", newline="") as f:
        return f.read().splitlines()


def edited(values=None, *, records=None, drop=(), after=None, append=(), base=EXAMPLE):
    """The lines of `base` (the example) with the values of some keys replaced
    (`values`, from column 10), some records replaced by lines of their own
    (`records`, by key), some dropped, lines put after a key's record
    (`after`: a line or a list of lines, by key) and lines appended."""
    changes = {key: record(key, value) for key, value in (values or {}).items()}
    changes.update(records or {})
    after = dict(after or {})
    out = []
    for line in lines_of(base):
        key = line.split()[0]
        if key in drop:
            continue
        out.append(changes.pop(key, line))
        if key in after:
            extra = after.pop(key)
            out.extend([extra] if isinstance(extra, str) else extra)
    assert not changes and not after, "the file has no record of %s" % sorted(
        set(changes) | set(after))
    return out + list(append)


def joined(lines, end="\n"):
    """The text of a file of these lines, each ended by `end`."""
    return "".join(line + end for line in lines)


def example_text(values=None, **edits):
    """The example's text with the edits of `edited`, each line ended by LF."""
    return joined(edited(values, **edits))


def short_run(**values):
    """The example cut to its start (FINTIM 0, one print time), its result file
    named result.out, with some values changed: the bytes of a file of CR LF
    lines, the run of the robustness tests."""
    values = dict({"FILE": "result.out", "FINTIM": "0.0"}, **values)
    return joined(edited(values), "\r\n").encode("latin-1")


def example_run(folder, values=None, **edits):
    """quilar run in `folder` (a path) on the example with the values of some
    keys replaced (and the other edits of `edited`): the path of its result
    file, potassium.r as the example names it."""
    with open(os.path.join(folder, "Quifile.dat"), "w", encoding="utf-8", newline="") as f:
        f.write(example_text(values, **edits))
    done = run([program("quilar")], folder)
    assert done.returncode == 0, "the example's run: %r" % done.stderr[-500:]
    return os.path.join(folder, "potassium.r")
