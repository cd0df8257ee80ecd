"""The report's charts, drawn with matplotlib as SVG documents.

Figures are made without pyplot, so that no global figure state or display
backend is involved; the text of every chart is drawn as paths, so the page
looks the same in every browser and needs no font of its own.
"""

import io

import matplotlib

matplotlib.use("svg")
from matplotlib.figure import Figure  # noqa: E402  (after the backend is chosen)

from . import style  # noqa: E402

# A date or a creator in the SVG would make two reports of one run differ.
_NO_METADATA = {"Date": None, "Creator": None, "Format": None, "Type": None}


def _figure(width, columns=1):
    figure = Figure(figsize=(width, style.HEIGHT), layout="constrained")
    axes = figure.subplots(1, columns, squeeze=False)[0]
    for ax in axes:
        ax.grid(True, color="#dddddd", linewidth=0.6)
        ax.set_axisbelow(True)
        # Amounts in a root zone span many decades: a common factor (x 10^-4)
        # keeps the tick labels short.
        ax.ticklabel_format(axis="y", style="sci", scilimits=(-3, 4), useMathText=True)
    return figure, axes


def _marker(points):
    return "o" if points <= style.MAX_MARKED_POINTS else None


def _svg(figure):
    out = io.StringIO()
    with matplotlib.rc_context({"svg.hashsalt": style.SVG_HASH_SALT}):
        figure.savefig(out, format="svg", metadata=_NO_METADATA)
    return out.getvalue()


def series_chart(x, xlabel, ylabel, title, series, width=style.HALF_WIDTH):
    """One axes, one line per (legend label, values, colour) in series."""
    figure, (ax,) = _figure(width)
    for label, values, color in series:
        ax.plot(x, values, color=color, linewidth=style.LINE_WIDTH, marker=_marker(len(x)),
                markersize=3, label=label)
    ax.set_xlabel(xlabel)
    ax.set_ylabel(ylabel)
    ax.set_title(title)
    ax.legend()
    return _svg(figure)


def profile_chart(distances, profiles, xlabel, ylabel, title):
    """Concentration against distance, one line per (legend label, values)."""
    figure, (ax,) = _figure(style.FULL_WIDTH)
    for (label, values), color in zip(profiles, style.PROFILE_COLORS):
        ax.plot(distances, values, color=color, linewidth=style.LINE_WIDTH,
                marker=_marker(len(distances)), markersize=3, label=label)
    ax.set_xlabel(xlabel)
    ax.set_ylabel(ylabel)
    ax.set_title(title)
    ax.set_xlim(left=0)
    ax.legend(title="print time")
    return _svg(figure)


def twin_chart(x, xlabel, panels):
    """Two axes side by side, each with its own scale: (title, ylabel, legend
    label, values, colour) per panel."""
    figure, axes = _figure(style.FULL_WIDTH, columns=len(panels))
    for ax, (title, ylabel, label, values, color) in zip(axes, panels):
        ax.plot(x, values, color=color, linewidth=style.LINE_WIDTH, marker=_marker(len(x)),
                markersize=3, label=label)
        ax.set_xlabel(xlabel)
        ax.set_ylabel(ylabel)
        ax.set_title(title)
        ax.legend()
    return _svg(figure)
