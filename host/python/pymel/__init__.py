"""Object-oriented face of the host's commands."""
