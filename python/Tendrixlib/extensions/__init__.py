"""The directory of this module holds the Tendrix libraries (tendrix<version>.so, liblapacke.so)."""
