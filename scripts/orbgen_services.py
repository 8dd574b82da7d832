"""orbgen_services: the service entries of the ORB generator (scripts/orbgen.py).

A service is an ORB object this program calls, and sometimes serves: one description gives its
descriptor and method table, its handle, its client stub X_proxy, its abstract interface
X_interface and, when asked, the served table that a serving process installs with
BOA::setClassImplementation. The description reader (scripts/orbgen_descriptions.py) reads
the entries through read_service and the checks (scripts/orbgen_checks.py) check them through
check_services; this module holds the syntax, the reading and the checks of the entries, and
scripts/orbgen_service_stubs.py writes them through write_service.

SERVICE SYNTAX

    service ORBClient
      base      ORBProcess              the base: a described service, "ORB_proxy" (a virtual
                                        base) or "ORB_proxy nonvirtual"
      state     3                       factory state: the state the stub made from an OBID
                                        enters the dictionary with (default 3)
      form      interface               interface (default): X_interface, and every method
                                        calls an attached implementation in-process, else
                                        sends (the topmost interface stub holds the
                                        attached implementation, the stubs below it attach
                                        theirs there and add no field); plain: no
                                        interface, non-virtual methods that
                                        always send; forwarding: the methods call the object
                                        of this process named by "forward", never send
      forward   LockCallBack services/LockCallBack.h
                                        forwarding: the target class and its header (the
                                        stub keeps a pointer to it, not owned: setTarget)
      uses      services/Extra.h        a header the stub header includes (the types of
                                        hand-written members)
      interface int "state()"           an interface member before the rows: pure in
                                        X_interface; the stub's state() asks it when an
                                        implementation is attached, else the base stub's
      member    virtual "BrokerImplem broker()"
                                        a hand-written stub member, declared in description
                                        order, virtual or plain; its body is written by hand;
                                        "member handle TEXT" declares it in the handle class
                                        instead (as "static LockManager instance()")
      header    services/RemoteFile_proxy.h
                                        the stub class is declared by hand in this header
                                        (its own fields and members beside the generated
                                        ones); no stub header is written, the class file
                                        still defines the generated members. Its handwritten
                                        rows are table rows only: their signatures are the
                                        table's texts and are not read as C++
      state2    image                   local (default): state2 answers 2 for an attached
                                        implementation, else fetches the image; image: it
                                        always fetches the image (no in-process shortcut)
      image     own                     own (default): packObject writes the class record
                                        (the base part once per image) and unpackObject seeks
                                        it; seek: unpackObject seeks a record it does not
                                        pack; none: the base's packing
      serve     newer                   a served table X_servedMethods: newer (results reset
                                        before each call, null for a target not served here)
                                        or older (the list is always answered); a plain
                                        service's dispatch calls X_serving on the stub's
                                        attached object (none attached: no call)
      rows      4                       method-table rows, row 0 included
      enum, flags, alias, orbclass, stem, tests   as for a class
      row 1 BrokerImplemServer "server()"
      row 3 int "setCommandLine(String const & cmdLine)" start=-1

    Rows keep description order in the table; an index may differ from the position. Row
    options: start=EXPR (the stub's result before the call; default -1 for int, 0 for an
    integer alias, else the empty value), oneway (sent with flag 0x10, no reply awaited;
    the method-table row is marked one-way, so that the serving side writes none), stops
    (the call stops its server: sent with flag 0x20, after which the client's ORB asks that
    server nothing more, so no command-line registration follows its reply), handwritten (declared, its body written by hand), answer=none|growth|CONSTANT (a void
    row's stub answer: nothing, 0 or -1 by the error stack's growth, or a constant),
    nonvirtual (an interface service's stub method that is a plain member; the interface
    keeps it pure), export=NAME (the C++ name of the operation when the signature's would
    clash with a stub member, as "id()" with the stub's identifier). A row
    whose signature a base service declares goes out under this service's class and index;
    the inherited ones go out under the declaring service.
"""

import re

from orbgen_descriptions import ClassEntry, DescriptionError, Row, read_class_item, read_row
import orbgen_checks as checks

SERVICE_ROW_FLAGS = ("oneway", "stops", "handwritten", "nonvirtual")
SERVICE_ROW_VALUES = ("start", "answer", "export")
STATE2_FORMS = ("local", "image")
DELEGATED_ITEMS = ("state", "rows", "enum", "flags", "alias", "orbclass", "stem", "tests")
FORMS = ("interface", "plain", "forwarding")
IMAGES = ("own", "seek", "none")
SERVES = ("newer", "older")
DEFAULT_FACTORY_STATE = 3


def service_entry_class():
    class ServiceEntry(ClassEntry):
        def __init__(self, name, where):
            super().__init__(name, where)
            self.service = True
            self.kind = "service"
            self.base_name = "ORB_proxy"
            self.base_virtual = True
            self.form = "interface"
            self.forward = None          # (class, header)
            self.uses = []
            self.interface_members = []  # Row-like (result text, signature)
            self.members = []            # (virtual?, text)
            self.handle_members = []     # texts declared in the handle class
            self.image = "own"
            self.serve = None
            self.state = DEFAULT_FACTORY_STATE
            self.stub_header = None      # a hand-written stub declaration
            self.state2 = "local"
    return ServiceEntry


def is_service(c):
    return getattr(c, "service", False)


# ---------------------------------------------------------------------------------------------
# Reading

def read_service(library, head, items):
    if len(head.words) != 2:
        raise DescriptionError(head.where, "a service entry is: service NAME")
    c = service_entry_class()(head.words[1], head.where)
    c.origin = library.origin
    library.declare(c.name, head.where)
    for item in items:
        read_service_item(c, item)
    if c.rows_declared is None:
        raise DescriptionError(head.where, f"service {c.name} gives no row count")
    if c.form == "forwarding" and c.forward is None:
        raise DescriptionError(head.where, f'forwarding service {c.name} names no target (say "forward CLASS HEADER")')
    if c.interface_members and c.form != "interface":
        raise DescriptionError(c.interface_members[0].where, f"service {c.name} has no interface for its member")
    library.classes.append(c)


def read_service_item(c, item):
    keyword, rest = item.words[0], item.words[1:]
    if keyword == "base" and rest and (len(rest) == 1 or rest[1:] == ["nonvirtual"]):
        c.base_name, c.base_virtual = rest[0], len(rest) == 1
        if not c.base_virtual and c.base_name != "ORB_proxy":
            raise DescriptionError(item.where, "only ORB_proxy is a non-virtual base")
    elif keyword == "form" and len(rest) == 1 and rest[0] in FORMS:
        c.form = rest[0]
    elif keyword == "forward" and len(rest) == 2:
        c.forward = (rest[0], rest[1])
    elif keyword == "uses" and rest:
        c.uses += rest
    elif keyword == "interface" and len(rest) == 2:
        c.interface_members.append(Row(item.where, 0, rest[0], rest[1], {}))
    elif keyword == "member" and len(rest) == 2 and rest[0] in ("virtual", "plain"):
        c.members.append((rest[0] == "virtual", rest[1]))
    elif keyword == "member" and len(rest) == 2 and rest[0] == "handle":
        c.handle_members.append(rest[1])
    elif keyword == "image" and len(rest) == 1 and rest[0] in IMAGES:
        c.image = rest[0]
    elif keyword == "serve" and len(rest) == 1 and rest[0] in SERVES:
        c.serve = rest[0]
    elif keyword == "header" and len(rest) == 1:
        c.stub_header = rest[0]
    elif keyword == "state2" and len(rest) == 1 and rest[0] in STATE2_FORMS:
        c.state2 = rest[0]
    elif keyword == "row" and len(rest) >= 3:
        c.rows.append(read_row(item, SERVICE_ROW_FLAGS, SERVICE_ROW_VALUES))
    elif keyword in DELEGATED_ITEMS:
        read_class_item(c, item)
    else:
        raise DescriptionError(item.where, f'cannot read the service item "{" ".join(item.words)}"')


# ---------------------------------------------------------------------------------------------
# Checking

def check_services(resolver, library):
    services = [c for c in library.classes if is_service(c)]
    for c in services:
        check_service(resolver, c)
    for c in services:
        link_base(resolver, c)
    for c in services:
        find_overrides(c)
        if not c.tests:
            checks.check_program_class(resolver, c)


def check_service(resolver, c):
    declared, where = c.rows_declared
    if declared != len(c.rows) + 1:
        raise DescriptionError(where, f"row count mismatch: rows {declared}, but the service has "
                                           f"{len(c.rows) + 1} rows with row 0")
    by_index, by_signature = {}, {}
    for row in c.rows:
        if row.index == 0:
            raise DescriptionError(row.where, 'row 0 is "_packObject()"')
        if row.index in by_index:
            raise DescriptionError(row.where, f"duplicate row index {row.index} (first on line {by_index[row.index].where[1]})")
        by_index[row.index] = row
        key = signature_key(row.signature)
        if key in by_signature:
            raise DescriptionError(row.where, f'duplicate signature "{row.signature}" (first on line {by_signature[key].where[1]})')
        by_signature[key] = row
        resolve_row(resolver, c, row)
        check_answer(row)
    for member in c.interface_members:
        resolve_row(resolver, c, member)
    c.wire_types = {}


def resolve_row(resolver, c, row):
    row.result = None if row.result_text == "void" else resolver.parse(row.result_text, row.where, c)
    row.overrides = None
    if table_only(c, row):
        m = re.fullmatch(r"\s*([A-Za-z_]\w*)\s*\(.*\)\s*", row.signature)
        if not m:
            raise DescriptionError(row.where, f'unparsable signature "{row.signature}"')
        row.operation, row.params = m.group(1), []
        return
    row.operation, row.params = resolver.signature(row, c)
    row.operation = row.options.get("export", row.operation)


def table_only(c, row):
    """A handwritten row of a hand-declared stub: its signature is the table's text only."""
    return getattr(c, "stub_header", None) is not None and "handwritten" in row.options


def proxy_of(c):
    return f"{c.name}_proxy"



def stub_header(c):
    """The include path of a service's stub declaration."""
    return c.stub_header or f"{c.origin}/{proxy_of(c)}.h"


def check_answer(row):
    answer = row.options.get("answer")
    if answer is None:
        return
    if row.result is not None:
        raise DescriptionError(row.where, "only a void row has an answer")
    if answer not in ("none", "growth") and not re.fullmatch(r"-?\d+", answer):
        raise DescriptionError(row.where, f'answer "{answer}": say none, growth or a number')


def link_base(resolver, c):
    c.base = None
    if c.base_name == "ORB_proxy":
        return
    base = resolver.classes.get(c.base_name)
    if base is None or not is_service(base):
        raise DescriptionError(c.where, f'unknown base service "{c.base_name}"')
    c.base = base
    seen, walk = {c.name}, base
    while walk is not None:
        if walk.name in seen:
            raise DescriptionError(c.where, f"service {c.name} is its own base")
        seen.add(walk.name)
        walk = getattr(walk, "base", None)


def signature_key(text):
    return " ".join(text.split())


def ancestors(c):
    walk = c.base
    while walk is not None:
        yield walk
        walk = walk.base


def find_overrides(c):
    for row in c.rows:
        key = signature_key(row.signature)
        for base in ancestors(c):
            if any(signature_key(r.signature) == key for r in base.rows):
                row.overrides = base
                break


def owns_slot(c):
    """Whether the stub holds the attached implementation itself: an interface service whose
    bases have none. Below it the stubs keep theirs in that one slot, so a stub has one
    attached implementation whichever level's interface it was given through."""
    return c.form == "interface" and interface_base(c) is None


def interface_base(c):
    """The nearest ancestor with an interface, or None (ORB_interface)."""
    for base in ancestors(c):
        if base.form == "interface":
            return base
    return None
