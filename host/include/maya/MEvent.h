#pragma once
// Host stand-in: a mouse event handed to a tool context: where in the view it happened
// (pixels from the view's lower left corner), the button and the modifier keys held.
#include <maya/MStatus.h>

class MEvent {
public:
    enum ModifierType { shiftKey = 1 << 0, controlKey = 1 << 2 };
    enum MouseButtonType { kLeftMouse = 1 << 6, kMiddleMouse = 1 << 7 };

    MEvent() = default;
    // Host side: the tool driver builds the events it delivers.
    MEvent(short x, short y, int modifiers = 0, MouseButtonType button = kLeftMouse)
        : x_(x), y_(y), modifiers_(modifiers), button_(button)
    {
    }

    MStatus getPosition(short& x, short& y) const
    {
        x = x_;
        y = y_;
        return MStatus::kSuccess;
    }
    bool isModifierNone() const { return modifiers_ == 0; }
    bool isModifierShift() const { return (modifiers_ & shiftKey) != 0; }
    bool isModifierControl() const { return (modifiers_ & controlKey) != 0; }
    MouseButtonType mouseButton() const { return button_; }

private:
    short x_ = 0;
    short y_ = 0;
    int modifiers_ = 0;
    MouseButtonType button_ = kLeftMouse;
};
