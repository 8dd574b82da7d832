"""orbgen_service_stubs: writes the service entries of the ORB generator (scripts/orbgen.py).

For a checked service (scripts/orbgen_services.py) it writes the handle through the class
writers (scripts/orbgen_writers.py), the abstract interface X_interface, the served table
X_serving of a plain service, the stub header and the class file: descriptor, method table,
the stub's members that call an attached implementation or send, and the dispatch functions
of the served rows. It also gives the service's lines of the method-table dump.

Stub marshallers: int and enumeration parameters ORB_IntArg (through a local int), String and
string aliases ORB_StringArg, integer aliases ORB_Arg of the alias's integer type (LockId:
ORB_Arg<unsigned int>, sequences over unsigned int), other values ORB_Arg<T>, handles
ORB_ObjArg<T> (a result named "orb__retval", notNil 0), an enumeration result ORB_Arg<E>.
"""

import orbgen_services as services
import orbgen_writers as writers

# The row options that the stub passes to invoke as flags.
INVOKE_FLAGS = (("oneway", "ORB_TransportSeam::kOneWay"), ("stops", "ORB_TransportSeam::kStopsServer"))
KIND_OUTPUT = "ORB_AbstractArgument::kOutput"
KIND_INPUT = "ORB_AbstractArgument::kInput"


# ---------------------------------------------------------------------------------------------
# Types of the stubs

def integer_targets(library):
    targets = {name: target for name, target, _, _ in library.integer_aliases}
    for c in library.classes:
        for name, target, _ in c.aliases:
            targets[f"{c.name}::{name}"] = target
    return targets


def wire_cpp(resolver, type_, cls):
    """The C++ type a stub marshaller holds for a type (an integer alias: its integer type)."""
    if type_.kind == "seq":
        return f"ORB_Sequence<{wire_cpp(resolver, type_.element, cls)}>"
    if type_.kind != "intalias":
        return type_.cpp
    target = integer_targets(resolver.library).get(type_.cpp)
    if target is None:
        return type_.cpp
    return wire_cpp(resolver, resolver.parse(target, cls.where, cls), cls)


def stub_marshaller(resolver, type_, cls, result):
    """(marshaller class, the C++ type its value pointer names)."""
    if type_.kind == "int":
        return "ORB_IntArg", "int"
    if type_.kind == "enum":
        return (f"ORB_Arg<{type_.cpp}>", type_.cpp) if result else ("ORB_IntArg", "int")
    if type_.kind == "string":
        return "ORB_StringArg", "String"
    if type_.kind == "handle":
        return f"ORB_ObjArg<{type_.cpp}>", type_.cpp
    wire = wire_cpp(resolver, type_, cls)
    return f"ORB_Arg<{wire}>", wire


def start_value(row):
    if "start" in row.options:
        return row.options["start"]
    if row.result.kind == "int":
        return "-1"
    return writers.reset_value(row.result)


def param_text(p):
    if p.output:
        return f"{p.type.cpp}& {p.name}"
    if p.const_ref:
        return f"const {p.type.cpp}& {p.name}"
    return f"{p.type.cpp} {p.name}"


def answers_int(row):
    return row.result is None and row.options.get("answer", "none") != "none"


def result_cpp(row):
    if row.result is not None:
        return row.result.cpp
    return "int" if answers_int(row) else "void"


def declaration(row, qualifier=""):
    params = ", ".join(param_text(p) for p in row.params)
    return f"{result_cpp(row)} {qualifier}{row.operation}({params})"


def interface_declaration(row):
    params = ", ".join(param_text(p) for p in row.params)
    result = row.result.cpp if row.result is not None else "void"
    return f"{result} {row.operation}({params})"


def call_arguments(row):
    return ", ".join(p.name for p in row.params)


# ---------------------------------------------------------------------------------------------
# Writing

def base_proxy(c):
    return "ORB_proxy" if c.base is None else services.proxy_of(c.base)


def row_types(c, rows):
    found = []
    for row in rows:
        found += [row.result] + [p.type for p in row.params]
    return [t for t in found if t is not None]


def type_includes(library, c, rows):
    handles = {h for t in row_types(c, rows) for h in writers.handle_types(t)} - {c}
    headers = {h for t in row_types(c, rows) for h in writers.value_headers(t)}
    lines = ['#include "base/String.h"']
    lines += [writers.include_of(h.origin, f"{h.name}.h") for h in sorted(handles, key=lambda h: h.name)]
    lines += [writers.include_of(origin, "Types.h") for origin in library.origins()]
    lines += [f'#include "{h}"' for h in sorted(headers)]
    if any(t.kind == "seq" for t in row_types(c, rows)):
        lines.append('#include "templates/ORB_Sequence.h"')
    return lines


def write_service(out, library, resolver, c):
    writers.write_handle(out, library, c)
    if c.form == "interface":
        write_interface(out, library, c)
    if c.serve is not None and c.form == "plain":
        write_serving(out, library, c)
    if c.stub_header is None:
        write_stub_header(out, library, c)
    write_class_file(out, library, resolver, c)


def banner(c):
    return writers.BANNER.format(source=writers.source_name(c.where[0]))


def write_interface(out, library, c):
    base = services.interface_base(c)
    base_class = "ORB_interface" if base is None else f"{base.name}_interface"
    lines = [banner(c),
             f'// The abstract interface of the service "{c.name}": what a serving implementation',
             "// answers; the stub calls it directly when the implementation lives in this process.",
             "#pragma once", ""]
    lines.append('#include "orb/ORB_interface.h"' if base is None else writers.include_of(base.origin, f"{base.name}_interface.h"))
    lines.append(writers.include_of(library.name, f"{c.name}.h"))
    lines += type_includes(library, c, c.rows + c.interface_members)
    lines += ["", f"class {c.name}_interface : public virtual {base_class} {{", "public:",
              f"    ~{c.name}_interface() override;", "",
              "    const std::type_info& typeId() const override;",
              "    // This for its own class, else the base interface's answer.",
              "    void* castTo(const std::type_info& type) override;", ""]
    inherited = inherited_declarations(c)
    for member in c.interface_members + c.rows:
        declared = interface_declaration(member)
        lines.append(f"    {declared} override = 0;" if declared in inherited else f"    virtual {declared} = 0;")
    lines += ["};", ""]
    out.add("header", f"{c.name}_interface.h", "\n".join(lines))


def inherited_declarations(c):
    """The operations that the interfaces of c's ancestors declare: c's interface re-declares
    one as an override."""
    return {interface_declaration(member) for base in services.ancestors(c) if base.form == "interface"
            for member in base.interface_members + base.rows}


def write_serving(out, library, c):
    lines = [banner(c),
             f'// What a process that serves "{c.name}" implements: one operation per row, called by',
             "// the served table on the object attached to the target's stub.",
             "#pragma once", "", writers.include_of(library.name, f"{c.name}.h")]
    lines += type_includes(library, c, c.rows)
    lines += ["", f"class {c.name}_serving {{", "public:", f"    virtual ~{c.name}_serving();", ""]
    for row in c.rows:
        lines.append(f"    virtual {interface_declaration(row)} = 0;")
    lines += ["};", ""]
    out.add("header", f"{c.name}_serving.h", "\n".join(lines))


def write_stub_header(out, library, c):
    proxy = services.proxy_of(c)
    lines = [banner(c),
             f'// The client stub of the service "{c.name}": its methods {stub_summary(c)}.',
             "#pragma once", "", writers.include_of(library.name, f"{c.name}.h")]
    if c.base is None:
        lines.append('#include "orb/ORB_proxy.h"')
    else:
        lines.append(f'#include "{services.stub_header(c.base)}"')
    if c.form == "interface":
        lines.append(writers.include_of(library.name, f"{c.name}_interface.h"))
    lines += ['#include "orb/ClassRegistry.h"']
    lines += type_includes(library, c, c.rows)
    lines += [f'#include "{h}"' for h in c.uses]
    lines += ["", "#include <cstdint>", "#include <memory>", "", "class PackedObject;"]
    if c.forward is not None:
        lines.append(f"class {c.forward[0]};")
    # ORB_proxy is a virtual base unless described otherwise; a base service's stub is a plain base.
    virtual = "virtual " if c.base is None and c.base_virtual else ""
    lines += ["", f"class {proxy} : public {virtual}{base_proxy(c)} {{", "public:",
              "    // No identifier, nothing attached (a derived stub's part).", f"    {proxy}();",
              f"    // The stub of an existing object, entered in the dictionary with state {c.state}.",
              f"    explicit {proxy}(const OBID& id);",
              f"    ~{proxy}() override;", "",
              "    // The factory of the class registration (null when the allocation fails).",
              "    static ORB_proxy* factory(const OBID& id);", "",
              "    const std::type_info& typeId() const override;",
              "    void* castTo(const std::type_info& type) override;"]
    if services.owns_slot(c):
        lines += ["    // The attached implementation, null when none.",
                  "    ORB_interface* localObject() override;"]
    if c.image == "own":
        lines.append("    void packObject(PackedObject& image) override;")
    if c.image in ("own", "seek"):
        lines.append("    void unpackObject(PackedObject& image) override;")
    for member in c.interface_members:
        lines += ["    // Asked of the attached implementation; else the state word.",
                  f"    {declaration(member)} override;"]
    for is_virtual, text in c.members:
        lines.append(f"    {'virtual ' if is_virtual else ''}{text};")
    for row in c.rows:
        lines.append(f"    {method_prefix(c, row)}{declaration(row)}{method_suffix(c, row)};")
    if c.form != "forwarding":
        lines += ["    // 2 when an implementation is attached, else the image fetched from the server.",
                  "    int state2() override;"]
    if c.form == "interface":
        lines += ["", "    // Attaches the implementation (owned from here on) and sets state 1.",
                  f"    void setLocalObject({c.name}_interface* object);",
                  "    // localObject narrowed to the interface, null when none or of another class.",
                  f"    {c.name}_interface* localInterface();"]
    if c.forward is not None:
        lines += ["", "    // The object of this process the methods forward to (not owned; null: none).",
                  f"    void setTarget({c.forward[0]}* target) {{ target_ = target; }}",
                  f"    {c.forward[0]}* target() const {{ return target_; }}"]
    lines += ["", "private:"]
    if services.owns_slot(c):
        lines.append(f"    std::unique_ptr<{c.name}_interface> local_;")
    if c.forward is not None:
        lines.append(f"    {c.forward[0]}* target_ = nullptr;")
    if not services.owns_slot(c) and c.forward is None:
        lines.append("    // Nothing of its own.")
    lines += ["};", ""]
    if c.serve is not None:
        lines += [f"// The served table of {c.name} ({c.serve} form), for BOA::setClassImplementation.",
                  f"constexpr uint32_t {c.name}_servedCount = {len(c.rows) + 1};",
                  f"extern const ORB_MethodEntry {c.name}_servedMethods[{c.name}_servedCount];", ""]
    out.add("header", f"{proxy}.h", "\n".join(lines))


def stub_summary(c):
    if c.form == "interface":
        return "call an attached\n// implementation in-process, else send a request"
    if c.form == "plain":
        return "always send a request"
    return "call the object of\n// this process they forward to"


def base_row(row):
    """The row of the ancestor that row re-declares."""
    key = services.signature_key(row.signature)
    return next(r for r in row.overrides.rows if services.signature_key(r.signature) == key)


def stub_virtual(c, row):
    """Whether the stub method of a row is virtual (a plain service's own rows are not)."""
    if row.overrides is not None:
        return stub_virtual(row.overrides, base_row(row))
    return c.form != "plain" and "nonvirtual" not in row.options


def method_prefix(c, row):
    return "virtual " if row.overrides is None and stub_virtual(c, row) else ""


def method_suffix(c, row):
    return " override" if row.overrides is not None and stub_virtual(c, row) else ""


def write_class_file(out, library, resolver, c):
    proxy = services.proxy_of(c)
    handles = {h for t in row_types(c, c.rows) for h in writers.handle_types(t)} - {c}
    lines = [banner(c),
             f'// The class file of the service "{c.name}": its descriptor and method table, the handle',
             f"// instance, the registration, the members of {proxy}{', its served table' if c.serve else ''}",
             "// and the exit routine of its statics.",
             f'#include "{services.stub_header(c)}"', ""]
    if c.forward is not None:
        lines.append(f'#include "{c.forward[1]}"')
    if c.serve is not None and c.form == "plain":
        lines.append(writers.include_of(library.name, f"{c.name}_serving.h"))
    # The proxies of the handles the marshallers hold: their destructors release them.
    for h in sorted(handles, key=lambda h: h.name):
        lines.append(f'#include "{services.stub_header(h)}"' if services.is_service(h) else f'#include "{h.header}"')
    lines += ['#include "base/ExceptionHandler.h"', '#include "orb/BaseTypeStreams.h"',
              '#include "orb/ClassSlots.h"', '#include "orb/HandleArgs.h"', '#include "orb/ORB_Arg.h"',
              '#include "orb/ORB_Args.h"', '#include "orb/ORB_HandleMembers.h"',
              '#include "orb/ORB_HandleSequence.h"', '#include "orb/ORB_Request.h"',
              '#include "orb/PackedObject.h"', '#include "orb/TransportSeam.h"', '#include "orb/ValueArgs.h"',
              "", "#include <new>", "#include <typeinfo>", ""]
    for row in c.rows:
        row.members = stub_members_of(resolver, c, row)
    lines += writers.file_namespace_open(c) + ["const ORB_MethodEntry kMethods[] = {", '    {"_packObject()", 0, nullptr},']
    for row in c.rows:
        lines.append(f"    {{{writers.cpp_string(row.signature)}, {row.index}, nullptr{one_way_field(row)}}},")
    lines += ["};", ""]
    if c.serve is not None:
        for row in c.rows:
            lines += dispatch_lines(resolver, c, row)
    helpers = writers.file_namespace(c)
    lines += writers.file_namespace_close(c) + ["",
              f"const ORB_ClassInfo {c.name}_classInfo = {{{writers.cpp_string(c.orb_name)}, {writers.cpp_string(c.orb_name)}, "
              f"{len(c.rows) + 1}, {helpers}::kMethods, {{0, 0, 0}}}};", ""]
    if c.serve is not None:
        lines += [f"const ORB_MethodEntry {c.name}_servedMethods[{c.name}_servedCount] = {{",
                  '    {"_packObject()", 0, &ORB_dispatchPackObject},']
        lines += [f"    {{{writers.cpp_string(row.signature)}, {row.index}, &{helpers}::dispatch{row.index}{one_way_field(row)}}},"
                  for row in c.rows]
        lines += ["};", ""]
    lines += [f"template class ORB_Handle<{c.name}, {proxy}, {c.name}_classInfo>;", "",
              f"ORB_ostream& operator<<(ORB_ostream& s, const {c.name}& handle) {{",
              "    return ORB_writeHandle(s, handle);", "}", "",
              f"ORB_istream& operator>>(ORB_istream& s, {c.name}& handle) {{",
              f"    return ORB_readReference(s, handle, {c.name}_classInfo);", "}", "",
              f"extern const ORB_ClassRegistration {c.name}_registration = "
              f"{{&{c.name}_classInfo, &typeid({proxy}), &{proxy}::factory}};", ""]
    lines += stub_members(resolver, c)
    if c.form == "interface":
        lines += interface_members(c)
    if c.serve is not None and c.form == "plain":
        lines += [f"{c.name}_serving::~{c.name}_serving() = default;", ""]
    lines.append(f"void {c.name}_destroyStatics() {{")
    if c.serve is not None:
        for row in reversed(c.rows):
            lines += [f"    delete {helpers}::frame{row.index};", f"    {helpers}::frame{row.index} = nullptr;"]
    lines += ["}", ""]
    out.add("tests" if c.tests else "program", f"{c.stem}.cpp", "\n".join(lines))


def one_way_field(row):
    """The method-table row's one-way field: set for a oneway row (the serving side then writes
    no reply), else left to its default."""
    return ", true" if "oneway" in row.options else ""


def interface_members(c):
    name = f"{c.name}_interface"
    base = services.interface_base(c)
    base_class = "ORB_interface" if base is None else f"{base.name}_interface"
    return [f"{name}::~{name}() = default;", "",
            f"const std::type_info& {name}::typeId() const {{", f"    return typeid({name});", "}", "",
            f"void* {name}::castTo(const std::type_info& type) {{",
            f"    if (type == typeid({name})) return static_cast<{name}*>(this);",
            f"    return {base_class}::castTo(type);", "}", ""]


def stub_members(resolver, c):
    proxy = services.proxy_of(c)
    base = base_proxy(c)
    lines = [f"{proxy}::{proxy}() = default;", "",
             f"{proxy}::{proxy}(const OBID& id) {{", f"    setId(id, {c.state});", "}", "",
             f"{proxy}::~{proxy}() = default;", "",
             f"ORB_proxy* {proxy}::factory(const OBID& id) {{",
             f"    return new (std::nothrow) {proxy}(id);", "}", "",
             f"const std::type_info& {proxy}::typeId() const {{", f"    return typeid({proxy});", "}", "",
             f"void* {proxy}::castTo(const std::type_info& type) {{",
             f"    if (type == typeid({proxy})) return static_cast<{proxy}*>(this);",
             f"    return {base}::castTo(type);", "}", ""]
    if services.owns_slot(c):
        lines += [f"ORB_interface* {proxy}::localObject() {{", "    return local_.get();", "}", "",
                  f"void {proxy}::setLocalObject({c.name}_interface* object) {{",
                  "    local_.reset(object);", "    setStateWord(kNotFetched);", "}", ""]
    elif c.form == "interface":
        lines += [f"void {proxy}::setLocalObject({c.name}_interface* object) {{",
                  f"    {services.proxy_of(services.interface_base(c))}::setLocalObject(object);", "}", ""]
    if c.form == "interface":
        lines += [
                  f"{c.name}_interface* {proxy}::localInterface() {{",
                  "    ORB_interface* object = localObject();",
                  f"    return object == nullptr ? nullptr : dynamic_cast<{c.name}_interface*>(object);", "}", ""]
    once = c.base is None
    if c.image == "own":
        lines.append(f"void {proxy}::packObject(PackedObject& image) {{")
        if once:
            lines.append("    if (ORB_firstInImage(image, static_cast<ORB_proxy*>(this))) ORB_proxy::packObject(image);")
        else:
            lines.append(f"    {base}::packObject(image);")
        lines += [f"    image.putClassName({c.name}_classInfo.className);", "    image.endOfRecord();", "}", ""]
    if c.image in ("own", "seek"):
        lines.append(f"void {proxy}::unpackObject(PackedObject& image) {{")
        if once:
            lines.append("    if (ORB_firstInImage(image, static_cast<ORB_proxy*>(this))) ORB_proxy::unpackObject(image);")
        else:
            lines.append(f"    {base}::unpackObject(image);")
        lines += [f"    image.seekClass({c.name}_classInfo.className);", "}", ""]
    for member in c.interface_members:
        lines += [f"{declaration(member, proxy + '::')} {{",
                  f"    if ({c.name}_interface* local = localInterface()) return local->{member.operation}({call_arguments(member)});",
                  f"    return {base}::{member.operation}({call_arguments(member)});", "}", ""]
    for row in c.rows:
        if "handwritten" not in row.options:
            lines += stub_method(resolver, c, row)
    if c.form != "forwarding":
        lines += [f"int {proxy}::state2() {{"]
        if c.state2 == "local":
            lines.append("    if (localObject() != nullptr) return kPresent;")
        lines += [f"    return fetchImage({c.name}_classInfo);", "}", ""]
    return lines


def stub_method(resolver, c, row):
    proxy = services.proxy_of(c)
    answer = row.options.get("answer", "none")
    lines = [f"// {row.signature}", f"{declaration(row, proxy + '::')} {{"]
    if answer == "growth":
        lines.append("    const int before = ExceptionHandler::instance().count();")
    finish = answer_lines(row)
    call = f"{row.operation}({call_arguments(row)})"
    if c.form == "forwarding":
        lines += forward_lines(c, row, call, finish)
        lines += ["}", ""]
        return lines
    if c.form == "interface":
        local = f"{c.name}_interface* local = localInterface()"
        if row.result is not None:
            lines.append(f"    if ({local}) return local->{call};")
        else:
            lines += [f"    if ({local}) {{", f"        local->{call};"]
            lines += ["    " + line for line in finish] if finish else ["        return;"]
            lines.append("    }")
    lines += request_lines(resolver, c, row)
    lines += finish
    lines += ["}", ""]
    return lines


def answer_lines(row):
    """The closing lines of a void row's stub, by its answer."""
    if row.result is not None:
        return ["    return result;"]
    answer = row.options.get("answer", "none")
    if answer == "none":
        return []
    if answer == "growth":
        return ["    return ExceptionHandler::instance().count() > before ? -1 : 0;"]
    return [f"    return {answer};"]


def forward_lines(c, row, call, finish):
    if row.result is not None:
        return [f"    if (target_ != nullptr) return target_->{call};", f"    return {start_value(row)};"]
    lines = ["    if (target_ != nullptr) target_->" + call + ";"]
    return lines + finish


def request_lines(resolver, c, row):
    lines, names, after = [], [], []
    if row.result is not None:
        kind, value = stub_marshaller(resolver, row.result, c, True)
        lines.append(f"    {row.result.cpp} result = {start_value(row)};")
        extra = ', "orb__retval", 0' if row.result.kind == "handle" else ""
        if value != row.result.cpp:
            lines.append(f"    {value} resultValue = static_cast<{value}>(result);")
            after.append(f"    result = static_cast<{row.result.cpp}>(resultValue);")
            target = "resultValue"
        else:
            target = "result"
        lines += [f"    {kind} resultArg({KIND_OUTPUT}{extra});", f"    resultArg.value = &{target};"]
        names.append("&resultArg")
    for p in row.params:
        kind, value = stub_marshaller(resolver, p.type, c, False)
        arg = f"{p.name}Arg"
        mode = KIND_OUTPUT if p.output else KIND_INPUT
        lines.append(f"    {kind} {arg}({mode});")
        if value == p.type.cpp and p.by_ref:
            target = f"&{p.name}" if p.output else f"const_cast<{value}*>(&{p.name})"
        else:
            copy = f"static_cast<{value}>({p.name})" if value != p.type.cpp else p.name
            lines.append(f"    {value} {p.name}Value = {copy};")
            target = f"&{p.name}Value"
            if p.output:
                after.append(f"    {p.name} = static_cast<{p.type.cpp}>({p.name}Value);")
        lines.append(f"    {arg}.value = {target};")
        names.append(f"&{arg}")
    pointers = ", ".join(names + ["nullptr"])
    flags = " | ".join(flag for option, flag in INVOKE_FLAGS if option in row.options) or "0"
    lines += [f"    ORB_AbstractArgument* list[] = {{{pointers}}};", "    ORB_Args args(list, 0);",
              f"    ORB_Request request(ORB_proxy::id(), {c.name}_classInfo, {row.index}, &args);",
              f"    request.invoke({flags});"]
    lines += after
    return lines


def stub_members_of(resolver, c, row):
    found = []
    if row.result is not None:
        found.append(("result", stub_marshaller(resolver, row.result, c, True)[0], "kOutput", row.result))
    for p in row.params:
        found.append((p.name, stub_marshaller(resolver, p.type, c, False)[0],
                      "kOutput" if p.output else "kInput", p.type))
    return found


def dispatch_lines(resolver, c, row):
    n = row.index
    members = []
    if row.result is not None:
        members.append(("result", writers.marshaller(row.result, row, True), "kOutput", row.result))
    for p in row.params:
        members.append((writers.frame_member(p), writers.marshaller(p.type, row, False),
                        "kOutput" if p.output else "kInput", p.type))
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
    if c.serve == "newer":
        if row.result is not None:
            lines.append(f"    f.result.value = {writers.reset_value(row.result)};")
        for p in row.params:
            if p.output:
                lines.append(f"    f.{writers.frame_member(p)}.value = {writers.reset_value(p.type) if p.type.kind != 'enum' else '0'};")
    missing = "nullptr" if c.serve == "newer" else "&f.args"
    lines += ["    const OBID id = ORB_Args::unpackRequest(target, in, &f.args);",
              f"    const {c.name} handle(id);",
              f"    if (handle.isNull()) return {missing};",
              f"    {services.proxy_of(c)}* object = handle.operator->();"]
    if c.form == "plain":
        lines += [f"    auto* serving = dynamic_cast<{c.name}_serving*>(object->localObject());",
                  "    if (serving == nullptr) return &f.args;"]
        receiver = "serving"
    else:
        receiver = "object"
    arguments, after = [], []
    for p in row.params:
        value = f"f.{writers.frame_member(p)}.value"
        if p.type.kind == "enum":
            temp = f"{p.name}_value"
            if p.output:
                lines.append(f"    {p.type.cpp} {temp} = static_cast<{p.type.cpp}>({value});")
                after.append(f"    {value} = static_cast<int>({temp});")
                arguments.append(temp)
            else:
                arguments.append(f"static_cast<{p.type.cpp}>({value})")
        else:
            arguments.append(value)
    call = f"{receiver}->{row.operation}({', '.join(arguments)})"
    lines.append(f"    f.result.value = {call};" if row.result is not None else f"    {call};")
    lines += after
    lines += ["    return &f.args;", "}", ""]
    row.served_members = members
    return lines


# ---------------------------------------------------------------------------------------------
# The dump of the method tables

def members_text(members):
    return " ".join(f"{name[len('arg_'):] if name.startswith('arg_') else name}:{kind}/{1 if mode == 'kInput' else 2}"
                    for name, kind, mode, _ in members)


def dump_lines(c):
    options = [f"form {c.form}", f"base {c.base_name}{'' if c.base_virtual else ' nonvirtual'}",
               f"state {c.state}", f"image {c.image}"]
    if c.state2 != "local":
        options.append(f"state2 {c.state2}")
    if c.stub_header is not None:
        options.append(f"header {c.stub_header}")
    if c.serve:
        options.append(f"serve {c.serve}")
    lines = [f"{c.name} service {' '.join(options)} rows {len(c.rows) + 1}{' tests' if c.tests else ''}",
             '  0 "_packObject()"']
    for row in c.rows:
        args = members_text(row.members)
        flags = [key if value is True else f"{key}={value}" for key, value in sorted(row.options.items())]
        if row.overrides is not None:
            flags.append(f"overrides {row.overrides.name}")
        if c.serve:
            flags.append(f"| served {members_text(row.served_members)}".rstrip())
        lines.append(" ".join(w for w in [f"  {row.index} {writers.cpp_string(row.signature)}", args] + flags if w))
    return lines
