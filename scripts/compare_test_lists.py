#!/usr/bin/env python3
"""Compares the tests of two build trees: every CTest entry of the old one must be in the new
one, and every GoogleTest test that an old entry runs must be run by the new entry of the same
name. Prints what was lost and ends with 1 if anything was, else prints the counts and ends
with 0. Either side may be a listing saved before (a build's test programs need not be kept).

    python3 scripts/compare_test_lists.py OLD_BUILD|OLD.json NEW_BUILD|NEW.json
    python3 scripts/compare_test_lists.py --save LISTING.json BUILD
"""
import json
import os
import subprocess
import sys


def ctest_entries(build):
    """{name: (command, environment)} of the build's CTest entries."""
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    entries = {}
    for test in json.loads(listing)["tests"]:
        environment = {}
        for prop in test.get("properties", []):
            if prop["name"] == "ENVIRONMENT":
                environment = dict(item.split("=", 1) for item in prop["value"])
        entries[test["name"]] = (test.get("command", []), environment)
    return entries


def gtest_names(command, environment):
    """The "Suite.Test" names a GoogleTest command runs."""
    listing = subprocess.run(command + ["--gtest_list_tests"], check=True, capture_output=True,
                             text=True, env={**os.environ, **environment}).stdout
    names, suite = set(), ""
    for line in listing.splitlines():
        word = line.split("#")[0].strip()
        if not word:
            continue
        if line.startswith(" "):
            names.add(suite + word)
        else:
            suite = word
    return names


def tests_of(build):
    """{entry name: set of the GoogleTest names it runs (empty for another program)}."""
    build = os.path.realpath(build)
    found = {}
    for name, (command, environment) in ctest_entries(build).items():
        program = os.path.realpath(command[0]) if command else ""
        inside = program.startswith(build + os.sep)
        found[name] = gtest_names(command, environment) if inside else set()
    return found


def read(side):
    """The tests of a build tree, or of a listing saved by --save."""
    if os.path.isdir(side):
        return tests_of(side)
    with open(side) as listing:
        return {name: set(names) for name, names in json.load(listing).items()}


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--save":
        with open(sys.argv[2], "w") as listing:
            json.dump({name: sorted(names) for name, names in tests_of(sys.argv[3]).items()}, listing, indent=1)
        return 0
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    old, new = read(sys.argv[1]), read(sys.argv[2])
    lost = [name for name in sorted(old) if name not in new]
    lost += [f"{name} {test}" for name in sorted(old) if name in new
             for test in sorted(old[name] - new[name])]
    for item in lost:
        print("lost:", item)
    count = lambda tests: sum(len(names) for names in tests.values())
    print(f"CTest entries {len(old)} -> {len(new)}, GoogleTest tests {count(old)} -> {count(new)}, "
          f"lost {len(lost)}")
    return 1 if lost else 0


if __name__ == "__main__":
    sys.exit(main())
