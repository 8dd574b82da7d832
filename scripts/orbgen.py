#!/usr/bin/env python3
"""orbgen: writes the generated ORB code of one library from its class descriptions.

The build runs it (cmake/Stratmig.cmake, stratmig_generate) on the description files of one
library and it writes into the build tree only; nothing it writes is committed or edited by
hand. For every class it writes the handle header, the class file (descriptor, method table,
handle instance, factory, castTo, packObject, dispatch functions, exit routine) and, for a
marshalled class, the marshaller header; for the library a types header, the registration
functions and a dump of the method tables.

This script reads the options and runs the modules beside it: orbgen_descriptions.py reads the
descriptions into the model, orbgen_checks.py checks and resolves them, orbgen_writers.py writes
the files; orbgen_services.py and orbgen_service_stubs.py do the same for service entries,
orbgen_repository.py writes the implementation side (--implementations) and orbgen_rows.py the
table rows of the classes that describe one.

Usage:
    orbgen.py --library NAME --output DIR [--list | --check] [--import LIBRARY=FILE]...
              DESCRIPTION...
    orbgen.py --messages --output DIR [--list] CATALOGUE...

  --messages  writes the named message numbers of each message catalogue file, one header
           per module (orbgen_messages.py).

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
    from the signature's) and reset=EXPR (the value the result is reset to before each call).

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

A class whose objects are rows of a table describes its table and columns with the items
"table", "columns", "column", "rowbase", "own" and "rowcode", described in
scripts/orbgen_rows.py.

Refused, with the file and line: a row count that does not match the rows, a duplicate row
index or signature, an unknown type or base, an unparsable signature, one operation with two
result types for one parameter list within one class (overloads may differ), an unknown item or option, a class of the program that names
a class of the test build only, a class without cast bases. The checks are per class: two classes may each have an
operation of one name with different results.
"""

import argparse
import os
import sys

from orbgen_checks import check
from orbgen_descriptions import DescriptionError, Library
from orbgen_writers import generate
import orbgen_messages


def messages_main(argv):
    parser = argparse.ArgumentParser(description="Writes the named message numbers of the catalogue.")
    parser.add_argument("--messages", action="store_true", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("catalogues", nargs="+")
    args = parser.parse_args(argv)
    try:
        files = orbgen_messages.generate(args.catalogues, args.output)
    except orbgen_messages.CatalogueError as e:
        print(e, file=sys.stderr)
        return 1
    except OSError as e:
        print(f"orbgen: {e}", file=sys.stderr)
        return 1
    if args.list:
        for relative in sorted(files):
            print(f"header {os.path.join(args.output, relative)}")
        return 0
    orbgen_messages.write(files, args.output)
    return 0


def main(argv):
    if "--messages" in argv:
        return messages_main(argv)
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
