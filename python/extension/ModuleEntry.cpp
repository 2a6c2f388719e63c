// The entry of an extension module whose body is Python source embedded at build time.
// Compiled once per module with TENDRIX_MODULE_NAME (its own name), TENDRIX_MODULE_IS_PACKAGE,
// and module_bodies.inc (the body, and for a package the submodule it carries).
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <dlfcn.h>

#include <string>

#include "module_bodies.inc"

#define TENDRIX_TEXT_(x) #x
#define TENDRIX_TEXT(x) TENDRIX_TEXT_(x)
#define TENDRIX_ENTRY_(name) PyInit_##name
#define TENDRIX_ENTRY(name) TENDRIX_ENTRY_(name)

namespace {

// No docstring of its own: __doc__ is None as for a source module without one.
PyModuleDef moduleDef = {
    PyModuleDef_HEAD_INIT, TENDRIX_TEXT(TENDRIX_MODULE_NAME), nullptr, -1,
    nullptr, nullptr, nullptr, nullptr, nullptr};

// The file the interpreter loaded this extension from.
std::string extensionPath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleDef), &info) && info.dli_fname) return info.dli_fname;
    return TENDRIX_TEXT(TENDRIX_MODULE_NAME);
}

#if TENDRIX_MODULE_IS_PACKAGE
std::string directoryOf(const std::string& path)
{
    const size_t separator = path.rfind('/');
    return separator == std::string::npos ? std::string(".") : path.substr(0, separator);
}
#endif

bool setText(PyObject* module, const char* attribute, const std::string& text)
{
    PyObject* value = PyUnicode_DecodeFSDefault(text.c_str());
    if (!value) return false;
    const int status = PyObject_SetAttrString(module, attribute, value);
    Py_DECREF(value);
    return status == 0;
}

// Runs `body` in the module's own namespace, compiled as the file `path`.
bool runBody(PyObject* module, const char* body, const std::string& path)
{
    PyObject* globals = PyModule_GetDict(module);
    if (PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins()) < 0) return false;
    PyObject* code = Py_CompileString(body, path.c_str(), Py_file_input);
    if (!code) return false;
    PyObject* result = PyEval_EvalCode(code, globals, globals);
    Py_DECREF(code);
    Py_XDECREF(result);
    return result != nullptr;
}

// Removes sys.modules[name] if it is still `module`, keeping the pending exception.
void forget(const std::string& name, PyObject* module)
{
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyObject* modules = PyImport_GetModuleDict();
    PyObject* entry = PyDict_GetItemString(modules, name.c_str());
    if (entry == module) PyDict_DelItemString(modules, name.c_str());
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
}

bool enter(const std::string& name, PyObject* module)
{
    return PyDict_SetItemString(PyImport_GetModuleDict(), name.c_str(), module) == 0;
}

#ifdef TENDRIX_SUBMODULE
// Creates the carried submodule under the package, enters it and runs its body. `module`
// holds it afterwards (or nullptr), so a failure of the package can remove it again.
bool carrySubmodule(PyObject* package, const std::string& name, const std::string& path, PyObject*& module)
{
    module = PyModule_New(name.c_str());
    if (!module) return false;
    const std::string packageName = PyModule_GetName(package);
    return setText(module, "__package__", packageName) && setText(module, "__file__", path) &&
           enter(name, module) && runBody(module, kSubmoduleBody, path) &&
           PyObject_SetAttrString(package, TENDRIX_SUBMODULE, module) == 0;
}
#endif

PyObject* createModule()
{
    // Named after the importer's package context when one is set (the full dotted name),
    // otherwise after the module's own name.
    PyObject* module = PyModule_Create(&moduleDef);
    if (!module) return nullptr;
    const char* ownName = PyModule_GetName(module);
    if (!ownName) {
        Py_DECREF(module);
        return nullptr;
    }
    const std::string name = ownName;
    const std::string path = extensionPath();

    bool ok = setText(module, "__file__", path);
#if TENDRIX_MODULE_IS_PACKAGE
    // CPython sets a package's context only after the entry returns; the body's relative
    // import needs it now.
    ok = ok && setText(module, "__package__", name);
    if (ok) {
        PyObject* directory = PyUnicode_DecodeFSDefault(directoryOf(path).c_str());
        PyObject* searchPath = directory ? PyList_New(1) : nullptr;
        if (searchPath) PyList_SET_ITEM(searchPath, 0, directory);
        else Py_XDECREF(directory);
        ok = searchPath && PyObject_SetAttrString(module, "__path__", searchPath) == 0;
        Py_XDECREF(searchPath);
    }
#else
    const size_t dot = name.rfind('.');
    ok = ok && setText(module, "__package__", dot == std::string::npos ? std::string() : name.substr(0, dot));
#endif
    // Entered before the body runs, so imports made by the body see the module.
    ok = ok && enter(name, module);
    PyObject* carried = nullptr;
#ifdef TENDRIX_SUBMODULE
    const std::string carriedName = name + "." + TENDRIX_SUBMODULE;
    ok = ok && carrySubmodule(module, carriedName, path, carried);
#endif
    ok = ok && runBody(module, kModuleBody, path);
    if (!ok) {
        // A failed import leaves nothing behind: a second import runs the body again.
#ifdef TENDRIX_SUBMODULE
        if (carried) forget(carriedName, carried);
#endif
        forget(name, module);
        Py_XDECREF(carried);
        Py_DECREF(module);
        return nullptr;
    }
    Py_XDECREF(carried);
    return module;
}

}  // namespace

PyMODINIT_FUNC TENDRIX_ENTRY(TENDRIX_MODULE_NAME)(void)
{
    return createModule();
}
