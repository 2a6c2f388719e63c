"""What the plug-in library exports: the C-ABI functions, the plug-in entry points and the
host's data symbols, and nothing else. A C++ symbol exported by the library (a standard-library
template instance, say) could bind to another library's copy in the host process."""
import pathlib
import re
import subprocess

from conftest import BUILD_DIR

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]
# A declaration with C linkage made visible: the name is the identifier before the first "(".
DECLARATION = re.compile(r"^\s*(?:TENDRIX_EXPORT|PLUGIN_EXPORT)\b[^(;]*?\b(\w+)\s*\(", re.MULTILINE)
HOST_DATA_SYMBOLS = {"MApiVersion"}


def declared_exports():
    names = set(HOST_DATA_SYMBOLS)
    for area in ("core", "plugin", "deform"):
        for path in (SOURCE_DIR / area).rglob("*"):
            if path.suffix in (".h", ".cpp"):
                text = path.read_text()
                names.update(DECLARATION.findall(text))
                if "ADSK_PLUGIN_SIGNATURE" in text:
                    names.add("ADSK_PLUGIN_SIGNATURE")
    return names


def defined_dynamic_symbols(library):
    listing = subprocess.run(["nm", "-D", "--defined-only", str(library)], check=True, capture_output=True,
                             text=True).stdout
    return {line.split()[-1] for line in listing.splitlines() if line.strip()}


def test_the_library_exports_exactly_its_c_abi():
    library = BUILD_DIR / "Tendrix.so"
    assert library.exists(), f"{library} missing: build the project first"
    exported = defined_dynamic_symbols(library)
    declared = declared_exports()
    assert {"initializePlugin", "get_spline_point", "set_weight", "addManipulator"} <= declared
    assert sorted(name for name in exported if name.startswith("_Z")) == []
    assert sorted(exported - declared) == []
    assert sorted(declared - exported) == []
