#!/usr/bin/env python3
"""Keeps repository/core a layer below the repository classes of the subsystem folders.

The core reaches the corporate, project, version, file, diagram and file-information classes
only through their generated handles and interfaces and the core's own interfaces (SystemCalls,
ItemKeeperCalls, ...). Two checks keep it so:

  - no file of repository/core/ includes a header of repository/corporate/, project/,
    version/, files/, diagram/ or fileinfo/: each such include is named with its file and
    line;
  - given the core library and the repository library (--core-library, --repository-library),
    no symbol that the core library needs is defined only by an object of those folders' own
    sources (the generated class files, which the core compiles against, may define them):
    each such symbol is named with the core object that needs it and the object that defines it.

Exit status 0 when both hold, 1 with the findings on standard error, 2 when the check cannot
run (a missing folder, library or nm).
"""
import argparse
import os
import re
import subprocess
import sys

HIGHER_FOLDERS = ("corporate", "project", "version", "files", "diagram", "fileinfo")
FORBIDDEN_INCLUDE = re.compile(
    r'^\s*#\s*include\s*[<"](repository/(?:%s)/[^">]+)[">]' % "|".join(HIGHER_FOLDERS))
# nm's letters for a symbol an object defines for the linker to bind to; weak definitions
# (inline functions, templates, vtables without a key function) may be had from any object.
STRONG_DEFINITIONS = set("TDBRG")


def forbidden_includes(core_folder):
    """(file, line number, header) of every include of a higher folder's header."""
    found = []
    for name in sorted(os.listdir(core_folder)):
        path = os.path.join(core_folder, name)
        if not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = FORBIDDEN_INCLUDE.match(line)
                if match:
                    found.append((path, number, match.group(1)))
    return found


def archive_symbols(library, *options):
    """(object, letter, symbol) of each symbol of nm's portable listing of the archive."""
    result = subprocess.run(["nm", "-A", "-P", *options, library], capture_output=True, text=True, check=True)
    symbols = []
    for line in result.stdout.splitlines():
        # "<archive>[<object>]: <symbol> <letter> [<value> <size>]"
        head, _, rest = line.partition("]: ")
        fields = rest.split()
        if "[" not in head or len(fields) < 2:
            continue
        symbols.append((head.rsplit("[", 1)[1], fields[1], fields[0]))
    return symbols


def higher_objects(source_root):
    """The archive member names of the higher folders' own sources (X.cpp -> X.cpp.o)."""
    names = set()
    for folder in HIGHER_FOLDERS:
        directory = os.path.join(source_root, "repository", folder)
        for name in os.listdir(directory):
            if name.endswith(".cpp"):
                names.add(name + ".o")
    return names


def demangled(symbol):
    result = subprocess.run(["c++filt", symbol], capture_output=True, text=True)
    return result.stdout.strip() or symbol


def higher_link_needs(source_root, core_library, repository_library):
    """(core object, symbol, defining object) of every symbol the core needs from a higher
    folder's own object."""
    own = {symbol for _, letter, symbol in archive_symbols(core_library, "--defined-only")
           if letter != "U"}
    needed = {}
    for obj, letter, symbol in archive_symbols(core_library, "--undefined-only"):
        if letter == "U" and symbol not in own:
            needed.setdefault(symbol, obj)
    higher = higher_objects(source_root)
    strong_elsewhere = set()
    from_higher = {}
    for obj, letter, symbol in archive_symbols(repository_library, "--defined-only"):
        if symbol not in needed or letter not in STRONG_DEFINITIONS:
            continue
        if obj in higher:
            from_higher.setdefault(symbol, obj)
        else:
            strong_elsewhere.add(symbol)
    return sorted((needed[symbol], symbol, obj) for symbol, obj in from_higher.items()
                  if symbol not in strong_elsewhere)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--core-library", help="the built core library (libstratmig_repository_core.a)")
    parser.add_argument("--repository-library", help="the built repository library (libstratmig_repository.a)")
    args = parser.parse_args()
    core_folder = os.path.join(args.source, "repository", "core")
    if not os.path.isdir(core_folder):
        print("no folder %s" % core_folder, file=sys.stderr)
        return 2
    failed = False
    for path, number, header in forbidden_includes(core_folder):
        print("%s:%d: includes %s, a header of a layer above repository/core"
              % (os.path.relpath(path, args.source), number, header), file=sys.stderr)
        failed = True
    if args.core_library or args.repository_library:
        for library in (args.core_library, args.repository_library):
            if not library or not os.path.isfile(library):
                print("no library %s" % library, file=sys.stderr)
                return 2
        try:
            needs = higher_link_needs(args.source, args.core_library, args.repository_library)
        except (OSError, subprocess.CalledProcessError) as error:
            print("nm failed: %s" % error, file=sys.stderr)
            return 2
        for core_object, symbol, defining in needs:
            print("%s needs %s, defined by %s above repository/core"
                  % (core_object, demangled(symbol), defining), file=sys.stderr)
            failed = True
    if failed:
        return 1
    linked = " and needs no object" if args.core_library else ""
    print("repository/core includes no header%s of the folders above it" % linked)
    return 0


if __name__ == "__main__":
    sys.exit(main())
