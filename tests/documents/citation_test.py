"""CITATION.cff says what the repository says elsewhere: the version of
include/quilar/version.h, the holder of LICENSE and the README's first
paragraph as its abstract, in the fields of the Citation File Format 1.2.0.
"""
import re
from pathlib import Path

import pytest

from harness.programs import SOURCE


def fail(message):
    pytest.fail(message, pytrace=False)


def words(text):
    """The text without Markdown's code marks, its blanks and line ends as one blank."""
    return " ".join(text.replace("`", "").split())


def fields(text):
    """The top-level fields of the file (a folded block as one line), and the
    names of its authors."""
    found = {}
    authors = []
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if not line or line.startswith("#"):
            continue
        match = re.fullmatch(r"([a-z-]+):(?: (.*))?", line)
        if not match:
            fail(f"line {i} is no field: {line!r}")
        key, value = match.group(1), match.group(2) or ""
        if key in found:
            fail(f"{key} is given twice")
        if value == ">-":
            block = []
            while i < len(lines) and lines[i].startswith("  "):
                block.append(lines[i].strip())
                i += 1
            value = " ".join(block)
        elif key == "authors":
            while i < len(lines) and lines[i].startswith("  "):
                author = re.fullmatch(r'  - name: "(.+)"', lines[i])
                if not author:
                    fail(f"line {i + 1} is no author of a name: {lines[i]!r}")
                authors.append(author.group(1))
                i += 1
        found[key] = value.strip('"')
    return found, authors


def test_citation_says_what_the_repository_says():
    source = Path(SOURCE)
    found, authors = fields((source / "CITATION.cff").read_text(encoding="utf-8"))
    required = ["cff-version", "message", "title", "version", "type", "authors", "license",
                "abstract"]
    missing = [key for key in required if key not in found]
    if missing:
        fail(f"CITATION.cff lacks {', '.join(missing)}")
    version = re.search(r'kVersion = "([^"]+)"',
                        (source / "include/quilar/version.h").read_text()).group(1)
    holder = re.search(r"^Copyright \(c\) \d+ (.+)$", (source / "LICENSE").read_text(),
                       re.MULTILINE).group(1)
    readme = (source / "README.md").read_text(encoding="utf-8")
    first = readme.split("\n\n")[1]
    expected = {"cff-version": "1.2.0", "type": "software", "license": "MIT",
                "version": version, "abstract": words(first)}
    for key, value in expected.items():
        if found[key] != value:
            fail(f"CITATION.cff gives {key} {found[key]!r}, not {value!r}")
    if authors != [holder]:
        fail(f"CITATION.cff's authors {authors} are not LICENSE's holder {holder!r}")

