"""The host's commands as Python functions.

Every command the engine knows (built-in or registered by a plug-in) is reached through one
dispatcher: ``cmds.createNode("transform", n="a")`` runs ``createNode`` with the typed
arguments ``-n "a" "transform"``. Values are handed to the command as typed words, never
pasted into command text. Keyword flags go by long or short name; ``True`` turns a flag on,
``False`` leaves it off, a tuple fills a flag of several values and a list repeats a flag.
In query mode a flag is named without a value. Results come back as the host returns them:
int, float, str, lists of them, or None (``listRelatives``, ``listConnections`` and
``getAttr(multiIndices=True)`` answer None when nothing matches). Errors come as the host raises them: ValueError for a name that
matches no object or several, TypeError for a flag the command does not have, RuntimeError
for any other failure.
"""
import numbers
import re

from maya import _host

# The running host: Maya 2022, whose API version is the one the plug-in declares.
API_VERSION = 20220000
VERSION = "2022"

_NOT_STARTED = "No host session is running: call maya.standalone.initialize() first"
# Errors of naming raise ValueError, errors of flags TypeError, any other failure RuntimeError.
_NAME_ERRORS = ("No object matches name", "More than one object matches name")
_FLAG_ERROR = re.compile(r"Invalid flag '-?([^']*)'")
# Queries that answer None, not an empty list, when nothing matches.
_NONE_WHEN_EMPTY = frozenset(("listRelatives", "listConnections"))


def about(apiVersion=False, version=False):
    """Answers one question about the running host: its API version (an integer) or its
    version text."""
    if bool(apiVersion) == bool(version):
        raise TypeError("about: give exactly one of apiVersion and version")
    return API_VERSION if apiVersion else VERSION


def _word(value):
    """A value as one typed command word: bool, int, float or str. Nodes and plugs of the
    object layers stand for their names."""
    if isinstance(value, (bool, int, float, str)):
        return value
    if value is None:
        raise TypeError("a command argument cannot be None")
    melobject = getattr(value, "__melobject__", None)
    if melobject is not None:
        return _word(melobject())
    return str(value)


def _positional(args):
    """Positional arguments; a list or tuple stands for its items."""
    words = []
    for value in args:
        if isinstance(value, (list, tuple)):
            words.extend(_word(v) for v in value)
        else:
            words.append(_word(value))
    return words


def _syntax(name):
    """{flag name: (argument count, multi-use)} by short and long name, and whether query
    and edit are allowed; None for a command the engine does not know."""
    syntax = _host.command_syntax(name)
    if syntax is None:
        return None
    flags = {}
    for short, long_, argument_types, multi_use in syntax["flags"]:
        info = (len(argument_types), multi_use, tuple(argument_types))
        flags[short.lstrip("-")] = info
        flags[long_.lstrip("-")] = info
    return flags


def _flag_words(name, value, info, query):
    """The words of one keyword flag."""
    flag = _host.Flag(name)
    count, multi_use, types = info if info is not None else (None, False, ())
    if not query:
        _check_types(name, value, types)
    if isinstance(value, bool) and (query or count in (0, None)):
        # A query names its flags; an on/off flag is named when on.
        return [flag] if value else []
    if count == 0:
        return [flag] if value else []
    if isinstance(value, list) and (multi_use or count is None) and (
            count in (1, None) or all(isinstance(item, (list, tuple)) for item in value)):
        words = []
        for item in value:
            words.append(flag)
            words.extend(_values(item))
        return words
    return [flag] + _values(value)


# The host's argument types (MSyntax::MArgType) that take a number, and the Python types each
# accepts, as the host's Python checks a flag's values before the command runs.
_INTEGER_TYPES = (3, 6)  # kLong, kUnsigned
_REAL_TYPES = (4, 7, 8, 9)  # kDouble, kDistance, kAngle, kTime


def _check_types(name, value, types):
    """TypeError for a value that does not fit its flag's type ("eight" for an int)."""
    if not types:
        return
    items = value if isinstance(value, tuple) else [value]
    if isinstance(value, list):
        items = [v for item in value for v in (item if isinstance(item, (list, tuple)) else [item])]
    for item, kind in zip(items, types * max(1, len(items))):
        if kind in _INTEGER_TYPES:
            expected, ok = "int", isinstance(item, numbers.Integral)
        elif kind in _REAL_TYPES:
            expected, ok = "float", isinstance(item, numbers.Real)
        else:
            continue
        if not ok:
            raise TypeError("Invalid arguments for flag '%s'.  Expected %s, got %s" %
                            (name, expected, type(item).__name__))


def _values(value):
    if isinstance(value, (list, tuple)):
        return [_word(v) for v in value]
    return [_word(value)]


def _call(name, args, flags):
    if not _host.session_running():
        raise RuntimeError(_NOT_STARTED)
    syntax = _syntax(name)
    if syntax is None:
        raise AttributeError("maya.cmds has no command %r" % name)
    query = bool(flags.get("query", flags.get("q", False)))
    words = []
    for mode in ("query", "q", "edit", "e"):
        if flags.get(mode):
            words.append(_host.Flag(mode))
    for flag, value in flags.items():
        if flag in ("query", "q", "edit", "e"):
            continue
        if syntax and flag not in syntax:
            raise TypeError("Invalid flag '%s'" % flag)
        words.extend(_flag_words(flag, value, syntax.get(flag), query))
    words.extend(_positional(args))
    try:
        result = _host.run_command(name, words)
    except RuntimeError as error:
        _raise_as_host(str(error))
        raise
    if result == [] and (name in _NONE_WHEN_EMPTY or (name == "getAttr" and _flagOn(flags, "multiIndices", "mi"))):
        return None
    if name == "getAttr" and isinstance(result, list) and len(args) == 1 and not flags:
        return _compound_values(args[0], result)
    return result


def _flagOn(flags, long_, short):
    return bool(flags.get(long_, flags.get(short, False)))


def _raise_as_host(text):
    """Raises a failed command's error in the class the host's Python raises it in; returns
    for errors that stay RuntimeError."""
    for line in text.splitlines():
        for name_error in _NAME_ERRORS:
            if name_error in line:
                raise ValueError(line[line.index(name_error):]) from None
        flag = _FLAG_ERROR.search(line)
        if flag is not None:
            raise TypeError("Invalid flag '%s'" % flag.group(1)) from None


def _compound_values(plug_name, values):
    """getAttr of a numeric compound answers a list of one tuple, as the host's Python does
    ([(x, y, z)] for a translate); matrices and arrays stay flat lists."""
    try:
        _, plug = _host.lookup(str(_word(plug_name)))
        compound = plug is not None and plug.isCompound() and not plug.isArray()
    except RuntimeError:
        compound = False
    return [tuple(values)] if compound else values


def _command(name):
    def command(*args, **flags):
        return _call(name, args, flags)

    command.__name__ = command.__qualname__ = name
    command.__doc__ = "The host command %s." % name
    return command


def __getattr__(name):
    """A function for each command the engine knows; AttributeError for any other name."""
    if name.startswith("_"):
        raise AttributeError("module 'maya.cmds' has no attribute %r" % name)
    if _host.session_running() and _host.command_syntax(name) is None:
        raise AttributeError("maya.cmds has no command %r" % name)
    return _command(name)
