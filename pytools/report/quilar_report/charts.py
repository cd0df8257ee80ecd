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


def figure(width, columns=1):
    """A figure of the report's size and its row of axes, gridded."""
    fig = Figure(figsize=(width, style.HEIGHT), layout="constrained")
    axes = fig.subplots(1, columns, squeeze=False)[0]
    for ax in axes:
        ax.grid(True, color="#dddddd", linewidth=0.6)
        ax.set_axisbelow(True)
        # Amounts in a root zone span many decades: a common factor (x 10^-4)
        # keeps the tick labels short.
        ax.ticklabel_format(axis="y", style="sci", scilimits=(-3, 4), useMathText=True)
    return fig, axes


def _marker(points):
    return "o" if points <= style.MAX_MARKED_POINTS else None


def svg(fig):
    """The figure as an SVG document, the same bytes for the same chart."""
    out = io.StringIO()
    with matplotlib.rc_context({"svg.hashsalt": style.SVG_HASH_SALT}):
        fig.savefig(out, format="svg", metadata=_NO_METADATA)
    return out.getvalue()


def series_chart(x, y, xlabel, ylabel, title, label, color, width=style.HALF_WIDTH,
                 from_zero=True):
    """One axes, one line of the values y over x; the y axis reaches 0 unless
    asked not to."""
    fig, (ax,) = figure(width)
    ax.plot(x, y, color=color, linewidth=style.LINE_WIDTH, marker=_marker(len(x)),
            markersize=3, label=label)
    if from_zero and y:
        if min(y) >= 0:
            ax.set_ylim(bottom=0)
        elif max(y) <= 0:
            ax.set_ylim(top=0)
    ax.set_xlabel(xlabel)
    ax.set_ylabel(ylabel)
    ax.set_title(title, pad=style.TITLE_PAD)
    ax.legend()
    return svg(fig)


def profile_chart(profiles, xlabel, ylabel, title):
    """Concentration against distance, one line per (legend label, x, y)."""
    fig, (ax,) = figure(style.FULL_WIDTH)
    for (label, x, y), color in zip(profiles, style.PROFILE_COLORS):
        ax.plot(x, y, color=color, linewidth=style.LINE_WIDTH, marker=_marker(len(x)),
                markersize=3, label=label)
    ax.set_xlabel(xlabel)
    ax.set_ylabel(ylabel)
    ax.set_title(title, pad=style.TITLE_PAD)
    ax.set_xlim(left=0)
    ax.legend(title="print time")
    return svg(fig)


def balance_chart(xlabel, panels):
    """Two axes side by side, each a difference relative to the total with the
    band that rounding can reach shaded around 0: (title, ylabel, legend label,
    x, y, colour, band) per panel. The scale is at least one and a half times
    the band, so that rounding noise shows as what it is, a wiggle inside it."""
    fig, axes = figure(style.FULL_WIDTH, columns=len(panels))
    for ax, (title, ylabel, label, x, y, color, band) in zip(axes, panels):
        ax.axhspan(-band, band, color=style.BAND_COLOR, linewidth=0,
                   label="rounding band ±%.1E" % band)
        ax.axhline(0.0, color=style.ZERO_COLOR, linewidth=0.8)
        ax.plot(x, y, color=color, linewidth=style.LINE_WIDTH, marker=_marker(len(x)),
                markersize=3, label=label)
        largest = max((abs(v) for v in y), default=0.0)
        limit = max(1.5 * band, 1.1 * largest)
        ax.set_ylim(-limit, limit)
        ax.set_xlabel(xlabel)
        ax.set_ylabel(ylabel)
        ax.set_title(title, pad=style.TITLE_PAD)
        ax.legend(loc="upper left")
    return svg(fig)
