#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "PythonBridge.h"

#include <cstdlib>
#include <cstring>

namespace {

// Runs the statements of `source` in `namespace` and returns the value of the last one when
// it is an expression (None otherwise); text conversion is str(), None gives no text.
const char* const kEvaluateSource = R"PY(
import ast as _ast

def evaluate(source, namespace):
    tree = _ast.parse(source, '<string>', 'exec')
    last = None
    if tree.body and isinstance(tree.body[-1], _ast.Expr):
        last = _ast.Expression(tree.body.pop().value)
    exec(compile(tree, '<string>', 'exec'), namespace)
    if last is None:
        return None
    return eval(compile(last, '<string>', 'eval'), namespace)
)PY";

PyObject* g_evaluate = nullptr;  // owned; made on first use under the interpreter lock

// Prints the pending exception with its traceback to sys.stderr and clears it. SystemExit
// is reported like any other exception: a command never ends the process.
void reportException()
{
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (traceback && value) PyException_SetTraceback(value, traceback);
    PyErr_Display(type, value, traceback);
    PyObject* stderrFile = PySys_GetObject("stderr");  // borrowed
    if (stderrFile) {
        PyObject* flushed = PyObject_CallMethod(stderrFile, "flush", nullptr);
        Py_XDECREF(flushed);
        PyErr_Clear();
    }
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
}

PyObject* mainNamespace()  // borrowed
{
    PyObject* main = PyImport_AddModule("__main__");  // borrowed
    return main ? PyModule_GetDict(main) : nullptr;
}

PyObject* evaluateFunction()  // borrowed
{
    if (g_evaluate) return g_evaluate;
    PyObject* globals = PyDict_New();
    if (!globals) return nullptr;
    PyObject* builtins = PyEval_GetBuiltins();  // borrowed
    PyDict_SetItemString(globals, "__builtins__", builtins);
    PyObject* ran = PyRun_String(kEvaluateSource, Py_file_input, globals, globals);
    if (ran) {
        Py_DECREF(ran);
        g_evaluate = PyDict_GetItemString(globals, "evaluate");  // borrowed
        Py_XINCREF(g_evaluate);
    }
    Py_DECREF(globals);
    return g_evaluate;
}

char* copyText(const char* text)
{
    size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

// Puts str(value) into *result (null for None); false when the conversion raised.
bool textOf(PyObject* value, char** result)
{
    if (value == Py_None) return true;
    PyObject* text = PyObject_Str(value);
    const char* utf8 = text ? PyUnicode_AsUTF8(text) : nullptr;
    if (utf8) *result = copyText(utf8);
    Py_XDECREF(text);
    return utf8 != nullptr;
}

}  // namespace

extern "C" {

int hostPythonStart(void)
{
    if (Py_IsInitialized()) return 0;
    PyConfig config;
    PyConfig_InitPythonConfig(&config);
    // The host owns the process's signals; sys.argv is [''] until a script sets it.
    config.install_signal_handlers = 0;
    config.parse_argv = 0;
    PyStatus status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status)) return 1;
    // Give up the interpreter lock so that any thread can take it for its call.
    PyEval_SaveThread();
    return 0;
}

int hostPythonExecute(const char* code)
{
    PyGILState_STATE gil = PyGILState_Ensure();
    int failed = 1;
    PyObject* globals = mainNamespace();
    if (globals) {
        PyObject* ran = PyRun_String(code, Py_file_input, globals, globals);
        if (ran) {
            failed = 0;
            Py_DECREF(ran);
        }
    }
    if (failed) reportException();
    PyGILState_Release(gil);
    return failed;
}

int hostPythonEvaluate(const char* code, char** result)
{
    *result = nullptr;
    PyGILState_STATE gil = PyGILState_Ensure();
    int failed = 1;
    PyObject* globals = mainNamespace();
    PyObject* evaluate = globals ? evaluateFunction() : nullptr;
    if (evaluate) {
        PyObject* value = PyObject_CallFunction(evaluate, "sO", code, globals);
        if (value) {
            failed = textOf(value, result) ? 0 : 1;
            Py_DECREF(value);
        }
    }
    if (failed) reportException();
    PyGILState_Release(gil);
    return failed;
}

void hostPythonFree(char* text) { std::free(text); }

}  // extern "C"
