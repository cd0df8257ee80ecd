"""An independent derivation of what QUILAR prints and records, compared with the program.

This file knows the model and the text rules on its own: Python floats for
the model (IEEE doubles, the same operations in the same order), exact decimal
arithmetic for the number texts. For each parameter file of tests/data/oracle
and the shipped example it derives the standard output and the result file,
runs the program on the same file and compares both byte for byte. It covers
ordinary runs of two or more layers with parameter values written with a
decimal point (so that Python reads them like the program does).
"""
import decimal
import glob
import math
import os
import shutil

import pytest

from harness.console import first_difference, mask_credits
from harness.parameter_files import EXAMPLE
from harness.programs import SOURCE, program
from harness.result_files import single

D = decimal.Decimal
CTX = decimal.Context(prec=800)

# ---------------------------------------------------------------- number texts


def digits17(x):
    """(negative, digit string, p) with abs(x) = 0.digits x 10^p, 17 digits, ties away."""
    if x == 0:
        return False, "0", 0
    v = D(abs(x))
    p = v.adjusted() + 1
    scaled = v.scaleb(17 - p, CTX)
    n = int(scaled.to_integral_value(rounding=decimal.ROUND_HALF_UP, context=CTX))
    if n == 10 ** 17:
        n //= 10
        p += 1
    s = str(n).rstrip("0")
    return x < 0, s, p


def round_digits(s, p, k):
    """Half-up on the digit string to k digits."""
    if len(s) <= k:
        return s, p
    head = int(s[:k])
    if s[k] >= "5":
        head += 1
    t = str(head)
    if len(t) > k:
        t = t[:k]
        p += 1
    return t.rstrip("0") or "0", p


def double_text(x):
    neg, s, p = digits17(x)
    if x == 0:
        return "0.000000000000000E+000"
    fixed = 1 <= p <= 7
    s, p = round_digits(s, p, 16)
    sign = "-" if neg else ""
    if fixed:
        s = s.ljust(p + 15, "0")
        return sign + s[:p] + "." + s[p:p + 15]
    s = s.ljust(16, "0")
    e = p - 1
    return sign + s[0] + "." + s[1:16] + "E" + ("+" if e >= 0 else "-") + "%03d" % abs(e)


def g12_5(x):
    neg, s, p = digits17(x)
    sign = "-" if neg else ""
    if x != 0 and (p < 0 or p > 5):
        s, p = round_digits(s, p, 5)
        exp = ("E%s%02d" % ("+" if p >= 0 else "-", abs(p))) if abs(p) <= 99 else \
            ("%s%03d" % ("+" if p >= 0 else "-", abs(p)))
        text = sign + "." + s.ljust(5, "0") + exp
    else:
        s, p = round_digits(s, p, 5)
        if x == 0:
            p = 0
        s = s.ljust(max(p, 0) + max(5 - p, 0), "0")
        text = sign + s[:p] + "." + s[p:p + max(5 - p, 0)] + "    "
    return text.rjust(12)


def e15_7(x):
    neg, s, p = digits17(x)
    if x == 0:
        text = ".0000000E+00"
        neg = False
    else:
        s, p = round_digits(s, p, 7)
        text = "." + s.ljust(7, "0") + "E%s%02d" % ("+" if p >= 0 else "-", abs(p))
    return (("-" if neg else "") + text).rjust(15)


def i_field(v, w):
    t = str(v)
    return "*" * w if len(t) > w else t.rjust(w)


# --------------------------------------------------------- free-form records


def free_form(items):
    """items: ('t', text) | ('i', int) | ('d', float). Returns the console records."""
    records, cur = [], ""
    room, pending, numeric = 79, 1, False
    for kind, value in items:
        if kind == "t":
            text = value
            while True:
                if len(text) < room:
                    cur += " " * pending + text
                    pending = 0
                    room -= len(text)
                    break
                cur += " " * pending + text[:room]
                text = text[room:]
                records.append(cur)
                cur, room, pending = "", 79, 1
                if not text:
                    break
            numeric = False
        else:
            t = str(value) if kind == "i" else double_text(value)
            w = 11 if kind == "i" else 24
            c = w + 1 if numeric else w
            numeric = True
            pending += c - len(t)
            if c < room:
                cur += " " * pending + t
                room -= c
            else:
                records.append(cur)
                cur = " " * pending + t
                room = 79 - c
            pending = 0
    records.append(cur)
    return [r if r else " " for r in records]


# ------------------------------------------------------------------ the model

PI = 3.141593
TWO_PI = 6.283186
H = 1.0 / 3600.0
DAY = 1.0 / 24.0


def read_parameters(path):
    """The first record that begins with a key supplies it (B also takes a BD record)."""
    with open(path, "rb") as f:
        records = [line.split("\r")[0] for line in f.read().decode("latin-1").split("\n")]

    def field(key, width, default):
        for record in records:
            if record[:len(key)].ljust(len(key)) == key:
                return record[9:9 + width]
        return default

    p = {"FILE": field("FILE", 12, "\0" * 12).ljust(12)}
    for k in ("INC", "AGE", "SWA", "SWB", "SWC", "SWD", "SWE", "SWF"):
        p[k] = int(field(k, 9, "0").strip() or "0")
    for k in ("BD", "T", "B", "CLI", "DE", "FL", "V", "FRAOPT", "DL", "Kd", "UP", "R", "LI",
              "IMAX", "KM", "CMIN", "DELTA", "FTD", "PRDELH", "FINTIM"):
        p[k] = float(field(k, 7, "0").strip() or "0")
    if p["SWE"] != 2:
        p["B"] = 0.0
    if p["SWF"] != 0:
        p["DE"] = 0.0
    return p


def derive(p, out):
    if p["SWE"] == 0:
        p["B"] = (p["BD"] * p["Kd"]) + p["T"]
        if p["SWF"] == 1:
            p["DE"] = ((p["T"] / p["B"]) * p["FL"]) * p["DL"]
    elif p["SWE"] == 1:
        p["B"] = 0.0
        if p["SWF"] == 1:
            p["DE"] = (p["T"] * p["FL"]) * p["DL"]
    elif p["SWE"] == 2 and p["SWF"] == 1:
        p["DE"] = ((p["T"] / p["B"]) * p["FL"]) * p["DL"]
    out += free_form([("t", "B ="), ("d", p["B"])])
    out += free_form([("t", "DE ="), ("d", p["DE"])])


class Run:
    def __init__(self, p):
        self.p = p
        n = p["INC"]
        z = lambda: [0.0] * (n + 2)
        self.VOLLAY, self.OPPLAY, self.DISLAY, self.VOLLIQ, self.VOLSOL = z(), z(), z(), z(), z()
        self.XL, self.XS, self.XO, self.XR, self.XE, self.XLC, self.XSC = (z() for _ in range(7))
        self.EXR, self.DXR, self.MXR, self.UXR, self.OXR, self.SXR = (z() for _ in range(6))
        self.EXA, self.DXA, self.MXA, self.UXA, self.OXA, self.SXA = (z() for _ in range(6))
        self.TOTALL = self.TOTSL = self.TOTRT = self.TOTTR = self.RATIOA = self.RATIOB = 0.0

    def grid(self):
        p, n = self.p, self.p["INC"]
        self.RSOIL = math.pow(p["V"] / (p["LI"] * PI), 0.5)
        self.THILAY = (self.RSOIL - p["R"]) / float(n)
        self.VOLLAY[n + 1] = ((p["R"] * p["R"]) * p["LI"]) * PI
        self.OPPLAY[n + 1] = (p["LI"] * p["R"]) * TWO_PI
        self.VOLR, self.OPPR = self.VOLLAY[n + 1], self.OPPLAY[n + 1]
        half, d, j, a = self.THILAY * 0.5, self.THILAY, 1.0, self.VOLR
        for k in range(n, 0, -1):
            r = p["R"] + d
            self.VOLLAY[k] = (((r * r) * p["LI"]) * PI) - a
            self.OPPLAY[k] = (r * p["LI"]) * TWO_PI
            self.DISLAY[k] = ((j - 1.0) * self.THILAY) + half
            d, j, a = d + self.THILAY, j + 1.0, a + self.VOLLAY[k]
        solid = 1.0 - p["T"]
        for k in range(1, n + 1):
            self.VOLLIQ[k] = self.VOLLAY[k] * p["T"]
            self.VOLSOL[k] = self.VOLLAY[k] * solid

    def start(self):
        p, n = self.p, self.p["INC"]
        self.ALPHA = p["IMAX"] / (p["KM"] + p["CLI"])
        self.GAMMA = 0.0
        if p["SWE"] in (0, 2):
            self.GAMMA = (-(p["R"] * p["UP"])) / (p["DE"] * p["B"])
        elif p["SWE"] == 1:
            self.GAMMA = (-(p["R"] * p["UP"])) / p["DE"]
        for k in range(1, n + 1):
            if p["SWD"] == 0:
                self.XLC[k] = p["CLI"]
            elif p["SWD"] == 1:
                q = (self.DISLAY[k] + p["R"]) / p["R"]
                self.XLC[k] = (((math.pow(q, self.GAMMA)) * (p["UP"] - self.ALPHA)) +
                               self.ALPHA) * (p["CLI"] / p["UP"])
            elif p["SWD"] == 2:
                self.XLC[k] = (self.XLC[k - 1] * 0.1) + p["CLI"]
            self.XSC[k] = self.XLC[k] * p["B"] if p["SWD"] in (0, 1, 2) else 0.0
        for k in range(1, n + 1):
            self.XL[k] = self.VOLLIQ[k] * self.XLC[k]
            self.XS[k] = self.VOLSOL[k] * self.XSC[k]
        for k in range(0, n + 1):
            self.XE[k] = 1.0e6 if p["SWA"] == 1 else 0.0
        for k in range(1, n + 1):
            if p["SWB"] == 1:
                self.XO[k] = (self.VOLLAY[k] / (p["V"] - self.VOLR)) * 1.0e6

    def update(self, delt):
        n = self.p["INC"]
        for k in range(1, n + 1):
            self.EXA[k - 1] = self.EXR[k - 1] * delt
            self.SXA[k] = self.SXR[k] * delt
            self.OXA[k] = self.OXR[k] * delt
            self.DXA[k] = self.DXR[k] * delt
            self.MXA[k] = self.MXR[k] * delt
            self.UXA[k] = self.UXR[k] * delt
        L, A = self.XL, self
        L[1] = ((((A.EXA[0] - A.DXA[1]) - A.MXA[1]) + A.OXA[1]) + A.SXA[1]) + L[1]
        for k in range(2, n):
            L[k] = (((((A.DXA[k - 1] - A.DXA[k]) - A.MXA[k]) + A.MXA[k - 1]) + A.OXA[k]) +
                    A.SXA[k]) + L[k]
        L[n] = ((((A.DXA[n - 1] + A.MXA[n - 1]) - A.UXA[n]) + A.OXA[n]) + A.SXA[n]) + L[n]
        for k in range(1, n + 1):
            self.XS[k] -= self.SXA[k]
            self.XO[k] -= self.OXA[k]
        self.XR[n + 1] = self.UXA[n] + self.XR[n + 1]
        for k in range(1, n + 1):
            self.XSC[k] = self.XS[k] / self.VOLSOL[k]
            self.XLC[k] = self.XL[k] / self.VOLLIQ[k]
        previous = self.TOTRT
        self.TOTALL = self.TOTSL = 0.0
        for k in range(1, n + 1):
            s = (self.XE[k - 1] + self.XS[k]) + self.XL[k]
            self.TOTALL += (self.XR[k + 1] + self.XO[k]) + s
            self.TOTSL += s + self.XO[k]
        self.TOTRT, self.TOTTR = self.XR[n + 1], self.UXA[n]
        self.RATIOA = (self.TOTRT + self.TOTSL) - self.TOTALL
        self.RATIOB = self.TOTTR - (self.TOTRT - previous)

    def rates(self):
        p, n, c = self.p, self.p["INC"], self.XLC
        for i in range(1, n):
            self.DXR[i] = (((c[i] - c[i + 1]) / self.THILAY) * self.OPPLAY[i + 1]) * p["DE"]
        for i in range(1, n):
            self.MXR[i] = (c[i] * self.OPPR) * p["UP"]
        cc = c[n] - p["CMIN"]
        self.UXR[n] = cc * ((p["IMAX"] / (p["KM"] + cc)) * self.OPPR) if c[n] > p["CMIN"] else 0.0
        if p["SWA"] == 1:
            self.EXR[0] = self.UXR[n]
        for k in range(1, n + 1):
            if p["SWB"] == 1:
                self.OXR[k] = (self.VOLLAY[k] / (p["V"] - self.VOLR)) * self.UXR[n]
        D_, M, O = self.DXR, self.MXR, self.OXR
        nets = {1: ((self.EXR[0] - D_[1]) - M[1]) + O[1]}
        for k in range(2, n):
            nets[k] = (((D_[k - 1] - D_[k]) - M[k]) + M[k - 1]) + O[k]
        nets[n] = ((D_[n - 1] - self.UXR[n]) + M[n - 1]) + O[n]
        for k in range(1, n + 1):
            self.SXR[k] = -((nets[k] / (self.XL[k] + self.XS[k])) * self.XS[k])

    def step(self):
        p, n, a = self.p, self.p["INC"], abs
        liq = [0.0] * (n + 1)
        liq[1] = (((a(self.DXR[1]) + a(self.MXR[1])) + a(self.EXR[0])) + a(self.OXR[1])) + \
            a(self.SXR[1])
        for k in range(2, n):
            liq[k] = ((((a(self.DXR[k - 1]) + a(self.DXR[k])) + a(self.MXR[k - 1])) +
                       a(self.MXR[k])) + a(self.OXR[k])) + a(self.SXR[k])
        liq[n] = (((a(self.DXR[n - 1]) + a(self.MXR[n - 1])) + a(self.UXR[n])) +
                  a(self.OXR[n])) + a(self.SXR[n])
        delt = p["DELTA"]
        for k in range(1, n + 1):
            for s, pool in ((liq[k], self.XL[k]), (a(self.SXR[k]), self.XS[k])):
                b = pool * p["FTD"]
                while delt * s > b:
                    delt = 0.9 * delt
        return delt

    def columns(self, time, timeh, timed, delt, icount):
        p, n = self.p, self.p["INC"]
        cols = [("TIME", time), ("TIMEH", timeh), ("TIMED", timed), ("DELT", delt),
                ("ICOUNT", float(icount)), ("TOTALL", self.TOTALL), ("TOTSL", self.TOTSL),
                ("TOTRT", self.TOTRT), ("TOTTR", self.TOTTR), ("RATIOA", self.RATIOA),
                ("RATIOB", self.RATIOB), ("THILAY", self.THILAY), ("V-pot", p["V"]),
                ("VOLR", self.VOLR), ("LI", p["LI"]), ("PI", PI), ("OPPR", self.OPPR),
                ("ALPHA", self.ALPHA), ("GAMMA", self.GAMMA)]
        cols += [(k.upper(), p[k]) for k in ("BD", "T", "FL", "DE", "B", "CLI", "V", "FRAOPT",
                                              "DL", "Kd", "UP", "R", "LI", "IMAX", "KM", "CMIN",
                                              "DELTA", "FTD", "FINTIM", "PRDELH")]
        cols.append(("RSOIL", self.RSOIL))
        label = lambda prefix, i: (prefix + i_field(i, 2) + ")").ljust(12)
        cols += [(label("XR(", n + 1), self.XR[n + 1]), (label("XL(", n), self.XL[n]),
                 (label("UXA(", n), self.UXA[n]), (label("DXA(", n - 1), self.DXA[n - 1]),
                 (label("MXA(", n - 1), self.MXA[n - 1]), (label("UXR(", n), self.UXR[n]),
                 (label("EXR(", 0), self.EXR[0])]
        blocks = []
        if p["SWC"] in (0, 7):
            blocks += [("DXR(", self.DXR), ("MXR(", self.MXR), ("OXR(", self.OXR)]
        if p["SWC"] in (1, 7):
            blocks += [("XLC(", self.XLC), ("XSC(", self.XSC)]
        if p["SWC"] in (2, 7):
            blocks += [("XL (", self.XL), ("XS(", self.XS), ("XO(", self.XO)]
        blocks += [("VOLLAY(", self.VOLLAY), ("OPPLAY(", self.OPPLAY), ("DISLAY(", self.DISLAY)]
        for prefix, values in blocks:
            cols += [(label(prefix, i), values[i]) for i in range(1, n + 1)]
        return [(name.ljust(12), single(v)) for name, v in cols]


def derive_run(p):
    out = [" ", " ", " ", "-" * 39, ' THE PROGRAM "QUILAR" SIMULATES UPTAKE',
           "  USING A FINITE DIFFERENCE APPROACH", "FOR A GIVEN NUMBER (INC) OF SOIL LAYERS",
           "-" * 39, " ", " ", "-" * 39] + ["<credits>"] * 9 + ["-" * 39, " ", " ", " "]
    records = []
    for line in out:
        records += free_form([("t", line)]) if line != "<credits>" else [" <credits>"]
    records += free_form([("t", "THE NAME OF THE OUTPUT FILE IS: "), ("t", p["FILE"])])
    derive(p, records)
    run = Run(p)
    run.grid()
    run.start()
    records += free_form([("t", "ICOUNT ="), ("i", 0)])
    records += free_form([("t", "PL0: time (s) ="), ("d", 0.0)])
    records += free_form([("t", "delt (s) ="), ("d", 0.0)])
    prdel, finsec = p["PRDELH"] * 3600.0, p["FINTIM"] * 86400.0
    time = timeh = timed = delt = 0.0
    icount, first, rows = 0, True, []
    while True:
        if icount % 1000 == 0:
            records.append(" TIMED =" + g12_5(timed) + ", ICOUNT =" + i_field(icount, 15))
        icount += 1
        run.update(delt)
        for l in range(1, p["INC"] + 1):
            for name, v in (("XE", run.XE[l]), ("XL", run.XL[l]), ("XS", run.XS[l]),
                            ("XO", run.XO[l]), ("XR", run.XR[l + 1])):
                if v < 0.0:
                    records += free_form([("t", "ERROR  "), ("t", name + " for L="), ("i", l),
                                          ("d", timed), ("d", delt)])
        run.rates()
        if first:
            due, first = True, False
        else:
            due = int((time - delt) / prdel) < int(time / prdel) or time > finsec
        if due:
            records += free_form([("t", "TIMED"), ("d", timed), ("t", "ICOUNT "), ("i", icount),
                                  ("d", delt), ("d", run.TOTALL), ("d", run.TOTSL),
                                  ("d", run.TOTRT), ("d", run.RATIOA), ("d", run.RATIOB)])
            rows.append(run.columns(time, timeh, timed, delt, icount))
        delt = run.step()
        finish = not (time < finsec)
        time = delt + time
        timeh = time * H
        timed = timeh * DAY
        if finish:
            break
    stdout = "".join(r[1:] + "\r\n" for r in records)
    lines = [p["FILE"] + "\r\n"]
    for c in range(len(rows[0])):
        lines.append(rows[0][c][0] + "".join(e15_7(row[c][1]) for row in rows) + "\r\n")
    return stdout.encode("latin-1"), "".join(lines).encode("latin-1")


RUNS = sorted(glob.glob(os.path.join(SOURCE, "tests", "data", "oracle", "*.dat"))) + [EXAMPLE]


@pytest.mark.parametrize("path", RUNS, ids=lambda path: os.path.relpath(path, SOURCE))
def test_the_program_prints_and_records_what_is_derived(path, folder):
    p = read_parameters(path)
    want_stdout, want_file = derive_run(p)
    shutil.copyfile(path, folder.file("Quifile.dat"))
    proc = folder.run(program("quilar"), timeout=300)
    name = p["FILE"].split("\0")[0].strip(" ")
    got_file = folder.read(name) if os.path.exists(folder.file(name)) else b""
    assert (proc.returncode, proc.stderr) == (0, b"")
    got_stdout = mask_credits(proc.stdout)
    assert got_stdout == want_stdout, first_difference(got_stdout, want_stdout, "stdout")
    assert got_file == want_file, first_difference(got_file, want_file, "the result file")
