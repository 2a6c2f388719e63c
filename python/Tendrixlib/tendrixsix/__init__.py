"""Names that read the same on every Python the host has shipped."""
string_types = (str,)
