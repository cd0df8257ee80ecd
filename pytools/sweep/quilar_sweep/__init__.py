"""quilar-sweep: many QUILAR runs over a table of parameter values."""
