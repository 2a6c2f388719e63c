#pragma once
// The host's bridge to CPython: a small library compiled against Python.h but not linked to
// libpython. It runs on whichever interpreter the process has: the executable's own when
// the process is Python, or the libpython the host loaded with global symbols first.
// Every call takes the interpreter lock for its duration.

#define HOST_PYTHON_API __attribute__((visibility("default")))

extern "C" {

// Starts the interpreter when the process has none running yet. Returns 0 on success.
HOST_PYTHON_API int hostPythonStart(void);

// Runs `code` as statements in the namespace of __main__. Returns 0 on success, 1 when a
// Python exception was raised (its traceback went to sys.stderr).
HOST_PYTHON_API int hostPythonExecute(const char* code);

// As hostPythonExecute; when the last statement is an expression, *result receives its
// value as text (malloc'd, freed with hostPythonFree), otherwise null.
HOST_PYTHON_API int hostPythonEvaluate(const char* code, char** result);

HOST_PYTHON_API void hostPythonFree(char* text);
}
