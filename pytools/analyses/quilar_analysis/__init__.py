"""quilar-sensitivity and quilar-fit: their commands, outputs and pages."""
