"""quilar-field's writer commands: what `write` offers for values of each kind,
`set` on a parameter file (every other byte kept, or a refusal on standard
error and nothing printed), `set-rows` for many rows at once, and `lookup -`
on files named on standard input.
"""

import os
import struct
import subprocess
import tempfile
import unittest

from harness.parameter_files import EXAMPLE
from harness.programs import program

FIELD = program("quilar-field")


def field(*arguments, data=b""):
    return subprocess.run([FIELD] + list(arguments), input=data, capture_output=True)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class Write(unittest.TestCase):
    def test_offers_the_text_or_the_nearest_values(self):
        rows = {
            "real": [("3e-7", "fits 3.E-7"), ("1.2345e-5", "fits 12345-5"),
                     ("-0", "fits -0."),
                     ("1.23456e-7", 'refused 1.23456e-7 cannot be written in the 7 columns of a '
                                    'real field so that quilar reads exactly that value; the '
                                    'nearest values that fit are 1.2345e-7 ("12345-7") and '
                                    '1.2346e-7 ("12346-7")'),
                     ("abc", 'refused "abc" is not a decimal number')],
            "integer": [("10", "fits 10"), ("2147483647", "fits #7FFFFFFF"),
                        ("2.0", 'refused "2.0" is not a whole number')],
            "text": [("k.r", "fits k.r"),
                     ("much-too-long.r", 'refused "much-too-long.r" is longer than the 12 '
                                         "characters of a text field")],
        }
        for kind, cases in rows.items():
            done = field("write", kind, data="".join(v + "\n" for v, _ in cases).encode())
            self.assertEqual(done.returncode, 0)
            self.assertEqual(done.stdout.decode().splitlines(), [answer for _, answer in cases])


class Set(unittest.TestCase):
    def test_prints_the_file_with_the_values_set(self):
        done = field("set", EXAMPLE, "IMAX", "6e-7", "AGE", "2147483647")
        self.assertEqual(done.returncode, 0, done.stderr)
        expected = read_bytes(EXAMPLE).replace(b"IMAX     3.0E-7", b"IMAX     6.E-7").replace(
            b"AGE      0", b"AGE      #7FFFFFFF")
        self.assertEqual(done.stdout, expected)

    def test_tells_every_refusal_and_prints_nothing(self):
        done = field("set", EXAMPLE, "B", "2.5", "INC", "x", "KD", "1")
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout, b"")
        self.assertEqual(done.stderr.decode().splitlines(), [
            'quilar-field: INC: "x" is not a whole number',
            'quilar-field: KD: "KD" is not a parameter key of quilar',
            "quilar-field: B: quilar reads B from line 10, which is the record of BD; put a "
            "record of B before that line"])

    def test_a_file_that_is_not_a_regular_file_is_refused_at_once(self):
        # As the run opens its parameter file: a FIFO is not waited for.
        with tempfile.TemporaryDirectory() as folder:
            fifo = os.path.join(folder, "Quifile.dat")
            os.mkfifo(fifo)
            for command in (["set", fifo, "INC", "20"], ["set-rows", fifo, "INC"]):
                done = subprocess.run([FIELD] + command, input=b"", capture_output=True,
                                      timeout=10)
                self.assertEqual(done.returncode, 1, command)
                self.assertEqual(done.stdout, b"", command)
                self.assertEqual(done.stderr.decode(), "quilar-field: cannot read %s: it is not "
                                 "a regular file (a FIFO or a device)\n" % fifo, command)


class SetRows(unittest.TestCase):
    def test_makes_the_rows_that_can_be_made_and_tells_the_others(self):
        rows = [["6e-7", "20"], ["1.23456e-7", "5"], ["3e-7", "-7"]]
        data = b"".join(cell.encode() + b"\0" for row in rows for cell in row)
        done = field("set-rows", EXAMPLE, "IMAX", "INC", data=data)
        self.assertEqual(done.returncode, 0, done.stderr)
        bits = lambda value: struct.pack(">d", value).hex()
        answers = split_rows(done.stdout)
        self.assertEqual([(lines, made is not None) for lines, made, _ in answers], [
            (["value IMAX %s" % bits(6e-7), "value INC 20"], True),
            (["refused IMAX 1.23456e-7 cannot be written in the 7 columns of a real field so "
              'that quilar reads exactly that value; the nearest values that fit are 1.2345e-7 '
              '("12345-7") and 1.2346e-7 ("12346-7")', "value INC 5"], False),
            (["value IMAX %s" % bits(3e-7), "value INC -7"], True)])
        # The bytes are those of `set`, and their lookups those of the same
        # file on disk.
        with tempfile.TemporaryDirectory(prefix="quilar-field-test-") as folder:
            for (_, made, lookups), (imax, inc) in zip(answers[::2], rows[::2]):
                self.assertEqual(made, field("set", EXAMPLE, "IMAX", imax, "INC", inc).stdout)
                path = os.path.join(folder, "made.dat")
                with open(path, "wb") as f:
                    f.write(made)
                self.assertEqual(lookups + b"end\n", field("lookup", path).stdout)
            self.assertIn("INC integer read found 2 -7", answers[2][2].decode())

    def test_lookup_of_files_named_on_standard_input(self):
        with tempfile.TemporaryDirectory(prefix="quilar-field-test-") as folder:
            looked_up = field("lookup", "-", data=b"%s\n%s/missing.dat\n"
                              % (EXAMPLE.encode(), folder.encode()))
            blocks = looked_up.stdout.decode().split("end\n")
            self.assertIn("INC integer read found 2 10\n", blocks[0])
            self.assertEqual(blocks[1:], ["cannot-open\n", ""])


def split_rows(out):
    """(lines, bytes made or None, lookup lines as bytes) for each row of
    set-rows' answer."""
    answers = []
    while out:
        lines, made, lookups = [], None, b""
        while True:
            line, out = out.split(b"\n", 1)
            if line == b"end":
                break
            if line.startswith(b"file "):
                size = int(line[5:])
                made, out = out[:size], out[size:]
                lookups, out = out.split(b"end\n", 1)
                break
            lines.append(line.decode())
        answers.append((lines, made, lookups))
    return answers

