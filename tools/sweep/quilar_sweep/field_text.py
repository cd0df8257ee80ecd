"""Which text to write into a value field so that quilar reads exactly the
intended value.

A real has only the seven columns 10 to 16, and its rules are not those of
everyday numbers: without a decimal point the last four digits are decimals
("5" is 0.0005) and a sign after the digits starts an exponent ("12-3" is
12 x 10^-4 x 10^-3). So every way of writing the value that fits is listed, the
program's own reader (quilar-field) reads them all, and of those that give the
intended double bit for bit the clearest is taken: one with a decimal point
before one without (the implied decimals then play no part), an exponent with
its letter E before a bare sign, then the shortest.
"""

import decimal
import math

WIDTH = {"text": 12, "integer": 9, "real": 7}
_MAX_PAD = WIDTH["real"]


def _decimal_digits(value):
    """(sign, digits, q) with value = sign digits x 10^q, digits the shortest
    that give the double back and without trailing zeros."""
    sign = "-" if math.copysign(1.0, value) < 0 else ""
    if value == 0:
        return sign, "0", 0
    parts = decimal.Decimal(repr(abs(value))).as_tuple()
    digits = "".join(map(str, parts.digits)).lstrip("0")
    q = parts.exponent
    while digits.endswith("0"):
        digits, q = digits[:-1], q + 1
    return sign, digits, q


def _exponents(e):
    return [""] if e == 0 else ["E%d" % e, "%+d" % e]


def real_candidates(value):
    """Every text of at most seven characters that writes the digits of value
    with a decimal point or with the four implied decimals, padded with zeros
    on either side, with its exponent written with E or with a bare sign."""
    sign, digits, q = _decimal_digits(value)
    width = WIDTH["real"]
    found = set()
    for trailing in range(_MAX_PAD):
        for leading in range(_MAX_PAD):
            padded = "0" * leading + digits + "0" * trailing
            if len(sign) + len(padded) > width:
                break
            for point in range(len(padded) + 1):
                exponent = q - trailing + (len(padded) - point)
                mantissa = padded[:point] + "." + padded[point:]
                found.update(sign + mantissa + e for e in _exponents(exponent))
            if leading == 0:
                exponent = q - trailing + 4
                found.update(sign + padded + e for e in _exponents(exponent))
    return sorted(text for text in found if len(text) <= width)


def _real_rank(text):
    body = text.lstrip("+-")
    exponent_at = next((i for i, c in enumerate(body) if c in "E+-"), len(body))
    mantissa = body[:exponent_at]
    letterless = exponent_at < len(body) and body[exponent_at] != "E"
    return ("." not in mantissa, letterless, len(text), exponent_at < len(body),
            mantissa.startswith("."), text)


def integer_candidates(value):
    # Nine columns hold any decimal from -99999999 to 999999999; beyond that
    # the program's hexadecimal form #XXXXXXXX (two's complement) holds the rest.
    candidates = [str(value), "#%X" % (value & 0xFFFFFFFF)]
    return [text for text in candidates if len(text) <= WIDTH["integer"]]


def _integer_rank(text):
    return (text.startswith("#"), len(text), text)


def candidates(kind, value):
    if kind == "real":
        return sorted(real_candidates(value), key=_real_rank)
    if kind == "integer":
        return sorted(integer_candidates(value), key=_integer_rank)
    return [value] if len(value) <= WIDTH["text"] else []


def choose_fields(reader, requests):
    """requests: (kind, value, expected) triples. Gives a dict from (kind,
    expected) to the field text to write, or to None when no text of the
    field's width makes the program read the expected value."""
    chosen = {}
    for kind in WIDTH:
        wanted = {(k, expected): value for k, value, expected in requests if k == kind}
        lists = {request: candidates(kind, value) for request, value in wanted.items()}
        texts = sorted({text for texts in lists.values() for text in texts})
        read = dict(zip(texts, reader.read_fields(kind, texts)))
        for request, texts in lists.items():
            chosen[request] = next((t for t in texts if read[t] == request[1]), None)
    return chosen
