#!/usr/bin/env python3
"""orbgen: writes the generated ORB code of one library from its class descriptions.

The build runs it (cmake/Stratmig.cmake, stratmig_generate) on the description files of one
library and it writes into the build tree only; nothing it writes is committed or edited by
hand. For every class it writes the handle header, the class file (descriptor, method table,
handle instance, factory, castTo, packObject, dispatch functions, exit routine) and, for a
marshalled class, the marshaller header; for the library a types header, the registration
functions and a dump of the method tables.

Usage:
    orbgen.py --library NAME --output DIR [--list | --check] [--import LIBRARY=FILE]...
              DESCRIPTION...

  --list   prints the files it would write, one per line as "program PATH" (built into the
           library), "tests PATH" (built into the library's test part) or "header PATH".
  --check  reads and checks the descriptions, writes nothing.
  --import a description file of another library: its classes and types may be named here
           (their headers are included as "LIBRARY/..."), its code is not written.
  --implementations
           also writes, per class, the implementation interface X_operations, a placeholder
           X_proxy for a class without "header" and a test implementation ("testimpl PATH",
           built into the library's test-implementation part); see orbgen_repository.py.

A refused description prints "FILE:LINE: error: TEXT" on standard error and ends with status 1.

DESCRIPTION SYNTAX

A description file holds entries. An entry starts on a line that is not indented; the indented
lines after it are its items. "#" starts a comment (outside quotes); blank lines are ignored.
Words are separated by blanks; a word with blanks is quoted with double quotes.

Global types (one or more "types" entries, anywhere in the library's files):

    types
      string  PhaseType FileType          string aliases: String values, ORB_StringValuedArg
      integer ActionMap unsigned int      an integer alias; its values travel through
                                          ORB_ValuedArg of the alias (an alias of int is int)
      integer implemId_t unsigned long header=orb/ClassRegistry.h
                                          an alias declared in that header (not written
                                          here); the type names its wire form
      value   Location base/Location.h reset="."
                                          a value type with its header and, optionally, the
                                          C++ expression a result or output is reset to
                                          (default: the type's default value)
      standin Access tests/x/Access.h enum reset=0
                                          a value type that another subsystem will supply and
                                          whose stand-in header lives in the test tree, with
                                          the form the program's interfaces forward-declare
                                          (struct NAME; or enum NAME : int;). The test build
                                          uses it like a value type; in the program a row that
                                          names it keeps its index and signature but has no
                                          dispatch function until the type exists (then the
                                          entry becomes a value)

A record (a value type whose struct and stream operators are generated):

    record RowMark
      field int    int    column          wire kind, C++ type, member name, in wire order
      field string String label

A class:

    class Diamond
      orbclass   Diamond                  the ORB class name: the descriptor's name and key,
                                          the class of new identifiers and the head of the
                                          class's image record (default: the handle's name)
      proxy      Diamond_proxy            the implementation class (default: NAME_proxy)
      stem       ddiamond                 file stem of the class file (default: "d" + name in
                                          lower case)
      vstem      vdiamond                 file stem of the marshaller header (default: "v" +
                                          the class file's stem without its "d")
      header     tests/generated/pilot/PilotProxies.h
                                          the implementation header (include path)
      kind       concrete                 concrete (default): the factory makes a proxy with
                                          NAME_proxy(OBID const &); abstract: it makes nothing;
                                          partial: the implementation class is not complete
                                          yet, so the program's factory makes nothing and the
                                          test implementation's makes a proxy as for concrete
      state      1                        factory state: the factory stores this state word
                                          in the new proxy (default: the constructor's)
      rows       9                        method-table rows, row 0 included
      marshalled                          the class has ORB_<NAME>ValuedArg and
                                          ORB_<NAME>ValuedSeqArg
      tests                               built into the test part only
      cast       Left Right               castTo asks these bases in this order (at most 4);
                                          or "implementation" (the implementation class
                                          writes castTo itself)
      pack       Right:always Left:once   packObject packs these bases in this order; "once"
                                          packs a shared (virtual) base part once per image,
                                          "always" packs it unconditionally; or
                                          "implementation"
      getters    forward                  how the image fields are read: forward (each getter
                                          in field order, its value written at once), reverse
                                          (every getter first, the last field's first, then the
                                          values in field order), ahead (every getter first,
                                          in field order, then the values: no value is written
                                          before the last getter has answered) or prefetch
                                          (the object is fetched when its state word is 1,
                                          then forward)
      enum       Color RED=0 GREEN=1      a nested enumeration (Diamond::Color), int-based
      flags      Mode FAST=0x1 SAFE=0x2   a nested flag set (an enumeration of bits)
      alias      Label String             a nested alias (Diamond::Label) of String, a string
                                          alias, int or an integer type
      field      int      int      serial()          an image field: wire kind, C++ type,
      field      location Location = "."             and a getter, or "=" and a constant
                                                      expression written without any call
      row 1 int "serial()"                a method-table row: index, result type or void, the
      row 2 void "clear()" nonvirtual     signature text as the table carries it, options
      row 3 Leaf "swap(Leaf const & other)" objarg export=swapLeaves reset=Leaf()

    Bases in cast and pack are described class names, or C++ class names ending in "_proxy"
    (ORB_proxy, hand-written stubs such as RemoteFile_proxy), taken as they are.

    Wire kinds of fields and record members: int, long, uint, short, char, float, double
    (the value converted to that XDR type), string (a String or string alias), date (Date),
    location (Location), path (PathName), version (VersionNumber), obid (OBID), ref (a
    handle, as an object reference), seq (an ORB_Sequence) and value (a value type or
    record with its own stream operators).

    Row options: objarg (every single handle of the row, result and inputs alike, travels
    through ORB_ValuedObjArg<T>), nonvirtual (the dispatch calls the implementation class's
    own member, not an override), export=NAME (the C++ name of the operation when it differs
    from the signature's), reset=EXPR (the value the result is reset to before each call).

Marshallers of a row follow from the signature's types: a parameter "T &" is an output
(mode 2, reset like the result), any other an input (mode 1). A handle of a marshalled class
C: ORB_<C>ValuedArg; ORB_Sequence<C>: ORB_<C>ValuedSeqArg; another handle class T:
ORB_ValuedObjArg<T>, ORB_Sequence<T>: ORB_ValuedArg<ORB_Sequence<T>>; ORB_Sequence<String>:
ORB_StringValuedSeqArg; int, enumeration and flag parameters: ORB_IntValuedArg (an
enumeration declared "const &" reaches the operation through a temporary); String and string
aliases: ORB_StringValuedArg; other values V: ORB_ValuedArg<V>, ORB_Sequence<V>:
ORB_ValuedArg<ORB_Sequence<V>>; an enumeration result: ORB_ValuedArg<E>.

Start-up steps of the program (one or more "startup" entries):

    startup PIPropInfo::installPropertySets repository/fileinfo/PIPropInfo.h
                                          a function of a hand-written part of the library,
                                          with the header that declares it; the program's
                                          registration function calls each one, in
                                          description order, before it pushes the classes
                                          (the test part's registration calls none)

Services (an ORB object this program calls, and may serve: descriptor, handle, stub,
interface and served table) are "service" entries, described in scripts/orbgen_services.py.

Refused, with the file and line: a row count that does not match the rows, a duplicate row
index or signature, an unknown type or base, an unparsable signature, one operation with two
result types for one parameter list within one class (overloads may differ), an unknown item or option, a class of the program that names
a class of the test build only, a class without cast bases. The checks are per class: two classes may each have an
operation of one name with different results.
"""

import argparse
import os
import re
import shlex
import sys

import orbgen_repository


class DescriptionError(Exception):
    def __init__(self, where, text):
        super().__init__(f"{where[0]}:{where[1]}: error: {text}")


# ---------------------------------------------------------------------------------------------
# Reading

class Line:
    def __init__(self, path, number, indented, raw):
        self.where = (path, number)
        self.indented = indented
        # raw keeps the quotes (C++ expressions); words drop them.
        self.raw = raw
        self.words = [unquote(w) for w in raw]


def unquote(word):
    if len(word) >= 2 and word[0] == '"' and word[-1] == '"':
        return word[1:-1]
    return word


def read_lines(path):
    """The non-blank lines of a file, split into words, comments removed."""
    lines = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            text = raw.rstrip("\n")
            if not text.strip():
                continue
            lexer = shlex.shlex(text, posix=False)
            lexer.whitespace_split = True
            lexer.commenters = "#"
            try:
                words = list(lexer)
            except ValueError as e:
                raise DescriptionError((path, number), f"cannot read the line: {e}")
            if words:
                lines.append(Line(path, number, text[0] in " \t", words))
    return lines


def entries(path):
    """(head line, item lines) per entry of a file."""
    found = []
    for line in read_lines(path):
        if not line.indented:
            found.append((line, []))
        elif not found:
            raise DescriptionError(line.where, "an indented item outside an entry")
        else:
            found[-1][1].append(line)
    return found


# ---------------------------------------------------------------------------------------------
# Types

BUILTIN_VALUES = {"char", "short", "long", "float", "double", "unsigned int", "unsigned long",
                  "unsigned short", "unsigned char", "bool"}
NUMERIC_KINDS = {"int": "int", "long": "long", "uint": "unsigned int", "short": "short",
                 "char": "char", "float": "float", "double": "double"}
NAMED_KINDS = {"date": "Date", "location": "Location", "path": "PathName",
               "version": "VersionNumber", "obid": "OBID"}
WIRE_KINDS = set(NUMERIC_KINDS) | set(NAMED_KINDS) | {"string", "ref", "seq", "value"}


class Type:
    """A resolved C++ type. kind: int, enum, string, intalias, value, handle, seq. A stand-in
    value type has its forward form in standin ("struct" or "enum")."""

    def __init__(self, kind, cpp, element=None, cls=None, header=None, reset=None, standin=None):
        self.kind = kind
        self.cpp = cpp
        self.element = element
        self.cls = cls
        self.header = header
        self.reset = reset
        self.standin = standin


# The forward declarations of stand-in types in the program's headers.
STANDIN_FORMS = {"struct": "struct {name};", "enum": "enum {name} : int;"}


TOKEN = re.compile(r"\s*([A-Za-z_][A-Za-z0-9_]*(?:::[A-Za-z_][A-Za-z0-9_]*)*|<|>|&|\*|,|\(|\))")


def tokens(text):
    found, at = [], 0
    text = text.rstrip()
    while at < len(text):
        m = TOKEN.match(text, at)
        if not m:
            return None
        found.append(m.group(1))
        at = m.end()
    return found


# ---------------------------------------------------------------------------------------------
# The model

class Field:
    def __init__(self, where, kind, cpp, getter, constant, type_):
        self.where = where
        self.kind = kind
        self.cpp = cpp
        self.getter = getter
        self.constant = constant
        self.type = type_


class Param:
    def __init__(self, name, type_, output, const_ref, by_ref):
        self.name = name
        self.type = type_
        self.output = output
        self.const_ref = const_ref
        self.by_ref = by_ref


class Row:
    def __init__(self, where, index, result_text, signature, options):
        self.where = where
        self.index = index
        self.result_text = result_text
        self.signature = signature
        self.options = options
        self.result = None
        self.operation = None
        self.params = []


class ClassEntry:
    def __init__(self, name, where):
        self.name = name
        self.where = where
        self.proxy = name + "_proxy"
        self.orb_name = name
        self.stem = "d" + name.lower()
        self.vstem = None
        self.header = None
        self.kind = "concrete"
        self.state = None
        self.rows_declared = None
        self.marshalled = False
        self.tests = False
        self.cast = []
        self.cast_implementation = False
        self.pack = []
        self.pack_implementation = False
        self.getters = "forward"
        self.enums = []      # (name, kind, [(member, value)])
        self.aliases = []    # (name, target words)
        self.fields = []
        self.rows = []
        # No implementation header: the generator writes an abstract X_proxy (orbgen_repository).
        self.placeholder = False
        # The class file of the test build, where the stand-in types exist.
        self.standins_available = False

    @property
    def marshaller_stem(self):
        if self.vstem is not None:
            return self.vstem
        return "v" + (self.stem[1:] if self.stem.startswith("d") else self.stem)


class Record:
    def __init__(self, name, where):
        self.name = name
        self.where = where
        self.fields = []


class Library:
    def __init__(self, name):
        self.name = name
        # The library whose descriptions are being read (another one's for an import).
        self.origin = name
        self.classes = []
        self.records = []
        self.string_aliases = []
        self.integer_aliases = []  # (name, target)
        self.values = {}           # name -> (header, reset)
        self.standins = {}         # value types of the test build only -> forward form
        self.startups = []         # (function, header) the program's registration calls
        self.alias_headers = {}    # integer alias declared in a header of its own -> header
        self.types = {}
        # --implementations: interfaces, placeholders and test implementations (orbgen_repository).
        self.implementations = False

    def own_classes(self):
        """The classes whose code this library writes, in description order."""
        return [c for c in self.classes if c.origin == self.name]

    def origins(self):
        """This library's name, then the names of the libraries it imports."""
        found = [self.name]
        for c in self.classes:
            if c.origin not in found:
                found.append(c.origin)
        return found

    # -- reading entries

    def read(self, path, origin=None):
        """Reads a description file of this library, or of the library `origin`, whose types
        this one uses and whose code it does not write."""
        self.origin = origin or self.name
        for head, items in entries(path):
            keyword = head.words[0]
            if keyword == "types":
                self.read_types(head, items)
            elif keyword == "record":
                self.read_record(head, items)
            elif keyword == "class":
                self.read_class(head, items)
            elif keyword == "service":
                services.read_service(self, head, items)
            elif keyword == "startup":
                self.read_startup(head, items)
            else:
                raise DescriptionError(head.where, f'unknown entry "{keyword}"')

    def read_startup(self, head, items):
        if len(head.words) != 3 or items:
            raise DescriptionError(head.where, "a startup entry is: startup FUNCTION HEADER")
        if self.origin == self.name:
            self.startups.append((head.words[1], head.words[2]))

    def read_types(self, head, items):
        for item in items:
            keyword, rest = item.words[0], item.words[1:]
            if keyword == "string" and rest:
                for name in rest:
                    self.declare(name, item.where)
                    self.string_aliases.append((name, self.origin))
            elif keyword == "integer" and len(rest) >= 2:
                self.declare(rest[0], item.where)
                target = [w for w in rest[1:] if not w.startswith("header=")]
                for word in rest[1:]:
                    if word.startswith("header="):
                        self.alias_headers[rest[0]] = word[len("header="):]
                self.integer_aliases.append((rest[0], " ".join(target), item.where, self.origin))
            elif keyword == "value" and len(rest) >= 2:
                self.declare(rest[0], item.where)
                self.values[rest[0]] = (rest[1], self.reset_option(item, item.raw[3:]))
            elif keyword == "standin" and len(rest) >= 3 and rest[2] in STANDIN_FORMS:
                self.declare(rest[0], item.where)
                self.values[rest[0]] = (rest[1], self.reset_option(item, item.raw[4:]))
                self.standins[rest[0]] = rest[2]
            else:
                raise DescriptionError(item.where, f'cannot read the types item "{" ".join(item.words)}"')

    @staticmethod
    def reset_option(item, options):
        reset = None
        for option in options:
            if not option.startswith("reset="):
                raise DescriptionError(item.where, f'unknown value option "{option}"')
            reset = option[len("reset="):]
        return reset

    def declare(self, name, where):
        if name in self.types:
            raise DescriptionError(where, f'type {name} declared twice')
        self.types[name] = where

    def read_record(self, head, items):
        if len(head.words) != 2:
            raise DescriptionError(head.where, "a record entry is: record NAME")
        record = Record(head.words[1], head.where)
        record.origin = self.origin
        self.declare(record.name, head.where)
        for item in items:
            if item.words[0] != "field" or len(item.words) != 4:
                raise DescriptionError(item.where, "a record item is: field KIND TYPE MEMBER")
            record.fields.append(Field(item.where, item.words[1], item.words[2], item.words[3], None, None))
        self.records.append(record)

    def read_class(self, head, items):
        if len(head.words) != 2:
            raise DescriptionError(head.where, "a class entry is: class NAME")
        c = ClassEntry(head.words[1], head.where)
        c.origin = self.origin
        self.declare(c.name, head.where)
        for item in items:
            read_class_item(c, item)
        if c.header is None and self.implementations:
            orbgen_repository.make_placeholder(c)
        elif c.header is None:
            raise DescriptionError(head.where, f"class {c.name} names no implementation header")
        if c.rows_declared is None:
            raise DescriptionError(head.where, f"class {c.name} gives no row count")
        self.classes.append(c)


def read_class_item(c, item):
    keyword, rest = item.words[0], item.words[1:]
    one = len(rest) == 1
    if keyword == "proxy" and one:
        c.proxy = rest[0]
    elif keyword == "orbclass" and one:
        c.orb_name = rest[0]
    elif keyword == "stem" and one:
        c.stem = rest[0]
    elif keyword == "vstem" and one:
        c.vstem = rest[0]
    elif keyword == "header" and one:
        c.header = rest[0]
    elif keyword == "kind" and one and rest[0] in ("concrete", "abstract", "partial"):
        c.kind = rest[0]
    elif keyword == "state" and one and rest[0].isdigit():
        c.state = int(rest[0])
    elif keyword == "rows" and one and rest[0].isdigit():
        c.rows_declared = (int(rest[0]), item.where)
    elif keyword == "marshalled" and not rest:
        c.marshalled = True
    elif keyword == "tests" and not rest:
        c.tests = True
    elif keyword == "cast" and rest:
        if rest == ["implementation"]:
            c.cast_implementation = True
        else:
            c.cast = [(base, item.where) for base in rest]
    elif keyword == "pack" and rest:
        if rest == ["implementation"]:
            c.pack_implementation = True
        else:
            for word in rest:
                base, _, rule = word.partition(":")
                if rule not in ("once", "always"):
                    raise DescriptionError(item.where, f'pack base {word}: say BASE:once or BASE:always')
                c.pack.append((base, rule, item.where))
    elif keyword == "getters" and one and rest[0] in ("forward", "reverse", "prefetch", "ahead"):
        c.getters = rest[0]
    elif keyword in ("enum", "flags") and rest:
        members = []
        for word in rest[1:]:
            member, eq, value = word.partition("=")
            if not eq or not re.fullmatch(r"[A-Za-z_]\w*", member) or not re.fullmatch(r"-?(0x[0-9A-Fa-f]+|\d+)", value):
                raise DescriptionError(item.where, f'enumeration member "{word}": say NAME=VALUE')
            members.append((member, value))
        c.enums.append((rest[0], keyword, members, item.where))
    elif keyword == "alias" and len(rest) >= 2:
        c.aliases.append((rest[0], " ".join(rest[1:]), item.where))
    elif keyword == "field" and len(rest) >= 3:
        kind, cpp = rest[0], rest[1]
        if rest[2] == "=" and len(rest) == 4:
            c.fields.append(Field(item.where, kind, cpp, None, item.raw[4], None))
        elif len(rest) == 3 and re.fullmatch(r"[A-Za-z_]\w*\(\)", rest[2]):
            c.fields.append(Field(item.where, kind, cpp, rest[2][:-2], None, None))
        else:
            raise DescriptionError(item.where, "a field is: field KIND TYPE GETTER() or field KIND TYPE = CONSTANT")
    elif keyword == "row" and len(rest) >= 3:
        c.rows.append(read_row(item, CLASS_ROW_FLAGS, CLASS_ROW_VALUES))
    else:
        raise DescriptionError(item.where, f'cannot read the class item "{" ".join(item.words)}"')


# Row options of a class: flags, and options with a value (NAME=VALUE).
CLASS_ROW_FLAGS = ("objarg", "nonvirtual")
CLASS_ROW_VALUES = ("export", "reset")


def read_row(item, flags, valued):
    """A row item: row INDEX RESULT SIGNATURE OPTION..., with the options an entry allows."""
    index = item.words[1]
    if not index.isdigit():
        raise DescriptionError(item.where, f'row index "{index}" is not a number')
    options = {}
    for word in item.raw[4:]:
        key, eq, value = word.partition("=")
        if key in flags and not eq:
            options[key] = True
        elif key in valued and eq and value:
            options[key] = value
        else:
            raise DescriptionError(item.where, f'unknown row option "{word}"')
    return Row(item.where, int(index), item.words[2], item.words[3], options)


# ---------------------------------------------------------------------------------------------
# Checking and resolving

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
    named += [(h.name, f.where) for f in c.fields for h in handle_types(f.type)]
    named += [(h.name, row.where) for row in c.rows
              for t in [row.result] + [p.type for p in row.params] for h in handle_types(t)]
    for name, where in named:
        other = resolver.classes.get(name)
        if other is not None and other.tests:
            raise DescriptionError(where, f"class {c.name} of the program names {name}, a class of the test build only")


# ---------------------------------------------------------------------------------------------
# Marshallers

def marshaller(type_, row, result):
    """The class marshaller of a result or parameter type."""
    objarg = "objarg" in row.options
    if type_.kind == "handle":
        if type_.cls.marshalled and not objarg:
            return f"ORB_{type_.cpp}ValuedArg"
        return f"ORB_ValuedObjArg<{type_.cpp}>"
    if type_.kind == "seq":
        element = type_.element
        if element.kind == "handle" and element.cls.marshalled:
            return f"ORB_{element.cpp}ValuedSeqArg"
        if element.kind == "string":
            return "ORB_StringValuedSeqArg"
        return f"ORB_ValuedArg<{type_.cpp}>"
    if type_.kind == "int":
        return "ORB_IntValuedArg"
    if type_.kind == "enum":
        return f"ORB_ValuedArg<{type_.cpp}>" if result else "ORB_IntValuedArg"
    if type_.kind == "string":
        return "ORB_StringValuedArg"
    return f"ORB_ValuedArg<{type_.cpp}>"


def reset_value(type_):
    if type_.kind in ("int", "intalias"):
        return "0"
    if type_.kind == "enum":
        return f"static_cast<{type_.cpp}>(0)"
    if type_.kind == "string":
        return "String()"
    if type_.kind == "value" and type_.reset is not None:
        return f"{type_.cpp}({type_.reset})"
    if type_.kind == "value" and type_.cpp in BUILTIN_VALUES:
        return f"static_cast<{type_.cpp}>(0)"
    return f"{type_.cpp}()"


# ---------------------------------------------------------------------------------------------
# Writing

BANNER = "// Generated by scripts/orbgen.py from {source}: do not edit.\n"


def source_name(path):
    return os.path.basename(path)


class Output:
    def __init__(self, root, library):
        self.root = root
        self.library = library
        self.files = {}   # relative path -> (part, text)

    def add(self, part, relative, text):
        self.files[os.path.join(self.library.name, relative)] = (part, text)

    def stamp(self):
        return os.path.join(self.root, self.library.name, "stamp")

    def write(self):
        """Writes the files whose text changed (so that unchanged headers compile nothing),
        then the stamp, always."""
        for relative, (part, text) in self.files.items():
            path = os.path.join(self.root, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if os.path.exists(path):
                with open(path, encoding="utf-8") as f:
                    if f.read() == text:
                        continue
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        os.makedirs(os.path.dirname(self.stamp()), exist_ok=True)
        with open(self.stamp(), "w", encoding="utf-8") as f:
            f.write("generated\n")


def include_of(owner, name):
    """The include line of a generated header of the library named owner."""
    return f'#include "{owner}/{name}"'


def handle_types(type_):
    if type_ is None:
        return []
    if type_.kind == "handle":
        return [type_.cls]
    if type_.kind == "seq":
        return handle_types(type_.element)
    return []


def enum_owners(type_):
    """The classes whose nested enumerations a type names."""
    if type_ is None:
        return []
    if type_.kind == "seq":
        return enum_owners(type_.element)
    if type_.kind == "enum" and type_.cls is not None:
        return [type_.cls]
    return []


def value_headers(type_, standins=True):
    """The headers of the value types in a type; stand-in headers only when asked for."""
    if type_ is None:
        return []
    if type_.kind == "seq":
        return value_headers(type_.element, standins)
    if type_.kind == "value" and type_.header and (standins or type_.standin is None):
        return [type_.header]
    return []


def standin_types(type_):
    """The stand-in value types in a type."""
    if type_ is None:
        return []
    if type_.kind == "seq":
        return standin_types(type_.element)
    return [type_] if type_.kind == "value" and type_.standin is not None else []


def row_types(row):
    return [row.result] + [p.type for p in row.params]


def pending(c, row):
    """A row of the program that names a stand-in type: it has no dispatch function until the
    type exists. The class file of the test build (standins_available) dispatches it."""
    if c.standins_available:
        return False
    return any(standin_types(t) for t in row_types(row))


def write_types(out, library):
    lines = [BANNER.format(source="the library's descriptions"),
             f"// The global types of the ORB classes of the {library.name} library: string and integer",
             "// aliases and the generated records with their stream operators.",
             "#pragma once", "", '#include "base/String.h"']
    records = [r for r in library.records if r.origin == library.name]
    headers = sorted({h for r in records for f in r.fields for h in value_headers(f.type)})
    handles = sorted({(c.origin, c.name) for r in records for f in r.fields for c in handle_types(f.type)})
    lines += [f'#include "{h}"' for h in headers]
    lines += [f'#include "{h}"' for n, h in sorted(library.alias_headers.items())
              if any(name == n and origin == library.name for name, _, _, origin in library.integer_aliases)]
    lines += [include_of(origin, f"{h}.h") for origin, h in handles]
    if any(f.type.kind == "seq" for r in records for f in r.fields):
        lines.append('#include "templates/ORB_Sequence.h"')
    lines += ["", "class ORB_istream;", "class ORB_ostream;", ""]
    for name, origin in library.string_aliases:
        if origin == library.name:
            lines.append(f"using {name} = String;")
    for name, target, _, origin in library.integer_aliases:
        if origin == library.name and name not in library.alias_headers:
            lines.append(f"using {name} = {target};")
    for record in records:
        lines += ["", f"struct {record.name} {{"]
        for f in record.fields:
            init = " = 0" if f.type.kind in ("int", "intalias") or f.type.cpp in BUILTIN_VALUES else ""
            init = f" = {reset_value(f.type)}" if f.type.kind == "enum" else init
            lines.append(f"    {f.type.cpp} {f.getter}{init};")
        lines += ["};",
                  f"// The members in order; reading stops at the first failure of the stream.",
                  f"ORB_ostream& operator<<(ORB_ostream& s, const {record.name}& record);",
                  f"ORB_istream& operator>>(ORB_istream& s, {record.name}& record);"]
    out.add("header", "Types.h", "\n".join(lines) + "\n")

    body = [BANNER.format(source="the library's descriptions"),
            f"// The stream operators of the records of the {library.name} library.",
            include_of(library.name, "Types.h"), "", '#include "orb/BaseTypeStreams.h"',
            '#include "orb/ORB_SequenceStream.h"', '#include "orb/ORB_stream.h"', ""]
    for record in records:
        body.append(f"ORB_ostream& operator<<(ORB_ostream& s, const {record.name}& record) {{")
        for f in record.fields:
            body.append(f"    {field_write('s', f, 'record.' + f.getter)}")
        body += ["    return s;", "}", ""]
        body.append(f"ORB_istream& operator>>(ORB_istream& s, {record.name}& record) {{")
        for f in record.fields:
            body.append(f"    {field_read('s', f, 'record.' + f.getter)}")
        body += ["    return s;", "}", ""]
    out.add("program", "Types.cpp", "\n".join(body))


def field_write(stream, f, expression):
    if f.kind in NUMERIC_KINDS:
        return f"{stream} << static_cast<{NUMERIC_KINDS[f.kind]}>({expression});"
    return f"{stream} << {expression};"


def field_read(stream, f, target):
    if f.kind in NUMERIC_KINDS:
        wire = NUMERIC_KINDS[f.kind]
        return (f"{{ {wire} arrived = 0; {stream} >> arrived; "
                f"if ({stream}.good()) {target} = static_cast<{f.type.cpp}>(arrived); }}")
    return f"{stream} >> {target};"


def write_handle(out, library, c):
    uses_string = "string" in c.alias_kinds
    lines = [BANNER.format(source=source_name(c.where[0])),
             f'// The handle of the ORB class "{c.name}": one counted pointer to its {c.proxy}.',
             "#pragma once", "", '#include "orb/ORB_Handle.h"']
    lines += [include_of(origin, "Types.h") for origin in c.global_type_origins]
    lines += ["", f"class {c.proxy};", "class ORB_istream;", "class ORB_ostream;"]
    if uses_string and not c.global_type_origins:
        lines.append("class String;")
    lines += ["", f"extern const ORB_ClassInfo {c.name}_classInfo;", "",
              f"class {c.name} : public ORB_Handle<{c.name}, {c.proxy}, {c.name}_classInfo> {{",
              "public:", "    using ORB_Handle::ORB_Handle;", "    using ORB_Handle::operator=;"]
    for name, kind, members, _ in c.enums:
        body = ", ".join(f"{m} = {v}" for m, v in members)
        # A fixed underlying type: any int off the wire is a valid value of it.
        lines.append(f"    enum {name} : int {{ {body} }};")
    for name, target, _ in c.aliases:
        lines.append(f"    using {name} = {target};")
    # A service's hand-written handle members (their bodies are written by hand).
    for text in getattr(c, "handle_members", []):
        lines.append(f"    {text};")
    lines += ["};", "",
              "// Its members are instantiated once, in the class file.",
              f"extern template class ORB_Handle<{c.name}, {c.proxy}, {c.name}_classInfo>;", "",
              "// The nil identifier for a null handle, else the object reference (with its image on a",
              "// stream that packs, at the object's first occurrence, when it is served here).",
              f"ORB_ostream& operator<<(ORB_ostream& s, const {c.name}& handle);",
              "// Reads an object reference; the handle changes only when the identifier was read.",
              f"ORB_istream& operator>>(ORB_istream& s, {c.name}& handle);", ""]
    out.add("header", f"{c.name}.h", "\n".join(lines))


def write_marshallers(out, library, c):
    lines = [BANNER.format(source=source_name(c.where[0])),
             f"// The marshaller pair of {c.name}: one handle (release: null) and one sequence of",
             "// handles (release: empty).",
             "#pragma once", "", include_of(library.name, f"{c.name}.h"), "",
             '#include "orb/HandleArgs.h"', '#include "orb/ORB_HandleSequence.h"',
             '#include "orb/ValueArgs.h"', "",
             f"using ORB_{c.name}ValuedArg = ORB_HandleValuedArg<{c.name}>;",
             f"using ORB_{c.name}ValuedSeqArg = ORB_ValuedSeqArg<{c.name}>;", "",
             "// The sequence form, instantiated in the class file.",
             f"extern template ORB_ostream& operator<< <{c.name}>(ORB_ostream&, const ORB_Sequence<{c.name}>&);",
             f"extern template ORB_istream& operator>> <{c.name}>(ORB_istream&, ORB_Sequence<{c.name}>&);", ""]
    out.add("header", f"{c.marshaller_stem}.h", "\n".join(lines))


def frame_member(p):
    return f"arg_{p.name}"


def write_class(out, library, c):
    handles = {c}
    headers = set()
    marshalled = set()
    for row in c.rows:
        if pending(c, row):
            continue
        for t in row_types(row):
            for h in handle_types(t):
                handles.add(h)
                if h.marshalled:
                    marshalled.add(h)
            headers.update(value_headers(t))
    for f in c.fields:
        for h in handle_types(f.type):
            handles.add(h)
        headers.update(value_headers(f.type))
    if c.marshalled:
        marshalled.add(c)
    lines = [BANNER.format(source=source_name(c.where[0])),
             f'// The class file of the ORB class "{c.name}": its descriptor and method table, the',
             f"// handle instance, the factory, the castTo and packObject slots of {c.proxy}, one",
             "// dispatch function per row and the exit routine of their statics.",
             include_of(library.name, f"{c.name}.h"), ""]
    lines += [f'#include "{c.header}"']
    lines += [include_of(h.origin, f"{h.name}.h") for h in sorted(handles - {c}, key=lambda h: h.name)]
    lines += [include_of(m.origin, f"{m.marshaller_stem}.h") for m in sorted(marshalled, key=lambda m: m.name)]
    lines += [include_of(origin, "Types.h") for origin in library.origins()]
    lines += [f'#include "{h}"' for h in sorted(headers)]
    lines += ['#include "base/RTTI.h"', '#include "base/String.h"', '#include "orb/BaseTypeStreams.h"',
              '#include "orb/ClassRegistry.h"', '#include "orb/ClassSlots.h"', '#include "orb/HandleArgs.h"',
              '#include "orb/ORB_Args.h"', '#include "orb/ORB_HandleMembers.h"',
              '#include "orb/ORB_HandleSequence.h"', '#include "orb/PackedObject.h"',
              '#include "orb/ValueArgs.h"', "", "#include <typeinfo>", ""]
    lines.append("namespace {")
    lines.append("")
    for row in c.rows:
        lines += dispatch_lines(c, row)
    lines.append(f"const ORB_MethodEntry kMethods[] = {{")
    lines.append('    {"_packObject()", 0, &ORB_dispatchPackObject},')
    for row in c.rows:
        function = "nullptr" if pending(c, row) else f"&dispatch{row.index}"
        lines.append(f"    {{{cpp_string(row.signature)}, {row.index}, {function}}},")
    lines += ["};", ""]
    if c.kind in ("abstract", "partial") or c.placeholder:
        lines += ["// An abstract class, a partial one or a placeholder: its factory makes nothing.", "ORB_proxy* factory(const OBID&) {",
                  "    return nullptr;", "}"]
    else:
        lines += ["ORB_proxy* factory(const OBID& id) {", f"    {c.proxy}* proxy = new {c.proxy}(id);"]
        if c.state is not None:
            lines.append(f"    proxy->setStateWord({c.state});")
        lines += ["    return proxy;", "}"]
    lines += ["", "}  // namespace", "",
              f"const ORB_ClassInfo {c.name}_classInfo = {{{cpp_string(c.orb_name)}, {cpp_string(c.orb_name)}, "
              f"{len(c.rows) + 1}, kMethods, {{0, 0, 0}}}};", "",
              f"template class ORB_Handle<{c.name}, {c.proxy}, {c.name}_classInfo>;", ""]
    if c.marshalled:
        lines += [f"template ORB_ostream& operator<< <{c.name}>(ORB_ostream&, const ORB_Sequence<{c.name}>&);",
                  f"template ORB_istream& operator>> <{c.name}>(ORB_istream&, ORB_Sequence<{c.name}>&);", ""]
    lines += [f"ORB_ostream& operator<<(ORB_ostream& s, const {c.name}& handle) {{",
              "    return ORB_writeHandle(s, handle);", "}", "",
              f"ORB_istream& operator>>(ORB_istream& s, {c.name}& handle) {{",
              f"    return ORB_readReference(s, handle, {c.name}_classInfo);", "}", ""]
    lines += [f"extern const ORB_ClassRegistration {c.name}_registration = "
              f"{{&{c.name}_classInfo, &typeid({c.proxy}), &factory}};", ""]
    if not c.cast_implementation:
        lines += cast_lines(c)
    if not c.pack_implementation:
        lines += pack_lines(c, library.implementations)
    lines.append(f"void {c.name}_destroyStatics() {{")
    for row in reversed(c.rows):
        if not pending(c, row):
            lines += [f"    delete frame{row.index};", f"    frame{row.index} = nullptr;"]
    lines += ["}", ""]
    out.add("tests" if c.tests else "program", f"{c.stem}.cpp", "\n".join(lines))


def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def cast_lines(c):
    lines = [f"void* {c.proxy}::castTo(const std::type_info& type) {{",
             f"    if (type == typeid({c.proxy})) return static_cast<{c.proxy}*>(this);"]
    asks = [f"{base}::castTo(type)" for base in c.cast_proxies]
    if len(asks) == 1:
        lines.append(f"    return {asks[0]};")
    else:
        lines.append(f"    return mergeCasts({', '.join(asks)});")
    lines += ["}", ""]
    return lines


def getter_call(c, f, interface):
    """The call of a field's getter. With an implementation interface it goes through
    X_operations, so a getter named like a member of ORB_proxy's bases (the corporate's
    release()) is not ambiguous; the call stays virtual."""
    if interface:
        return f"static_cast<{c.name}_operations*>(this)->{f.getter}()"
    return f"{f.getter}()"


def pack_lines(c, interface=False):
    lines = [f"void {c.proxy}::packObject(PackedObject& image) {{"]
    for base, rule in c.pack_proxies:
        if rule == "once":
            lines.append(f"    if (ORB_firstInImage(image, static_cast<{base}*>(this))) {base}::packObject(image);")
        else:
            lines.append(f"    {base}::packObject(image);")
    lines.append(f"    image.putClassName({c.name}_classInfo.className);")
    if c.fields:
        lines.append("    if (image.writable()) {")
        if c.getters == "prefetch":
            lines.append("        fetched();")
        if c.getters in ("reverse", "ahead"):
            numbered = list(enumerate(c.fields, 1))
            for number, f in (reversed(numbered) if c.getters == "reverse" else numbered):
                if f.getter is not None:
                    lines.append(f"        const {f.type.cpp} field{number} = {getter_call(c, f, interface)};")
            for number, f in enumerate(c.fields, 1):
                value = f"field{number}" if f.getter is not None else f"{f.type.cpp}({f.constant})"
                lines.append(f"        {field_write('image', f, value)}")
        else:
            for f in c.fields:
                value = getter_call(c, f, interface) if f.getter is not None else f"{f.type.cpp}({f.constant})"
                lines.append(f"        {field_write('image', f, value)}")
        lines.append("    }")
    lines += ["    image.endOfRecord();", "}", ""]
    return lines


def dispatch_lines(c, row):
    n = row.index
    members = []
    if row.result is not None:
        members.append(("result", marshaller(row.result, row, True), "kOutput", row.result))
    for p in row.params:
        members.append((frame_member(p), marshaller(p.type, row, False),
                        "kOutput" if p.output else "kInput", p.type))
    row.members = members
    if pending(c, row):
        return [f"// {row.signature}: names a type of the test build only; no dispatch yet.", ""]
    lines = [f"// {row.signature}", f"struct Frame{n} {{"]
    for name, kind, mode, _ in members:
        lines.append(f"    {kind} {name}{{ORB_AbstractArgument::{mode}}};")
    pointers = ", ".join([f"&{m[0]}" for m in members] + ["nullptr"])
    lines += [f"    ORB_AbstractArgument* list[{len(members) + 1}] = {{{pointers}}};",
              "    ORB_Args args{list, ORB_Args::kOwnsValues};", "};",
              f"Frame{n}* frame{n} = nullptr;", "",
              f"ORB_Args* dispatch{n}(const OBID& target, ORB_istream& in) {{",
              f"    if (frame{n} == nullptr) frame{n} = new Frame{n};",
              f"    Frame{n}& f = *frame{n};"]
    if row.result is not None:
        reset = row.options.get("reset", reset_value(row.result))
        lines.append(f"    f.result.value = {reset};")
    for p in row.params:
        if p.output:
            lines.append(f"    f.{frame_member(p)}.value = {reset_value(p.type) if p.type.kind != 'enum' else '0'};")
    lines += ["    const OBID id = ORB_Args::unpackRequest(target, in, &f.args);",
              f"    const {c.name} handle(id);",
              "    if (handle.isNull()) return &f.args;",
              f"    {c.proxy}* object = handle.operator->();"]
    arguments, after = [], []
    for p in row.params:
        value = f"f.{frame_member(p)}.value"
        if p.type.kind == "enum":
            temp = f"{p.name}_value"
            if p.output:
                lines.append(f"    {p.type.cpp} {temp} = static_cast<{p.type.cpp}>({value});")
                after.append(f"    {value} = static_cast<int>({temp});")
                arguments.append(temp)
            elif p.const_ref:
                lines.append(f"    const {p.type.cpp} {temp} = static_cast<{p.type.cpp}>({value});")
                arguments.append(temp)
            else:
                arguments.append(f"static_cast<{p.type.cpp}>({value})")
        else:
            arguments.append(value)
    operation = row.options.get("export", row.operation)
    if "nonvirtual" in row.options:
        operation = f"{c.proxy}::{operation}"
    call = f"object->{operation}({', '.join(arguments)})"
    lines.append(f"    f.result.value = {call};" if row.result is not None else f"    {call};")
    lines += after
    lines += ["    return &f.args;", "}", ""]
    return lines


def registration_text(library, part, startups):
    """The registration file of the part's classes; the register function first calls the
    start-up steps given."""
    suffix = "Test" if part == "tests" else ""
    classes = [c for c in library.own_classes() if c.tests == (part == "tests")]
    register = f"{library.name}_register{suffix}Classes"
    destroy = f"{library.name}_destroy{suffix}DispatchStatics"
    lines = [BANNER.format(source="the library's descriptions"),
             f"// The registration table of the {library.name} library's "
             f"{'test-only ' if part == 'tests' else ''}classes and the exit routine of their",
             "// dispatch statics.", include_of(library.name, "Registration.h"), ""]
    lines += [f'#include "{header}"' for header in sorted({header for _, header in startups})]
    lines += ['#include "orb/ClassRegistry.h"', "", "#include <cstdlib>", ""]
    for c in classes:
        lines += [f"extern const ORB_ClassRegistration {c.name}_registration;",
                  f"void {c.name}_destroyStatics();"]
    if classes:
        lines += ["", "namespace {", "", "const ORB_ClassRegistration* const kTable[] = {"]
        lines += [f"    &{c.name}_registration," for c in classes]
        lines += ["};", "", "}  // namespace"]
    lines += ["", f"void {register}() {{",
              "    static bool exitRoutineSet = false;",
              "    if (!exitRoutineSet) {", f"        std::atexit(&{destroy});",
              "        exitRoutineSet = true;", "    }"]
    lines += [f"    {function}();" for function, _ in startups]
    if classes:
        lines.append("    for (const ORB_ClassRegistration* entry : kTable) ORB_registerTable(entry, 1);")
    lines += ["}", "", f"void {destroy}() {{"]
    lines += [f"    {c.name}_destroyStatics();" for c in reversed(classes)]
    lines += ["}", ""]
    return "\n".join(lines)


def write_registration(out, library):
    out.add("program", "Registration.cpp", registration_text(library, "program", library.startups))
    # The test implementations replace the hand-written parts whose start-up steps these are.
    library.testimpl_registration = registration_text(library, "program", [])
    has_tests = any(c.tests for c in library.own_classes())
    if has_tests:
        out.add("tests", "TestRegistration.cpp", registration_text(library, "tests", []))
    header = [BANNER.format(source="the library's descriptions"),
              f"// The registration functions of the {library.name} library: the program (and every",
              "// fixture) pushes the table before the ORB is opened; the exit routine destroys the",
              "// dispatch functions' statics (at exit, and in fixtures between ORBs).",
              "#pragma once", "",
              f"// Pushes the registrations of the classes in description order; the first call also",
              f"// makes the exit routine run at exit."]
    if library.startups:
        header.append("// The library's start-up steps run first, on every call.")
    header += [f"void {library.name}_registerClasses();",
               "// Destroys every dispatch static that was built, releasing the objects they hold.",
               f"void {library.name}_destroyDispatchStatics();"]
    if has_tests:
        header += ["// The same for the classes built into the test part only.",
                   f"void {library.name}_registerTestClasses();",
                   f"void {library.name}_destroyTestDispatchStatics();"]
    out.add("header", "Registration.h", "\n".join(header) + "\n")


def write_dump(out, library):
    lines = [f"# Method tables of the {library.name} library: class, index, signature, arguments"]
    for c in library.own_classes():
        if services.is_service(c):
            lines += services.dump_lines(c)
            continue
        orb_name = f" orbclass {c.orb_name}" if c.orb_name != c.name else ""
        lines.append(f"{c.name}{orb_name} {c.kind} rows {len(c.rows) + 1}{' tests' if c.tests else ''}")
        lines.append('  0 "_packObject()" ORB_dispatchPackObject')
        for row in c.rows:
            args = " ".join(f"{name[len('arg_'):] if name.startswith('arg_') else name}:{kind}/{1 if mode == 'kInput' else 2}" for name, kind, mode, _ in row.members)
            lines.append(f"  {row.index} {cpp_string(row.signature)} {args}".rstrip())
    out.add("dump", "tables.txt", "\n".join(lines) + "\n")


def prepare(library, resolver):
    global_names = dict(library.string_aliases)
    global_names.update({name: origin for name, _, _, origin in library.integer_aliases})
    for c in library.classes:
        c.alias_kinds = [resolver.named[f"{c.name}::{name}"].kind for name, _, _ in c.aliases]
        origins = [global_names[target] for _, target, _ in c.aliases if target in global_names]
        c.global_type_origins = sorted(set(origins))


def generate(library, resolver, root):
    prepare(library, resolver)
    out = Output(root, library)
    write_types(out, library)
    for c in library.own_classes():
        if services.is_service(c):
            services.write_service(out, library, resolver, c)
            continue
        write_handle(out, library, c)
        if c.marshalled:
            write_marshallers(out, library, c)
        write_class(out, library, c)
    write_registration(out, library)
    write_dump(out, library)
    if library.implementations:
        orbgen_repository.generate(out, library, sys.modules[__name__])
    return out


# The service entries (scripts/orbgen_services.py) build on this module's readers and writers.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orbgen_services as services  # noqa: E402
services.core = sys.modules[__name__]


def main(argv):
    parser = argparse.ArgumentParser(description="Writes the generated ORB code of one library.")
    parser.add_argument("--library", required=True)
    parser.add_argument("--output", required=True)
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--list", action="store_true")
    mode.add_argument("--check", action="store_true")
    parser.add_argument("--import", dest="imports", action="append", default=[], metavar="LIBRARY=FILE",
                        help="a description of another library whose types these descriptions use")
    parser.add_argument("--implementations", action="store_true",
                        help="also write interfaces, placeholders and test implementations")
    parser.add_argument("descriptions", nargs="+")
    args = parser.parse_args(argv)
    library = Library(args.library)
    library.implementations = args.implementations
    try:
        for imported in args.imports:
            origin, eq, path = imported.partition("=")
            if not eq or not origin or origin == args.library:
                print(f'orbgen: --import wants LIBRARY=FILE of another library, not "{imported}"', file=sys.stderr)
                return 1
            library.read(path, origin)
        for path in args.descriptions:
            library.read(path)
        resolver = check(library)
        out = generate(library, resolver, args.output)
    except DescriptionError as e:
        print(e, file=sys.stderr)
        return 1
    except OSError as e:
        print(f"orbgen: {e}", file=sys.stderr)
        return 1
    if args.check:
        return 0
    if args.list:
        for relative, (part, _) in sorted(out.files.items()):
            print(f"{part} {os.path.join(args.output, relative)}")
        print(f"stamp {out.stamp()}")
        return 0
    out.write()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
