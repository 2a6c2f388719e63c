// hostpy: runs a Python script inside a host session, the way the host's own Python launcher
// does. Usage: hostpy [--interactive] script.py [arguments...]
//              hostpy [--interactive] -c command [arguments...]
// The session runs as a library unless --interactive starts it as the interactive host, which
// has a viewport: plug-ins then make their drawing as they do in the UI. The host's Python
// face and the package staged beside it follow PYTHONPATH on sys.path. The exit status is the
// script's: 0, the code of a SystemExit, or 1 after an uncaught exception (its traceback goes
// to standard error). Work queued for idle time runs after the script.
#include <host/Session.h>
#include <maya/MGlobal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// `text` as a Python string literal.
std::string pythonLiteral(const std::string& text)
{
    std::string literal = "'";
    for (unsigned char c : text) {
        if (c == '\\' || c == '\'') {
            literal += '\\';
            literal += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02x", c);
            literal += escaped;
        } else {
            literal += static_cast<char>(c);
        }
    }
    return literal + "'";
}

// Runs the source (a file when `isFile`) as __main__ and leaves the exit status in
// __main__._hostpy_status.
std::string runCommand(const std::string& source, bool isFile, const std::vector<std::string>& argv)
{
    std::string args;
    for (const std::string& a : argv) args += pythonLiteral(a) + ", ";
    // The build's Python folder (the host's Python face and the staged package) comes right
    // after the folders of PYTHONPATH, as an installed host's own Python folders do: a package
    // a developer names there is used in place of the staged one.
    const std::string folder = pythonLiteral(HOSTPY_PYTHON_PATH);
    std::string command =
        "import sys as _hostpy_sys, os as _hostpy_os, __main__ as _hostpy_main\n"
        "if " + folder + " not in _hostpy_sys.path:\n"
        "    _hostpy_named = [p for p in _hostpy_os.environ.get('PYTHONPATH', '').split(_hostpy_os.pathsep) if p]\n"
        "    _hostpy_at = max([_hostpy_sys.path.index(p) + 1 for p in _hostpy_named if p in _hostpy_sys.path] + [0])\n"
        "    _hostpy_sys.path.insert(_hostpy_at, " + folder + ")\n"
        "_hostpy_sys.argv = [" + args + "]\n";
    if (isFile) {
        command += "_hostpy_main.__file__ = " + pythonLiteral(source) + "\n"
                   "_hostpy_sys.path.insert(0, _hostpy_os.path.dirname(_hostpy_os.path.abspath(" +
                   pythonLiteral(source) + ")))\n"
                   "with open(" + pythonLiteral(source) + ", 'rb') as _hostpy_file:\n"
                   "    _hostpy_code = compile(_hostpy_file.read(), " + pythonLiteral(source) + ", 'exec')\n";
    } else {
        command += "_hostpy_code = compile(" + pythonLiteral(source) + ", '<string>', 'exec')\n";
    }
    command +=
        "def _hostpy_run(code):\n"
        "    try:\n"
        "        exec(code, _hostpy_main.__dict__)\n"
        "    except SystemExit as exit:\n"
        "        if exit.code is None or isinstance(exit.code, int):\n"
        "            return exit.code or 0\n"
        "        print(exit.code, file=_hostpy_sys.stderr)\n"
        "        return 1\n"
        "    return 0\n"
        "_hostpy_status = _hostpy_run(_hostpy_code)\n";
    return command;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: hostpy [--interactive] script.py [arguments...]\n"
                 "       hostpy [--interactive] -c command [arguments...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int next = 1;
    const bool interactive = next < argc && std::string(argv[next]) == "--interactive";
    if (interactive) ++next;
    if (next >= argc) return usage();
    const std::string first = argv[next];
    const bool inline_ = first == "-c";
    if (inline_ && next + 1 >= argc) return usage();
    const std::string source = inline_ ? argv[next + 1] : first;
    std::vector<std::string> scriptArgv{inline_ ? std::string("-c") : first};
    for (int i = next + (inline_ ? 2 : 1); i < argc; ++i) scriptArgv.push_back(argv[i]);

    // Plug-ins load by name from the build unless the caller says where they are.
    if (!std::getenv("MAYA_PLUG_IN_PATH")) setenv("MAYA_PLUG_IN_PATH", HOSTPY_PLUGIN_PATH, 1);
    host::Session session(interactive ? MGlobal::kInteractive : MGlobal::kLibraryApp);
    std::string error;
    if (!host::pythonAvailable(&error)) {
        std::fprintf(stderr, "hostpy: Python is not available: %s\n", error.c_str());
        return 1;
    }
    int exitStatus = 1;
    if (MGlobal::executePythonCommand(MString(runCommand(source, !inline_, scriptArgv)))) {
        MString status = MGlobal::executePythonCommandStringResult("_hostpy_status");
        exitStatus = status.isInt() ? status.asInt() : 1;
        session.flushIdle();
    }
    std::fflush(stdout);
    MGlobal::executePythonCommand("import sys; sys.stdout.flush(); sys.stderr.flush()");
    session.stop();
    return exitStatus;
}
