#pragma once
// Host stand-in: the syntax of a command (flags and arguments), returned by the syntax
// function a command registers with.

class MSyntax {
public:
    MSyntax() = default;
};
