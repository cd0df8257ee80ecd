#!/usr/bin/python3
"""quilar-field's writer commands: what `write` offers for values of each kind,
`set` on a parameter file (every other byte kept, or a refusal on standard
error and nothing printed), `set-rows` for many rows at once, and `lookup -`
on files named on standard input.

Usage: field_test.py QUILAR QUILAR_SWEEP QUILAR_FIELD EXAMPLE_QUIFILE
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

FIELD, EXAMPLE = [os.path.abspath(p) for p in sys.argv[3:5]]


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
                     ("abc", "refused 'abc' is not a decimal number")],
            "integer": [("10", "fits 10"), ("2147483647", "fits #7FFFFFFF"),
                        ("2.0", "refused '2.0' is not a whole number")],
            "text": [("k.r", "fits k.r"),
                     ("much-too-long.r", "refused 'much-too-long.r' is longer than the 12 "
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
            "quilar-field: INC: 'x' is not a whole number",
            "quilar-field: KD: 'KD' is not a parameter key of quilar",
            "quilar-field: B: quilar reads B from line 10, which is the record of BD; put a "
            "record of B before that line"])


class SetRows(unittest.TestCase):
    def test_writes_the_rows_that_can_be_written_and_tells_the_others(self):
        with tempfile.TemporaryDirectory(prefix="quilar-field-test-") as folder:
            rows = [["6e-7", "20"], ["1.23456e-7", "5"], ["3e-7", "-7"]]
            data = b"".join(cell.encode() + b"\0" for row in rows for cell in row)
            done = field("set-rows", EXAMPLE, folder, "IMAX", "INC", data=data)
            self.assertEqual(done.returncode, 0, done.stderr)
            bits = lambda value: struct.pack(">d", value).hex()
            self.assertEqual(done.stdout.decode().split("end\n"), [
                "value IMAX %s\nvalue INC 20\n" % bits(6e-7),
                "refused IMAX 1.23456e-7 cannot be written in the 7 columns of a real field so "
                'that quilar reads exactly that value; the nearest values that fit are 1.2345e-7 '
                '("12345-7") and 1.2346e-7 ("12346-7")\nvalue INC 5\n',
                "value IMAX %s\nvalue INC -7\n" % bits(3e-7), ""])
            self.assertEqual(sorted(os.listdir(folder)), ["1.dat", "3.dat"])
            self.assertIn(b"INC      -7\n", read_bytes(os.path.join(folder, "3.dat")))

            looked_up = field("lookup", "-", data=b"%s/1.dat\n%s/2.dat\n"
                              % (folder.encode(), folder.encode()))
            blocks = looked_up.stdout.decode().split("end\n")
            self.assertIn("INC integer read found 2 20\n", blocks[0])
            self.assertEqual(blocks[1:], ["cannot-open\n", ""])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
