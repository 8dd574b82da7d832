"""orbgen_descriptions: reads the class descriptions of the ORB generator (scripts/orbgen.py).

It splits a description file into entries and items, knows the wire kinds and C++ types a
description may name, and builds the model the checks and writers work on: the library with its
types, records, classes, rows, fields and parameters. A description error carries the file and
line. Service entries are read by scripts/orbgen_services.py, which builds on this model.
"""

import re
import shlex

import orbgen_repository
import orbgen_rows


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
    elif orbgen_rows.read_item(c, item):
        pass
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



# The service entries (scripts/orbgen_services.py) build on this module's model; they are
# imported once the model is defined, so that they can name it.
import orbgen_services as services  # noqa: E402
