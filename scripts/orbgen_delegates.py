"""orbgen_delegates: the forwarders from a repository class to the parts that implement its operations.

A class may keep the work of some operations in classes of its own (delegates), each built for
one call around the object: DELEGATE(*this). The description names the delegate of each such
operation and the generator writes the forwarder, a member of the implementation class that its
header declares:

    row 67 int "remove(PropertyReference const & obj)" delegate=SystemVersionPropertyReferences
                                         a row of the class: its operation (under its export
                                         name) is the delegate's operation of that name
    forward Counting "int count(String const & what, int from) const"
                                         an operation that is no row of the class (a base's
                                         row, a member of a core interface or of the class's
                                         own): its C++ declaration, the parameters named

A delegate that keeps state of its own (an index, a cache the object keeps between calls) is a
part the object holds in a member, built with the object; the item names the member, which
the class's header declares:

    part CorporateUsers users_           the forwarders to CorporateUsers call users_

The forwarders go into LIB/forwards/X_forwards.inc, which the class's source file includes at
its end (after the delegates' headers):

    int X_proxy::remove(const PropertyReference& obj) {
        return SystemVersionPropertyReferences(*this).remove(obj);
    }
    User X_proxy::findUser(const String& name) {
        return users_.findUser(name);
    }

Refused, with the file and line: a forward item that is not "forward CLASS DECLARATION", a
declaration that does not read as RESULT NAME(TYPE NAME, ...) with an optional const, one
operation forwarded twice with the same parameters, a part item that is not "part CLASS
MEMBER", a class held in two parts, a part to which no operation is forwarded.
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

    def call(self, parts):
        """The delegate's call: through the member that holds it, else on one built for the call."""
        target = parts.get(self.delegate, f"{self.delegate}(*this)")
        return f"{target}.{self.name}({', '.join(name for _, name in self.params)})"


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
    """Reads a forward or part item of class c; False when the item is neither."""
    if item.words[0] == "part":
        return read_part(c, item)
    if item.words[0] != "forward":
        return False
    if len(item.words) != 3:
        raise descriptions.DescriptionError(item.where, "a forward item is: forward CLASS DECLARATION")
    forwards_of(c).append(parse_declaration(item.where, item.words[1], item.words[2]))
    return True


def read_part(c, item):
    if len(item.words) != 3 or not re.fullmatch(r"[A-Za-z_]\w*", item.words[2]):
        raise descriptions.DescriptionError(item.where, "a part item is: part CLASS MEMBER")
    parts = parts_of(c)
    if item.words[1] in parts:
        raise descriptions.DescriptionError(item.where, f"{item.words[1]} is held in two parts")
    parts[item.words[1]] = (item.words[2], item.where)
    return True


def parts_of(c):
    """The delegates the class holds: CLASS -> (member, where)."""
    if not hasattr(c, "parts"):
        c.parts = {}
    return c.parts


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
    delegates = {forward.delegate for forward in found}
    for delegate, (_, where) in parts_of(c).items():
        if delegate not in delegates:
            raise descriptions.DescriptionError(where, f"no operation is forwarded to the part {delegate}")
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
        parts = {delegate: member for delegate, (member, _) in parts_of(c).items()}
        for forward in forwards:
            call = forward.call(parts)
            statement = f"return {call};" if forward.result != "void" else f"{call};"
            lines += [f"{forward.definition(c.proxy)} {{", f"    {statement}", "}", ""]
        out.add("header", f"forwards/{c.name}_forwards.inc", "\n".join(lines))
