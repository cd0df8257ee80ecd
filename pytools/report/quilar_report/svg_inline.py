"""Turns a standalone SVG document into an element that can sit in an HTML page.

Several charts share one page, and matplotlib gives every chart the same ids
for its glyphs and ticks ("DejaVuSans-30", "xtick_1"): ids must be unique in a
document, so each chart's ids and the references to them get a prefix of their
own.
"""

import html
import re

_ID = re.compile(r'\bid="([^"]+)"')
_HREF = re.compile(r'(\bxlink:href|\bhref)="#([^"]+)"')
_URL = re.compile(r"url\(#([^)]+)\)")


def inline_svg(document, prefix, title):
    """The <svg> element of document, ids prefixed, with an accessible title."""
    start = document.index("<svg")
    svg = document[start:].strip()
    svg = _ID.sub(lambda m: 'id="%s-%s"' % (prefix, m.group(1)), svg)
    svg = _HREF.sub(lambda m: '%s="#%s-%s"' % (m.group(1), prefix, m.group(2)), svg)
    svg = _URL.sub(lambda m: "url(#%s-%s)" % (prefix, m.group(1)), svg)
    opening_end = svg.index(">") + 1
    return (svg[:opening_end - 1] + ' role="img" aria-labelledby="%s-title">' % prefix
            + '<title id="%s-title">%s</title>' % (prefix, html.escape(title)) + svg[opening_end:])
