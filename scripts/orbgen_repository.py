"""orbgen_repository: the implementation side of the generated classes (orbgen.py --implementations).

Classes are described long before their implementation classes are written. With
--implementations the generator writes, besides what orbgen.py writes for every class:

  LIB/X_operations.h         the implementation interface of X: every row's operation (under its
                             export name) and every image getter as a pure virtual member with
                             the signature's types, except what a base's interface already has
                             and the rows marked nonvirtual; the interfaces of the described
                             cast bases are its virtual bases. The real X_proxy and the test
                             implementation derive from it, so a class that lacks an operation
                             does not compile. The class file's packObject calls the image
                             getters through it (a getter may share its name with a member of
                             ORB_proxy's bases).
  LIB/X_proxy.h              for a class whose description names no implementation header: the
  LIB/pX.cpp                 placeholder, an abstract X_proxy over the cast bases (virtual) and
                             X_operations, whose factory makes nothing, naming the operations
                             of its rows and getters by using declarations (a hand-written base
                             may have members of those names), and declaring pure the slots
                             that a hand-written base and the described ones both override
                             (KNOWN_OVERRIDES), or typeId when two hand-written described
                             bases lead to it apart (TYPE_ID_SLOT). A placeholder of a class whose
                             castTo belongs to its implementation answers its own type, else as
                             ORB_proxy (pX.cpp).
  LIB/testimpl/X_proxy.h     the test implementation (test build only): an X_proxy over the test
  LIB/testimpl/dX.cpp        implementations of its bases (virtual) and TestImplementation
                             (tests/support/TestImplementation.h). Each operation of the class's
                             own rows records the row and its argument values (callsN), sets its
                             outputs (answerN_PARAM) and answers answerN; each getter answers
                             GETTERValue; the fetch answers fetchState. Its class file is the
                             class's class file compiled against it, with a concrete factory
                             unless the class is abstract. A class whose castTo belongs to its
                             implementation gets that castTo from a hand-written test root.
                             Stand-in value types (orbgen.py "standin") are forward-
                             declared in X_operations; the test implementation includes their
                             stand-in headers and its class file dispatches their rows.
  LIB/neutral/X_neutral.h    for a placeholder class: X_neutral, a concrete-as-far-as-described
                             X_proxy over the program's classes whose every operation that a
                             placeholder among X and its bases declares answers its reset value
                             (null handles, empty sequences, 0); tests of the hand-written classes
                             derive from it and override what they look at. The members of the
                             hand-written bases (Persistent_proxy's row operations among them)
                             stay to the test.
  LIB/testimpl/Registration.cpp, LIB/testimpl/Types.cpp
                             the library's registration (without the start-up steps of its
                             hand-written parts) and records, for the test part.

The test-implementation part replaces the program part (the same class names), so a test links
one or the other, never both.
"""

import copy

import orbgen_descriptions as descriptions

# The headers of the C++ implementation bases that descriptions may name in "cast": the ORB's
# root and the hand-written service stubs that repository classes derive from.
KNOWN_PROXIES = {"ORB_proxy": "orb/ORB_proxy.h", "RemoteFile_proxy": "services/RemoteFile_proxy.h"}
# The ORB_proxy slots besides castTo and packObject that a hand-written base overrides. A
# placeholder over such a base and described bases (whose root, the repository object, is
# hand-written too) has two overriders of each: it declares them pure, leaving them to the
# implementation class.
KNOWN_OVERRIDES = {"RemoteFile_proxy": ["const std::type_info& typeId() const", "void unpackObject(PackedObject& image)",
                                        "int state2()"]}
# The slot that every hand-written implementation class overrides. A placeholder over two
# hand-written described classes of which neither derives from the other (the repository root
# and a class over ORB_proxy alone) has two overriders of it: it declares it pure.
TYPE_ID_SLOT = "const std::type_info& typeId() const"


def make_placeholder(c):
    """Marks a class read without an implementation header as a placeholder."""
    c.placeholder = True
    c.header = f"{c.origin}/{c.name}_proxy.h"


def operations_header(c):
    return f"{c.origin}/{c.name}_operations.h"


def testimpl_header(c):
    return f"{c.origin}/testimpl/{c.name}_proxy.h"


class Operation:
    """One member of an implementation interface: a row's operation or an image getter."""

    def __init__(self, name, result, params, row=None, where=None):
        self.name = name
        self.result = result
        self.params = params
        self.row = row
        self.where = where if where is not None or row is None else row.where

    @property
    def key(self):
        return (self.name, tuple(param_decl(p, named=False) for p in self.params))


def param_decl(p, named=True):
    name = f" {p.name}" if named else ""
    if p.output:
        return f"{p.type.cpp}&{name}"
    if p.const_ref:
        return f"const {p.type.cpp}&{name}"
    return f"{p.type.cpp}{name}"


def result_decl(type_):
    return "void" if type_ is None else type_.cpp


def declaration(op, prefix=""):
    return f"{result_decl(op.result)} {prefix}{op.name}({', '.join(param_decl(p) for p in op.params)})"


class Model:
    """The interfaces of a library's classes, their bases included."""

    def __init__(self, gen, library):
        self.gen = gen
        self.library = library
        self.classes = {c.name: c for c in library.classes}

    def bases(self, c):
        """The described cast bases of c, in cast order."""
        return [self.classes[name] for name, _ in c.cast if name in self.classes]

    def proxy_bases(self, c):
        """The C++ implementation classes named in c's cast that are not described classes."""
        named = [name for name, _ in c.cast if name not in self.classes]
        if not c.cast:
            named = ["ORB_proxy"]
        for name in named:
            if name not in KNOWN_PROXIES:
                where = next(w for n, w in c.cast if n == name)
                raise descriptions.DescriptionError(where, f"no header is known for the implementation base {name}")
        return named

    def ancestors(self, c):
        found, todo = [], list(self.bases(c))
        while todo:
            base = todo.pop(0)
            if base not in found:
                found.append(base)
                todo.extend(self.bases(base))
        return found

    def nearest_written(self, c):
        """The described classes with their own implementation header that c's cast bases lead
        to first, each branch followed through placeholders; none that another one derives
        from."""
        found = []
        for base in self.bases(c):
            for written in [base] if not base.placeholder else self.nearest_written(base):
                if written not in found:
                    found.append(written)
        return [w for w in found if not any(w in self.ancestors(other) for other in found)]

    def own_rows(self, c):
        """A row operation per row of c, nonvirtual rows included."""
        return [Operation(row.options.get("export", row.operation), row.result, row.params, row) for row in c.rows]

    def getters(self, c):
        return [Operation(f.getter, f.type, [], where=f.where) for f in c.fields if f.getter is not None]

    def declared(self, c):
        """The members X_operations declares: virtual rows, then getters, each key once, none
        that a base's interface has. One member with two results (a getter named like a
        base's with another type) cannot be declared: refused."""
        inherited = {}
        for base in self.ancestors(c):
            for op in self.declared(base):
                inherited.setdefault(op.key, (result_decl(op.result), base.name))
        found, seen = [], {}
        rows = [op for op in self.own_rows(c) if "nonvirtual" not in op.row.options]
        for op in rows + self.getters(c):
            first = seen.get(op.key) or inherited.get(op.key)
            if first is not None and first[0] != result_decl(op.result):
                raise descriptions.DescriptionError(op.where, f"{declaration(op)}: {first[1]} declares it with "
                                                              f"result {first[0]}")
            if first is not None:
                continue
            seen[op.key] = (result_decl(op.result), c.name)
            found.append(op)
        return found

    def unhidden(self, c):
        """(base, name) per operation name that c declares and an ancestor's interface also
        declares with other parameters: c's declaration would hide the ancestor's overloads,
        so that a call of them through c (a repeated base row among them) would not compile."""
        names = {op.name for op in self.declared(c)}
        found = []
        for base in self.ancestors(c):
            for name in sorted(names & {op.name for op in self.declared(base)}):
                found.append((base, name))
        return found

    def operation_usings(self, c):
        """(class, name) per name of c's rows and getters: the nearest class, c first, then its
        ancestors, whose interface declares that name. A placeholder names them with using
        declarations, so that a call through it never meets a like-named member of a hand-written
        base class as a second candidate."""
        found = []
        for name in sorted({op.name for op in self.own_rows(c) + self.getters(c)}):
            for owner in [c] + self.ancestors(c):
                if name in {op.name for op in self.declared(owner)}:
                    found.append((owner, name))
                    break
        return found

    def interface(self, c):
        """Every member of c's interface, the bases' included."""
        keys = set()
        for base in [c] + self.ancestors(c):
            keys |= {op.key for op in self.declared(base)}
        return keys

    def types_of(self, c):
        found = []
        for op in self.own_rows(c) + self.getters(c):
            found.append(op.result)
            found += [p.type for p in op.params]
        return [t for t in found if t is not None]

    def includes(self, c):
        """The headers the types of c's operations need, as include lines."""
        gen = self.gen
        types = self.types_of(c)
        handles = {h for t in types for h in gen.handle_types(t) + gen.enum_owners(t)} | {c}
        lines = [gen.include_of(h.origin, f"{h.name}.h") for h in sorted(handles, key=lambda h: h.name)]
        lines += [gen.include_of(origin, "Types.h") for origin in self.library.origins()]
        lines += [f'#include "{h}"' for h in sorted({h for t in types for h in gen.value_headers(t, False)})]
        if any(t.kind == "seq" for t in types):
            lines.append('#include "templates/ORB_Sequence.h"')
        standins = sorted({(s.cpp, s.standin) for t in types for s in gen.standin_types(t)})
        if standins:
            lines += ["", "// Types another subsystem will supply (the test build has stand-ins)."]
            lines += [descriptions.STANDIN_FORMS[form].format(name=name) for name, form in standins]
        return lines

    def standin_headers(self, c):
        """The stand-in headers the test implementation of c needs."""
        return sorted({s.header for t in self.types_of(c) for s in self.gen.standin_types(t)})


def write_operations(out, model, c):
    gen = model.gen
    bases = model.bases(c)
    lines = [gen.BANNER.format(source=gen.source_name(c.where[0])),
             f'// The implementation interface of the ORB class "{c.name}": the operations its rows',
             "// call and the getters its image reads, which every implementation class of it",
             "// defines.", "#pragma once", ""]
    lines += [f'#include "{operations_header(b)}"' for b in bases]
    lines += model.includes(c)
    heads = ", ".join(f"public virtual {b.name}_operations" for b in bases)
    members = [] if bases else [f"    virtual ~{c.name}_operations() = default;"]
    members += [f"    using {b.name}_operations::{name};" for b, name in model.unhidden(c)]
    members += [f"    virtual {declaration(op)} = 0;" for op in model.declared(c)]
    lines += ["", f"class {c.name}_operations{' : ' + heads if heads else ''} {{"]
    lines += ["public:"] + members + [""] if members else []
    lines += ["protected:", f"    {c.name}_operations() = default;", "};", ""]
    out.add("header", f"{c.name}_operations.h", "\n".join(lines))


def reset_of(gen, type_):
    return gen.reset_value(type_)


def write_placeholder(out, model, c):
    gen = model.gen
    bases = model.bases(c)
    proxies = model.proxy_bases(c)
    lines = [gen.BANNER.format(source=gen.source_name(c.where[0])),
             f'// The placeholder implementation class of "{c.name}" until its own is written: abstract,',
             "// so its factory makes nothing and a handle of it finds only objects of derived classes.",
             "#pragma once", "", f'#include "{operations_header(c)}"']
    lines += [f'#include "{b.header}"' for b in bases]
    lines += [f'#include "{KNOWN_PROXIES[p]}"' for p in proxies]
    lines += ["", "#include <typeinfo>", "", "class PackedObject;", ""]
    heads = [f"public virtual {b.proxy}" for b in bases] + [f"public virtual {p}" for p in proxies]
    heads.append(f"public virtual {c.name}_operations")
    lines += [f"class {c.proxy} : {', '.join(heads)} {{", "public:",
              "    void* castTo(const std::type_info& type) override;",
              "    void packObject(PackedObject& image) override;"]
    overrides = [o for p in proxies for o in KNOWN_OVERRIDES.get(p, [])] if bases else []
    if len(model.nearest_written(c)) > 1 and TYPE_ID_SLOT not in overrides:
        overrides.append(TYPE_ID_SLOT)
    if overrides:
        lines.append("    // Overridden by more than one base: the implementation class decides.")
        lines += [f"    {o} override = 0;" for o in overrides]
    usings = model.operation_usings(c)
    if usings:
        lines.append("    // The dispatch reaches these through the interface, not a like-named member of a")
        lines.append("    // hand-written base (the repository root's name(), for one).")
        lines += [f"    using {owner.name}_operations::{name};" for owner, name in usings]
    for op in model.own_rows(c):
        if "nonvirtual" in op.row.options:
            # The dispatch names the member; no placeholder object exists to reach it.
            body = "" if op.result is None else f" return {reset_of(gen, op.result)}; "
            lines += ["    // A non-virtual row: its dispatch names it, but no placeholder object exists.",
                      f"    {declaration(op)} {{{body}}}"]
    lines += ["", "protected:", f"    {c.proxy}() = default;", "};", ""]
    out.add("header", f"{c.name}_proxy.h", "\n".join(lines))
    if c.cast_implementation:
        text = [gen.BANNER.format(source=gen.source_name(c.where[0])),
                f"// The castTo of the placeholder of \"{c.name}\", whose own castTo belongs to its",
                "// implementation class: its own type, else as ORB_proxy.",
                f'#include "{c.header}"', "",
                f"void* {c.proxy}::castTo(const std::type_info& type) {{",
                f"    if (type == typeid({c.proxy})) return static_cast<{c.proxy}*>(this);",
                "    return ORB_proxy::castTo(type);", "}", ""]
        out.add("program", f"p{c.stem[1:] if c.stem.startswith('d') else c.stem}.cpp", "\n".join(text))


class Capture:
    """Takes the one file orbgen's write_class adds."""

    def __init__(self):
        self.text = None

    def add(self, part, relative, text):
        self.text = text


def value_type(p):
    return p.type.cpp


def write_testimpl(out, model, c):
    gen = model.gen
    bases = model.bases(c)
    proxies = model.proxy_bases(c)
    rows = model.own_rows(c)
    interface_rows = {op.key for op in rows}
    getters = [g for g in model.getters(c) if g.key not in interface_rows]
    lines = [gen.BANNER.format(source=gen.source_name(c.where[0])),
             f'// The test implementation of "{c.name}": its rows record their arguments and answer',
             "// what a test set, its getters answer set values and its fetch answers a set state.",
             "#pragma once", "", f'#include "{operations_header(c)}"']
    lines += [f'#include "{testimpl_header(b)}"' for b in bases]
    lines += [f'#include "{KNOWN_PROXIES[p]}"' for p in proxies]
    lines += [f'#include "{h}"' for h in model.standin_headers(c)]
    lines += ['#include "tests/support/TestImplementation.h"', "", "#include <typeinfo>", "#include <vector>", "",
              "class PackedObject;", ""]
    heads = [f"public virtual {b.proxy}" for b in bases] + [f"public virtual {p}" for p in proxies]
    heads += [f"public virtual {c.name}_operations", "public virtual TestImplementation"]
    lines += [f"class {c.proxy} : {', '.join(heads)} {{", "public:",
              f"    explicit {c.proxy}(const OBID& id) : ORB_proxy(id, kNotFetched) {{}}",
              "    void* castTo(const std::type_info& type) override;",
              "    void packObject(PackedObject& image) override;",
              "    // Counts the fetch and answers fetchState.",
              "    int state() override;"]
    inherited = model.interface(c)
    for op in rows:
        n = op.row.index
        virtual = "nonvirtual" not in op.row.options or op.key in inherited
        lines += ["", f"    // Row {n}: {op.row.signature}",
                  f"    {declaration(op)}{' override' if virtual else ''};"]
        inputs = [p for p in op.params if not p.output]
        fields = " ".join(f"{value_type(p)} {p.name};" for p in inputs)
        lines += [f"    struct Call{n} {{{' ' + fields + ' ' if fields else ''}}};",
                  f"    std::vector<Call{n}> calls{n};"]
        if op.result is not None:
            lines.append(f"    {op.result.cpp} answer{n} = {reset_of(gen, op.result)};")
        for p in op.params:
            if p.output:
                lines.append(f"    {p.type.cpp} answer{n}_{p.name} = {reset_of(gen, p.type)};")
    if getters:
        lines += ["", "    // Image getters."]
    for g in getters:
        lines += [f"    {declaration(g)} override;", f"    {g.result.cpp} {g.name}Value = {reset_of(gen, g.result)};"]
    lines += ["", "protected:", f"    {c.proxy}() = default;", "};", ""]
    out.add("testimpl", f"testimpl/{c.name}_proxy.h", "\n".join(lines))

    variant = copy.copy(c)
    variant.header = testimpl_header(c)
    variant.placeholder = False
    if variant.kind == "partial":
        variant.kind = "concrete"
    variant.tests = False
    variant.standins_available = True
    capture = Capture()
    gen.write_class(capture, model.library, variant)
    body = [capture.text, "// The test implementation's members.",
            f"int {c.proxy}::state() {{", "    ++fetches;", "    return fetchState;", "}", ""]
    for op in rows:
        n = op.row.index
        inputs = [p for p in op.params if not p.output]
        body += [f"{declaration(op, c.proxy + '::')} {{", f'    record("{c.name}", {n});',
                 f"    calls{n}.push_back({{{', '.join(p.name for p in inputs)}}});"]
        body += [f"    {p.name} = answer{n}_{p.name};" for p in op.params if p.output]
        body += [f"    return answer{n};"] if op.result is not None else []
        body += ["}", ""]
    for g in getters:
        body += [f"{declaration(g, c.proxy + '::')} {{", f"    return {g.name}Value;", "}", ""]
    out.add("testimpl", f"testimpl/{c.stem}.cpp", "\n".join(body))


def write_neutral(out, model, c):
    gen = model.gen
    chain = [c] + model.ancestors(c)
    written = set()
    for base in chain:
        if not base.placeholder:
            written |= model.interface(base)
    members, includes = [], []
    for base in chain:
        if not base.placeholder:
            continue
        includes += [line for line in model.includes(base) if line not in includes]
        for op in model.declared(base):
            if op.key in written:
                continue
            written.add(op.key)
            body = "" if op.result is None else f" return {reset_of(gen, op.result)}; "
            params = ", ".join(param_decl(p, named=False) for p in op.params)
            members.append(f"    {result_decl(op.result)} {op.name}({params}) override {{{body}}}")
    lines = [gen.BANNER.format(source=gen.source_name(c.where[0])),
             f'// The neutral test double of "{c.name}" over the program\'s classes: every operation that',
             "// its placeholders declare answers its reset value; a test overrides what it looks at.",
             "#pragma once", "", f'#include "{c.header}"'] + includes
    lines += ["", f"class {c.name}_neutral : public virtual {c.proxy} {{", "public:"] + members
    lines += ["", "protected:", f"    {c.name}_neutral() = default;", "};", ""]
    out.add("header", f"neutral/{c.name}_neutral.h", "\n".join(lines))


def generate(out, library, gen):
    """Writes the interfaces, placeholders and test implementations of the library's classes."""
    model = Model(gen, library)
    classes = [c for c in library.own_classes() if not c.tests]
    for c in classes:
        write_operations(out, model, c)
        if c.placeholder:
            write_placeholder(out, model, c)
            write_neutral(out, model, c)
        write_testimpl(out, model, c)
    out.add("testimpl", "testimpl/Registration.cpp", library.testimpl_registration)
    part, text = out.files[f"{library.name}/Types.cpp"]
    out.add("testimpl", "testimpl/Types.cpp", text)
