"""Built-ins under the names older Pythons gave them."""
import builtins

range = builtins.range
