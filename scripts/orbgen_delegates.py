"""orbgen_delegates: the forwarders from a repository class to the parts that implement its operations.

A class may keep the work of some operations in classes of its own (delegates), each built for
one call around the object: DELEGATE(*this). The description names the delegate of each such
operation and the generator writes the forwarder, a member of the implementation class that its
header declares:

    row 5 int "removeFileVersion(FileVersion const & version)" delegate=SystemVersionFileVersions
                                         a row of the class: its operation (under its export
                                         name) is the delegate's operation of that name
    forward SystemVersionActivation "int activateFileVersions()"
                                         an operation that is no row of the class (a base's
                                         row, a member of a core interface or of the class's
                                         own): its C++ declaration, the parameters named

The forwarders go into LIB/forwards/X_forwards.inc, which the class's source file includes at
its end (after the delegates' headers):

    int X_proxy::removeFileVersion(const FileVersion& version) {
        return SystemVersionFileVersions(*this).removeFileVersion(version);
    }

Refused, with the file and line: a forward item that is not "forward CLASS DECLARATION", a
declaration that does not read as RESULT NAME(TYPE NAME, ...) with an optional const, one
operation forwarded twice with the same parameters.
"""

import re

import orbgen_descriptions as descriptions
import orbgen_repository


class Forward:
    def __init__(self, where, delegate, result, name, params, const):
        self.where = where
        self.delegate = delegate
        self.result = result
        self.name = name
        self.params = params      # [(declaration text, name)]
        self.const = const

    def definition(self, proxy):
        params = ", ".join(text for text, _ in self.params)
        return f"{self.result} {proxy}::{self.name}({params}){' const' if self.const else ''}"

    def call(self):
        return f"{self.delegate}(*this).{self.name}({', '.join(name for _, name in self.params)})"


SIGNATURE = re.compile(r"\s*(.*?)\s*\b([A-Za-z_]\w*)\s*\((.*)\)\s*(const)?\s*")


def split_params(text):
    """The parameters of a declaration, split at the commas outside brackets."""
    found, depth, current = [], 0, ""
    for ch in text:
        if ch in "<([":
            depth += 1
        elif ch in ">)]":
            depth -= 1
        if ch == "," and depth == 0:
            found.append(current.strip())
            current = ""
        else:
            current += ch
    if current.strip():
        found.append(current.strip())
    return found


def parse_declaration(where, delegate, text):
    m = SIGNATURE.fullmatch(text)
    if not m or not m.group(1):
        raise descriptions.DescriptionError(where, f'cannot read the declaration "{text}"')
    params = []
    for param in split_params(m.group(3)):
        name = re.search(r"([A-Za-z_]\w*)\s*$", param)
        if not name or name.group(1) == param or "=" in param:
            raise descriptions.DescriptionError(where, f'cannot read the parameter "{param}" of "{text}"')
        params.append((param, name.group(1)))
    return Forward(where, delegate, m.group(1), m.group(2), params, m.group(4) is not None)


def read_item(c, item):
    """Reads a forward item of class c; False when the item is none."""
    if item.words[0] != "forward":
        return False
    if len(item.words) != 3:
        raise descriptions.DescriptionError(item.where, "a forward item is: forward CLASS DECLARATION")
    forwards_of(c).append(parse_declaration(item.where, item.words[1], item.words[2]))
    return True


def forwards_of(c):
    if not hasattr(c, "forwards"):
        c.forwards = []
    return c.forwards


def row_forwards(c):
    """The forwarders of the class's rows that name a delegate (their types resolved)."""
    found = []
    for row in c.rows:
        delegate = row.options.get("delegate")
        if delegate is None:
            continue
        op = orbgen_repository.Operation(row.options.get("export", row.operation), row.result, row.params, row)
        params = [(orbgen_repository.param_decl(p), p.name) for p in op.params]
        found.append(Forward(row.where, delegate, orbgen_repository.result_decl(op.result), op.name, params, False))
    return found


def all_forwards(c):
    found, seen = [], {}
    for forward in row_forwards(c) + forwards_of(c):
        key = (forward.name, tuple(" ".join(text.split()[:-1]) for text, _ in forward.params), forward.const)
        if key in seen:
            raise descriptions.DescriptionError(forward.where, f"{forward.name} is forwarded twice "
                                                               f"(first on line {seen[key][1]})")
        seen[key] = forward.where
        found.append(forward)
    return found


def generate(out, library, gen):
    """Writes the forwarders of the library's classes."""
    for c in library.own_classes():
        forwards = all_forwards(c)
        if not forwards or c.placeholder or c.tests:
            continue
        lines = [gen.BANNER.format(source=gen.source_name(c.where[0])),
                 f'// The forwarders of "{c.name}" to the delegates that implement its operations.',
                 f"// Included once, at the end of the source file of {c.proxy}.", ""]
        for forward in forwards:
            statement = f"return {forward.call()};" if forward.result != "void" else f"{forward.call()};"
            lines += [f"{forward.definition(c.proxy)} {{", f"    {statement}", "}", ""]
        out.add("header", f"forwards/{c.name}_forwards.inc", "\n".join(lines))
