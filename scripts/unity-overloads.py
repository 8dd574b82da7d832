#!/usr/bin/env python3
"""Lists the functions of anonymous namespaces that stand under one name, with different
parameters, in more than one source of a library.

In a unity batch such functions become overloads of each other, and a call may bind to the
other file's function without a word (a redefinition or an ambiguity, by contrast, fails the
build). Run it on a build whose libraries compile file by file (a developer's build, unity off):
    python3 scripts/unity-overloads.py build/plain
It prints one line per such name and exits with 1 when there is one.
"""
import collections
import os
import re
import subprocess
import sys

FUNCTION = re.compile(r"\(anonymous namespace\)::([A-Za-z_][A-Za-z0-9_]*)(\(.*)$")


def library_objects(build):
    """The object files of each library, by library target."""
    objects = collections.defaultdict(list)
    for root, _, files in os.walk(os.path.join(build, "CMakeFiles")):
        target = re.search(r"CMakeFiles/(stratmig_[a-z_]+)\.dir", root)
        if target and "/Unity" not in root:
            objects[target.group(1)] += [os.path.join(root, f) for f in files if f.endswith(".o")]
    return objects


def overload_sets(objects):
    """name -> {parameters -> sources} for the anonymous functions of the objects."""
    found = collections.defaultdict(lambda: collections.defaultdict(set))
    for path in objects:
        symbols = subprocess.run(["nm", "-C", path], capture_output=True, text=True, check=True).stdout
        source = os.path.basename(path)[: -len(".cpp.o")]
        for line in symbols.splitlines():
            fields = line.split(" ", 2)
            match = len(fields) == 3 and fields[1] in "tTwW" and FUNCTION.match(fields[2])
            if match:
                found[match.group(1)][match.group(2)].add(source)
    return found


def main():
    listed = 0
    for library, objects in sorted(library_objects(sys.argv[1]).items()):
        for name, forms in sorted(overload_sets(objects).items()):
            if len(forms) > 1 and len(set().union(*forms.values())) > 1:
                listed += 1
                print(f"{library}: {name}: " + " | ".join(
                    f"{parameters} in {' '.join(sorted(sources))}" for parameters, sources in forms.items()))
    return 1 if listed else 0


if __name__ == "__main__":
    sys.exit(main())
