"""The names the package gives beyond its Python sources: the stubs that editors and type
checkers read (kvo/_kvo.pyi for the extension, kvo/header.pyi for the fields of Header, which
are made at run time, and py.typed), held to what the built extension binds; and the names an
earlier kvo pickled its events by, which still load."""

import ast
import copyreg
import dataclasses
import io
import pathlib
import pickle

import pytest

import kvo
from conftest import EXAMPLE
from kvo import _kvo

PACKAGE = pathlib.Path(kvo.__file__).parent


def stub(name):
    return ast.parse((PACKAGE / name).read_text(encoding="utf-8"), filename=name)


def stub_names(body):
    """The names a stub's module or class body gives, by name: its node."""
    names = {}
    for node in body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            names[node.name] = node
        elif isinstance(node, ast.AnnAssign):
            names[node.target.id] = node
        elif isinstance(node, ast.Assign):
            for target in node.targets:
                names[target.id] = node
    return names


def public(names):
    return {name for name in names if not name.startswith("_") or name == "__version__"}


def split_arguments(text):
    """The arguments of a signature's text, split at the commas outside brackets."""
    arguments, depth, start = [], 0, 0
    for at, character in enumerate(text):
        depth += character in "[(" and 1 or character in "])" and -1 or 0
        if character == "," and depth == 0:
            arguments.append(text[start:at].strip())
            start = at + 1
    if text.strip():
        arguments.append(text[start:].strip())
    return arguments


def bound_parameters(function):
    """(name, has a default) of each argument of a bound function but self, from the signature
    that pybind11 writes at the head of its docstring: "codes(self: ..., network: ..., ...)"."""
    head = function.__doc__.splitlines()[0]
    inside = head[head.index("(") + 1:head.rindex(")")]
    parameters = [(argument.split(":")[0].strip(), " = " in argument)
                  for argument in split_arguments(inside)]
    return [parameter for parameter in parameters if parameter[0] != "self"]


def stub_parameters(function):
    arguments = function.args
    names = [argument.arg for argument in arguments.posonlyargs + arguments.args]
    defaults = [False] * (len(names) - len(arguments.defaults)) + [True] * len(arguments.defaults)
    return [(name, default) for name, default in zip(names, defaults) if name != "self"]


def is_property(function):
    return any(isinstance(decorator, ast.Name) and decorator.id == "property"
               for decorator in function.decorator_list)


def test_the_stubs_and_py_typed_lie_beside_the_package():
    assert sorted(path.name for path in PACKAGE.iterdir()
                  if path.suffix == ".pyi" or path.name == "py.typed") == [
        "_kvo.pyi", "header.pyi", "py.typed"]
    assert (PACKAGE / "py.typed").read_bytes() == b""


def test_the_extension_stub_names_what_the_extension_binds_and_nothing_else():
    names = stub_names(stub("_kvo.pyi").body)
    assert public(names) == public(dir(_kvo))
    for name in sorted(public(names)):
        node, bound = names[name], getattr(_kvo, name)
        if isinstance(node, ast.Assign):  # another name of a class: the same class
            assert bound is getattr(_kvo, node.value.id), name
        elif isinstance(node, ast.AnnAssign):
            # A plain type (int, str), or a generic one (dict[...]) by its outer name.
            annotation = node.annotation
            outer = annotation.value if isinstance(annotation, ast.Subscript) else annotation
            assert type(bound).__name__ == outer.id, name
        elif isinstance(node, ast.FunctionDef):
            assert stub_parameters(node) == bound_parameters(bound), name
        else:
            assert isinstance(bound, type), name


@pytest.mark.parametrize("name", ["Status", "ExportRefusal", "StationTable", "StoredHeader"])
def test_each_bound_class_has_in_its_stub_what_it_binds_and_nothing_else(name):
    bound = getattr(_kvo, name)
    members = stub_names(stub_names(stub("_kvo.pyi").body)[name].body)
    assert public(members) == public(vars(bound))
    for member, node in members.items():
        assert hasattr(bound, member), f"{name}.{member}"
        given = getattr(bound, member)
        if isinstance(node, ast.FunctionDef) and is_property(node):
            assert isinstance(vars(bound)[member], property), f"{name}.{member}"
        elif isinstance(node, ast.FunctionDef):
            assert stub_parameters(node) == bound_parameters(given), f"{name}.{member}"
        elif isinstance(node.annotation.slice, ast.Name):  # ClassVar[Status]: a member
            assert node.annotation.slice.id == name and isinstance(given, bound), member
        else:
            assert not callable(given) and not isinstance(given, property), member


def test_the_header_stub_lists_every_field_in_order_with_its_type():
    names = stub_names(stub("header.pyi").body)
    assert public(names) == public(vars(kvo.header)) - {"Optional", "dataclasses", "datetime"}
    header = names["Header"]
    assert [ast.unparse(decorator) for decorator in header.decorator_list] == [
        "dataclass(frozen=True)"]
    types = {"datetime": "datetime.datetime", "int": "int", "float": "float", "str": "str"}
    listed = [(node.target.id, ast.unparse(node.annotation)) for node in header.body]
    assert listed == [(field, f"Optional[{types[kind]}]" if optional else types[kind])
                      for field, kind, optional in _kvo.StoredHeader.field_list]
    assert [field for field, _ in listed] == [
        field.name for field in dataclasses.fields(kvo.Header)]


class PicklerOf100(pickle.Pickler):
    """Pickles an Event as kvo 1.0.0 did: the stored header's class by its name then,
    _kvo.EventHeader; the Event's slots header, data, truncated, _stored_header and
    _header_read; its Header without the field sps, which came later. The pickle of the example
    made so is, byte for byte, the one kvo 1.0.0 made of it."""

    def reducer_override(self, made):
        if made is _kvo.StoredHeader:
            return "EventHeader"
        if type(made) is kvo.Header:
            fields = {name: value for name, value in vars(made).items() if name != "sps"}
            return copyreg.__newobj__, (kvo.Header,), fields
        if type(made) is kvo.Event:
            slots = {"header": made.header, "data": made.data, "truncated": made.truncated,
                     "_stored_header": made._stored_header, "_header_read": made._header_read}
            return copyreg.__newobj__, (kvo.Event,), (None, slots)
        return NotImplemented


def pickled_by_100(event):
    file = io.BytesIO()
    PicklerOf100(file, protocol=4).dump(event)
    return file.getvalue()


def test_an_event_pickled_by_kvo_1_0_0_loads_whole():
    event = kvo.read(EXAMPLE)
    data = pickled_by_100(event)
    assert b"\x8c\x08kvo._kvo\x94\x8c\x0bEventHeader\x94" in data
    loaded = pickle.loads(data)
    assert loaded.header == event.header and loaded.header.sps == 100.0
    assert repr(loaded) == ("<kvo.Event version 3, 2004-09-28T10:21:30+00:00, 4000 of 4000 "
                            "samples>")
    written, expected = io.BytesIO(), io.BytesIO()
    loaded.write_sac(written)
    event.write_sac(expected)
    assert written.getvalue() == expected.getvalue()
    assert (loaded.data == event.data).all() and loaded.truncated is False

    # A header replaced before the pickle stays replaced, and the writers still refuse it.
    event.header = dataclasses.replace(event.header, comment="replaced")
    loaded = pickle.loads(pickled_by_100(event))
    assert loaded.header.comment == "replaced"
    with pytest.raises(ValueError, match="^Event.header has been replaced"):
        loaded.write_sac(io.BytesIO())
