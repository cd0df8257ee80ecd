"""quilar-report: one self-contained HTML page with the charts of a QUILAR run."""
