"""Names the scripting modules share."""

# The name under which the host lists the plug-in (its library's file name).
PLUGIN_NAME = "Tendrix"
