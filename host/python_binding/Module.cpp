// maya._host: the binding module over libhost. An ordinary extension module: it is compiled
// against Python.h and never linked to libpython, and it links the same libhost the plug-in
// uses, so a plain Python process and the hostpy runner both see one scene.
#include "Binding.h"

#include <host/Scene.h>
#include <host/Session.h>
#include <maya/MGlobal.h>
#include <maya/MSyntax.h>

#include <pybind11/stl.h>

#include <mutex>
#include <string>
#include <vector>

namespace hostbinding {

// Turns a failed MStatus into std::runtime_error, which pybind11 raises in Python as RuntimeError.
// The host's own error text is used when it has one; otherwise the message is built from what,
// e.g. "executeCommand failed".
void check(const MStatus& status, const char* what)
{
    if (status) return;
    std::string text = status.errorString().str();
    throw std::runtime_error(text.empty() ? std::string(what) + " failed" : text);
}

// Guards every call that needs a live host; the message tells the caller which call starts the
// host.
void requireSession()
{
    if (!host::sessionRunning())
        throw std::runtime_error("No host session is running: call maya.standalone.initialize() first");
}

// Tries the scene lock first while still holding the interpreter lock, so an uncontended or
// same-thread entry costs nothing. Only a busy lock makes it give up the interpreter lock while
// waiting, so a thread that holds the scene lock and needs Python can still finish. The
// interpreter lock comes back when release leaves scope, after the scene lock is held.
SceneEntry::SceneEntry()
{
    if (host::sceneMutex().try_lock()) return;
    py::gil_scoped_release release;
    host::sceneMutex().lock();
}

// Releases the one lock the constructor took, so each SceneEntry must be paired with exactly one
// unlock.
SceneEntry::~SceneEntry() { host::sceneMutex().unlock(); }

namespace {

// A flag word of a structured command call (the Python side marks flags with it).
struct Flag {
    std::string name;
};

host::CommandArgument argumentOf(const py::handle& value)
{
    // Flag is tested first, and bool before int, because a Python bool is also an int: True
    // checked as int would reach the command as integer 1.
    if (py::isinstance<Flag>(value)) return host::CommandArgument::flag(value.cast<const Flag&>().name);
    if (py::isinstance<py::bool_>(value)) return host::CommandArgument::boolean(value.cast<bool>());
    if (py::isinstance<py::int_>(value)) return host::CommandArgument::integer(value.cast<long long>());
    if (py::isinstance<py::float_>(value)) return host::CommandArgument::number(value.cast<double>());
    if (py::isinstance<py::str>(value)) return host::CommandArgument::string(value.cast<std::string>());
    throw py::type_error("a command argument must be a bool, int, float or str, not " +
                         std::string(py::str(value.get_type().attr("__name__"))));
}

// Flattens whichever array the result kind selects into a Python list. For example, Int with
// isBool and ints {1, 0} gives [True, False].
py::object resultOf(const host::CommandResult& r)
{
    py::list values;
    switch (r.kind) {
    case host::CommandResult::Kind::None: return py::none();
    case host::CommandResult::Kind::Int:
        for (int v : r.ints) {
            if (r.isBool) values.append(py::bool_(v != 0));
            else values.append(v);
        }
        break;
    case host::CommandResult::Kind::Double:
        for (double v : r.doubles) values.append(v);
        break;
    case host::CommandResult::Kind::String:
        for (const std::string& v : r.strings) values.append(v);
        break;
    }
    // A non-array result holding one value comes back as that bare value, e.g. 3 rather than [3].
    // An empty or multi-value result stays a list.
    if (!r.isArray && values.size() == 1) return values[0];
    return std::move(values);
}

py::object runCommand(const std::string& name, const py::sequence& args, bool undo)
{
    requireSession();
    std::vector<host::CommandArgument> arguments;
    // Arguments are converted while the interpreter lock is still held, because argumentOf reads
    // Python objects; a bad type raises TypeError before the command runs.
    for (const py::handle& a : args) arguments.push_back(argumentOf(a));
    host::CommandResult result;
    std::string error;
    MStatus status;
    {
        // Commands may run plug-in code that reaches Python from other threads; the engine
        // takes the scene lock itself, waiting without the interpreter lock.
        py::gil_scoped_release release;
        status = host::runCommandArgs(name, arguments, &result, &error, undo);
    }
    // The engine's own error text comes first, then the status text, then "<name> failed".
    if (!status) {
        if (error.empty()) error = status.errorString().str();
        throw std::runtime_error(error.empty() ? name + " failed" : error);
    }
    return resultOf(result);
}

// Unlike run_command, this passes the whole line to the parser, and the binding defaults undo to
// false.
py::object executeCommand(const std::string& line, bool undo)
{
    requireSession();
    host::CommandResult result;
    MStatus status;
    {
        py::gil_scoped_release release;
        status = host::runCommand(line, &result, undo);
    }
    check(status, "executeCommand");
    return resultOf(result);
}

// Reports the syntax as a dict with query, edit and flags. Each flag is a tuple of short name,
// long name, argument types as ints, and whether it may repeat. An unknown command gives None
// rather than raising.
py::object commandSyntax(const std::string& name)
{
    MSyntax syntax;
    if (!host::commandSyntax(name, &syntax)) return py::none();
    py::list flags;
    for (const MSyntax::Flag& flag : syntax.flags()) {
        py::list types;
        for (MSyntax::MArgType t : flag.args) types.append(static_cast<int>(t));
        flags.append(py::make_tuple(flag.shortName, flag.longName, types, flag.multiUse));
    }
    py::dict info;
    info["query"] = syntax.canQuery();
    info["edit"] = syntax.canEdit();
    info["flags"] = flags;
    return std::move(info);
}

// Any kind other than Error or Warning is reported as "info".
const char* kindName(host::MessageKind kind)
{
    switch (kind) {
    case host::MessageKind::Error: return "error";
    case host::MessageKind::Warning: return "warning";
    default: return "info";
    }
}

}  // namespace

}  // namespace hostbinding

PYBIND11_MODULE(_host, m)
{
    using namespace hostbinding;
    m.doc() = "The host's internal binding; use maya.cmds, maya.OpenMaya and maya.api.OpenMaya.";

    m.def("session_start", [](bool interactive) {
        // The default is library mode, with no viewport.
        host::startSession(interactive ? MGlobal::kInteractive : MGlobal::kLibraryApp);
    }, py::arg("interactive") = false, "Starts a session, library-mode unless interactive.", SceneCall());
    m.def("session_interactive", [] { return MGlobal::mayaState() == MGlobal::kInteractive; },
          "Whether the host runs interactive (with a viewport).");
    m.def("session_stop", [] {
        // The interpreter lock is released before taking the scene lock, in the same order
        // SceneEntry uses. The session is then stopped only while no other call holds the scene.
        py::gil_scoped_release release;
        std::lock_guard<std::recursive_mutex> scene(host::sceneMutex());
        host::stopSession();
    });
    m.def("session_running", &host::sessionRunning);

    py::class_<Flag>(m, "Flag", "A flag word of a command call.")
        .def(py::init([](const std::string& name) { return Flag{name}; }))
        .def_readonly("name", &Flag::name)
        .def("__repr__", [](const Flag& f) { return "Flag(" + f.name + ")"; });
    // Structured calls default to undoable, while execute_command defaults to not.
    m.def("run_command", &runCommand, py::arg("name"), py::arg("args"), py::arg("undo") = true,
          "Runs a command with typed arguments (Flag for flags); its result or RuntimeError with "
          "the host's message.");
    m.def("command_syntax", &commandSyntax, "The flags of a command, or None when there is no such command.", SceneCall());
    m.def("execute_command", &executeCommand, py::arg("command_line"), py::arg("undo") = false,
          "Runs command text through the parser (MGlobal::executeCommand).");
    m.def("undo_queue_length", &host::undoQueueLength, SceneCall());

    m.def("message_log", [] {
        // Copies the log into plain pairs, which pybind11's stl conversion returns as a list of
        // (kind, text) tuples.
        std::vector<std::pair<std::string, std::string>> log;
        for (const host::Message& message : host::messageLog()) log.emplace_back(kindName(message.kind), message.text);
        return log;
    }, "The messages shown so far: (kind, text), kind one of error, warning, info.");
    m.def("clear_message_log", &host::clearMessageLog);
    m.def("set_echo_messages", &host::setEchoMessages);
    m.def("display_info", [](const std::string& text) { MGlobal::displayInfo(MString(text)); });
    m.def("display_warning", [](const std::string& text) { MGlobal::displayWarning(MString(text)); });
    m.def("display_error", [](const std::string& text) { MGlobal::displayError(MString(text)); });

    bindNodes(m);
    bindMath(m);
}
