"""The host's Pythonic API."""
