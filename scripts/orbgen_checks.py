"""orbgen_checks: checks and resolves the read descriptions of the ORB generator (scripts/orbgen.py).

The resolver turns the type texts of fields, rows and parameters into types (handles, values,
enumerations, aliases, sequences) and refuses what a description may not say: an unknown type or
base, a row count that does not match, a duplicate row, one operation with two results, a
program class naming a test-only class. The service entries' checks are in
scripts/orbgen_services.py.
"""

import re

from orbgen_descriptions import (BUILTIN_VALUES, NAMED_KINDS, NUMERIC_KINDS, WIRE_KINDS, DescriptionError, Param,
                                 Type, tokens)
import orbgen_rows
import orbgen_services as services
import orbgen_writers as writers


class Resolver:
    def __init__(self, library):
        self.library = library
        self.named = {}
        self.classes = {c.name: c for c in library.classes}
        for name, _ in library.string_aliases:
            self.named[name] = Type("string", name)
        for name, header_reset in library.values.items():
            header, reset = header_reset
            self.named[name] = Type("value", name, header=header, reset=reset,
                                    standin=library.standins.get(name))
        for record in library.records:
            self.named[record.name] = Type("value", record.name)
        for c in library.classes:
            self.named[c.name] = Type("handle", c.name, cls=c)
        for name, target, where, _ in library.integer_aliases:
            base = self.parse(target, where, None)
            if base.kind not in ("int", "intalias") and base.cpp not in BUILTIN_VALUES:
                raise DescriptionError(where, f"integer alias {name} of a non-integer type {target}")
            self.named[name] = Type("int" if base.kind == "int" else "intalias", name)
        for c in library.classes:
            for name, kind, members, where in c.enums:
                self.named[f"{c.name}::{name}"] = Type("enum", f"{c.name}::{name}", cls=c)
            for name, target, where in c.aliases:
                base = self.parse(target, where, c)
                if base.kind not in ("int", "string", "intalias") and base.cpp not in BUILTIN_VALUES:
                    raise DescriptionError(where, f"alias {name} of {target}: only String, string aliases and integers")
                kind = base.kind if base.kind in ("int", "string") else "intalias"
                self.named[f"{c.name}::{name}"] = Type(kind, f"{c.name}::{name}")

    def lookup(self, name, cls):
        if cls is not None and f"{cls.name}::{name}" in self.named:
            return self.named[f"{cls.name}::{name}"]
        if name == "int":
            return Type("int", "int")
        if name == "String":
            return Type("string", "String")
        if name in BUILTIN_VALUES:
            return Type("value", name)
        return self.named.get(name)

    def parse(self, text, where, cls):
        """The type of a type text (no const, no reference)."""
        words = tokens(text)
        if words is None:
            raise DescriptionError(where, f'unknown type "{text}"')
        type_, rest = self.parse_tokens(words, where, cls, text)
        if rest:
            raise DescriptionError(where, f'unknown type "{text}"')
        return type_

    def parse_tokens(self, words, where, cls, text):
        if not words:
            raise DescriptionError(where, f'unknown type "{text}"')
        head = words[0]
        if head == "ORB_Sequence":
            if len(words) < 4 or words[1] != "<":
                raise DescriptionError(where, f'unknown type "{text}"')
            element, rest = self.parse_tokens(words[2:], where, cls, text)
            if not rest or rest[0] != ">":
                raise DescriptionError(where, f'unknown type "{text}"')
            if element.kind == "seq":
                raise DescriptionError(where, f'unknown type "{text}": a sequence of sequences')
            return Type("seq", f"ORB_Sequence<{element.cpp}>", element=element), rest[1:]
        if head == "unsigned" and len(words) > 1 and words[1] in ("int", "long", "short", "char"):
            return Type("value", f"unsigned {words[1]}"), words[2:]
        found = self.lookup(head, cls)
        if found is None:
            raise DescriptionError(where, f'unknown type "{head}"')
        return found, words[1:]

    def signature(self, row, cls):
        """Operation name and parameters of a row's signature."""
        where, text = row.where, row.signature
        m = re.fullmatch(r"\s*([A-Za-z_]\w*)\s*\((.*)\)\s*", text)
        if not m:
            raise DescriptionError(where, f'unparsable signature "{text}"')
        name, inner = m.group(1), m.group(2)
        params = []
        if inner.strip():
            for part in split_params(inner):
                words = tokens(part)
                if not words or any(w in ("(", ")", ",", "*") for w in words):
                    raise DescriptionError(where, f'unparsable signature "{text}"')
                const = words.count("const")
                refs = words.count("&")
                rest = [w for w in words if w not in ("const", "&")]
                if len(rest) < 2 or refs > 1 or not re.fullmatch(r"[A-Za-z_]\w*", rest[-1]) \
                        or const > 1 or words[-1] in ("&", "const"):
                    raise DescriptionError(where, f'unparsable signature "{text}"')
                type_ = self.parse(" ".join(rest[:-1]).replace(" < ", "<").replace(" >", ">"), where, cls)
                by_ref = refs == 1
                params.append(Param(rest[-1], type_, by_ref and const == 0, by_ref and const == 1, by_ref))
        names = [p.name for p in params]
        if len(set(names)) != len(names):
            raise DescriptionError(where, f'unparsable signature "{text}": two parameters of one name')
        return name, params


def split_params(inner):
    parts, depth, current = [], 0, ""
    for ch in inner:
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        if ch == "," and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += ch
    parts.append(current)
    return parts


def check(library):
    resolver = Resolver(library)
    for record in library.records:
        for f in record.fields:
            f.type = check_field_type(resolver, f, None)
    for c in library.classes:
        if not services.is_service(c):
            check_class(resolver, c)
    services.check_services(resolver, library)
    orbgen_rows.check(library)
    return resolver


def check_field_type(resolver, f, cls):
    if f.kind not in WIRE_KINDS:
        raise DescriptionError(f.where, f'unknown wire kind "{f.kind}"')
    type_ = resolver.parse(f.cpp, f.where, cls)
    if f.kind in NUMERIC_KINDS:
        ok = type_.kind in ("int", "enum", "intalias") or type_.cpp in BUILTIN_VALUES
    elif f.kind in NAMED_KINDS:
        ok = type_.cpp == NAMED_KINDS[f.kind]
    else:
        ok = type_.kind == {"string": "string", "ref": "handle", "seq": "seq", "value": "value"}[f.kind]
    if not ok:
        raise DescriptionError(f.where, f"wire kind {f.kind} does not carry {f.cpp}")
    return type_


def check_base(resolver, name, where):
    if name.endswith("_proxy"):
        return name
    if name not in resolver.classes:
        raise DescriptionError(where, f'unknown base "{name}"')
    return resolver.classes[name].proxy


def check_class(resolver, c):
    if not c.cast and not c.cast_implementation:
        raise DescriptionError(c.where, f'class {c.name} names no cast bases (say "cast ORB_proxy" at least)')
    if len(c.cast) > 4:
        raise DescriptionError(c.cast[4][1], "castTo merges at most 4 bases")
    c.cast_proxies = [check_base(resolver, name, where) for name, where in c.cast]
    c.pack_proxies = [(check_base(resolver, name, where), rule) for name, rule, where in c.pack]
    for f in c.fields:
        f.type = check_field_type(resolver, f, c)
    declared, where = c.rows_declared
    if declared != len(c.rows) + 1:
        raise DescriptionError(where, f"row count mismatch: rows {declared}, but the class has "
                                      f"{len(c.rows) + 1} rows with row 0")
    by_index, by_signature, by_operation = {}, {}, {}
    for row in c.rows:
        if row.index == 0:
            raise DescriptionError(row.where, 'row 0 is "_packObject()"')
        if row.index in by_index:
            raise DescriptionError(row.where, f"duplicate row index {row.index} (first on line {by_index[row.index].where[1]})")
        by_index[row.index] = row
        key = " ".join(row.signature.split())
        if key in by_signature:
            raise DescriptionError(row.where, f'duplicate signature "{row.signature}" (first on line {by_signature[key].where[1]})')
        by_signature[key] = row
        row.result = None if row.result_text == "void" else resolver.parse(row.result_text, row.where, c)
        row.operation, row.params = resolver.signature(row, c)
        # Overloads of one name may have their own results (C++ tells them by their
        # parameters); one name with one parameter list has one result.
        result_key = row.result.cpp if row.result else "void"
        overload = (row.operation, tuple((p.type.cpp, p.output) for p in row.params))
        first = by_operation.get(overload)
        if first is not None and first[0] != result_key:
            raise DescriptionError(row.where, f'operation {row.operation} has result {result_key} here '
                                              f'and {first[0]} on line {first[1]}')
        by_operation.setdefault(overload, (result_key, row.where[1]))
    c.rows.sort(key=lambda r: r.index)
    if not c.tests:
        check_program_class(resolver, c)


def check_program_class(resolver, c):
    """A class of the program cannot build on a class of the test part."""
    named = [(name, where) for name, where in c.cast] + [(name, where) for name, _, where in c.pack]
    named += [(h.name, f.where) for f in c.fields for h in writers.handle_types(f.type)]
    named += [(h.name, row.where) for row in c.rows
              for t in [row.result] + [p.type for p in row.params] for h in writers.handle_types(t)]
    for name, where in named:
        other = resolver.classes.get(name)
        if other is not None and other.tests:
            raise DescriptionError(where, f"class {c.name} of the program names {name}, a class of the test build only")

