"""The library file-name suffix for the running host version."""
import maya.cmds
import pytest

from Tendrixlib.hostyears import hostyears


class FakeHost:
    """Answers about() as a host of the given version would, and records every question."""

    def __init__(self, version, api_version):
        self.version, self.api_version, self.queries = version, api_version, []

    def about(self, **flags):
        assert len(flags) == 1 and list(flags.values()) == [True]
        (flag,) = flags
        self.queries.append(flag)
        return {"version": self.version, "apiVersion": self.api_version}[flag]


@pytest.fixture
def host(monkeypatch):
    def make(version, api_version):
        fake = FakeHost(version, api_version)
        monkeypatch.setattr(hostyears, "cmds", fake)
        return fake

    return make


@pytest.mark.parametrize(
    "version, api_version, suffix",
    [
        ("2022", 20220000, "2022"),
        ("2016 Extension 2", 201650, "2016.5"),
        ("2016", 201649, "2016"),
        ("2016", 201600, "2016"),
        ("2015", 201549, "2015"),
        ("2017", 201700, "2017"),
        ("2017", 201750, "2017"),  # the half-year rule ends with 2017
    ],
)
def test_suffix_from_the_api_version(host, version, api_version, suffix):
    fake = host(version, api_version)
    assert hostyears.libraryFilenameVersionString() == suffix
    assert fake.queries == ["version", "apiVersion", "apiVersion"]


@pytest.mark.parametrize("version", ["Preview Release 42", "PREVIEW", "2023 preview"])
def test_preview_builds_use_the_2017_libraries(host, version):
    fake = host(version, 20230000)
    assert hostyears.libraryFilenameVersionString() == "2017"
    assert fake.queries == ["version"]


@pytest.mark.parametrize("api_version, later", [(201700, True), (201699, False), (20220000, True), (201600, False)])
def test_maya_2017_or_later(host, api_version, later):
    fake = host("x", api_version)
    assert hostyears.isMaya2017OrLater() is later
    assert fake.queries == ["apiVersion"]


def test_a_four_digit_api_version_fails_the_suffix_only(host):
    host("2022", 2022)
    with pytest.raises(ValueError):
        hostyears.libraryFilenameVersionString()
    assert hostyears.isMaya2017OrLater() is False  # 2022 < 201700, but it answers


def test_host_errors_pass_through(host, monkeypatch):
    def broken(**flags):
        raise RuntimeError("host gone")

    monkeypatch.setattr(host("2022", 20220000), "about", broken)
    for function in (hostyears.libraryFilenameVersionString, hostyears.isMaya2017OrLater):
        with pytest.raises(RuntimeError, match="host gone"):
            function()


def test_running_host_and_module_face():
    assert hostyears.cmds is maya.cmds
    assert hostyears.libraryFilenameVersionString() == "2022"
    assert hostyears.isMaya2017OrLater() is True
    assert hostyears.v2017_APINumber == 201700
    assert hostyears.division.compiler_flag and hostyears.absolute_import.compiler_flag is not None
    assert hostyears.__doc__ is None
    assert len(hostyears.libraryFilenameVersionString.__doc__.strip().splitlines()) == 3
    assert hostyears.isMaya2017OrLater.__doc__ is None
