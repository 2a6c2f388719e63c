"""Start-up and shut-down of the package's side of the Tendrix plug-in, run by the plug-in on
idle after it has registered its types (and after it has deregistered them)."""

initialized = False


def initializeTendrixPlugin():
    global initialized
    initialized = True


def uninitializeTendrixPlugin():
    global initialized
    initialized = False
