"""The HTML page of a report: one file, its style inline, no script, nothing
fetched, so that it opens the same from a mail attachment or an archive."""

import html

_STYLE = """
body { font-family: "DejaVu Sans", Arial, sans-serif; color: #222; margin: 24px auto;
       max-width: 1100px; padding: 0 12px; }
h1 { font-size: 24px; margin: 0 0 4px 0; }
h2 { font-size: 18px; margin: 28px 0 8px 0; border-bottom: 1px solid #ccc; }
.facts { display: grid; grid-template-columns: max-content auto; gap: 2px 16px; margin: 12px 0; }
.facts dt { font-weight: bold; }
.facts dd { margin: 0; }
.charts { display: flex; flex-wrap: wrap; gap: 12px; }
.charts svg { max-width: 100%; height: auto; }
.note { background: #f4f4f4; border-left: 4px solid #999; padding: 10px 14px; }
.warnings { background: #fff5dc; border-left: 4px solid #d08c00; padding: 4px 14px; }
.warnings li { margin: 4px 0; font-family: "DejaVu Sans Mono", monospace; font-size: 13px; }
h3 { font-size: 15px; margin: 18px 0 6px 0; }
table { border-collapse: collapse; }
th, td { padding: 3px 12px; text-align: left; border-bottom: 1px solid #e4e4e4; }
td.number { text-align: right; font-family: "DejaVu Sans Mono", monospace; }
code { font-family: "DejaVu Sans Mono", monospace; }
"""


def escape(text):
    return html.escape(text, quote=True)


def facts(pairs):
    """A definition list of (term, text) pairs."""
    items = "".join("<dt>%s</dt><dd>%s</dd>" % (escape(term), escape(text))
                    for term, text in pairs)
    return '<dl class="facts">%s</dl>' % items


def charts(svgs):
    return '<div class="charts">%s</div>' % "".join(svgs)


def note(text):
    return '<p class="note">%s</p>' % escape(text)


def warnings(lines, lead):
    """The run's warnings, in a box that stands out: a lead line, then a list."""
    items = "".join("<li>%s</li>" % escape(line) for line in lines)
    return '<div class="warnings"><p>%s</p><ul>%s</ul></div>' % (escape(lead), items)


def table(headings, rows, numeric_columns=()):
    """A table; cells of the columns in numeric_columns are right-aligned."""
    head = "".join("<th>%s</th>" % escape(h) for h in headings)
    body = []
    for row in rows:
        cells = "".join('<td class="number">%s</td>' % escape(cell) if i in numeric_columns
                        else "<td>%s</td>" % escape(cell) for i, cell in enumerate(row))
        body.append("<tr>%s</tr>" % cells)
    return "<table><thead><tr>%s</tr></thead><tbody>%s</tbody></table>" % (head, "".join(body))


def section(heading, *fragments):
    return "<section><h2>%s</h2>%s</section>" % (escape(heading), "".join(fragments))


def page(title, heading, intro, sections):
    return ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<title>%s</title>\n<style>%s</style>\n</head>\n<body>\n<h1>%s</h1>\n%s\n%s\n"
            "</body>\n</html>\n" % (escape(title), _STYLE, escape(heading), intro,
                                    "\n".join(sections)))
