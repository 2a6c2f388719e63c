"""The host's Python face: the value types and commands that Tendrix's Python modules use."""
