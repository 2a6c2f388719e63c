"""Tendrix's node-side Python modules."""
