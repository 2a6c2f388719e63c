"""The scripting API module's own text: no module documentation string (what it would say is in
the README and the functions' documentation), and documentation on its public functions only."""
from api_rig import api


def test_only_the_public_functions_of_the_api_module_are_documented():
    import types

    sd = api()
    assert sd.__doc__ is None
    own = dict((name, value) for name, value in vars(sd).items()
               if isinstance(value, types.FunctionType) and value.__module__ == sd.__name__)
    assert len([name for name in own if not name.startswith("_")]) == 25
    for name, function in own.items():
        assert bool(function.__doc__) == (not name.startswith("_")), name
