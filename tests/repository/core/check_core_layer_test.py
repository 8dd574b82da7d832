#!/usr/bin/env python3
"""The check that keeps repository/core a layer (scripts/check_core_layer.py), run on source
trees and libraries made here: an include of a higher folder's header fails it, naming the file,
the line and the header, while the core's own and the generated headers pass; a symbol that the
core library needs from a higher folder's own object fails it, naming the symbol and both
objects, while one that a generated class file defines passes.

Usage: check_core_layer_test.py CHECK_SCRIPT COMPILER ARCHIVER
"""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = COMPILER = ARCHIVER = None


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def source_tree(root, core_files):
    """A source tree whose repository/core holds core_files (name -> text), with one own source
    in every higher folder."""
    for folder in ("corporate", "project", "version", "files", "diagram", "fileinfo"):
        write(os.path.join(root, "repository", folder, "Own_%s.cpp" % folder), "int own_%s() { return 1; }\n" % folder)
    write(os.path.join(root, "repository", "core", "Plain.cpp"), '#include "repository/core/Plain.h"\n')
    for name, text in core_files.items():
        write(os.path.join(root, "repository", "core", name), text)


def run_check(*arguments):
    return subprocess.run([sys.executable, SCRIPT, *arguments], capture_output=True, text=True)


def archive(directory, library, sources):
    """library built from sources (name -> text), each compiled as name.o like CMake's objects."""
    objects = []
    for name, text in sources.items():
        source = os.path.join(directory, name)
        write(source, text)
        obj = source + ".o"
        subprocess.run([COMPILER, "-c", source, "-o", obj], check=True)
        objects.append(obj)
    path = os.path.join(directory, library)
    subprocess.run([ARCHIVER, "rcs", path, *objects], check=True)
    return path


class IncludeCheckTest(unittest.TestCase):
    def test_core_and_generated_headers_pass(self):
        with tempfile.TemporaryDirectory() as root:
            source_tree(root, {"Uses.cpp": '#include "repository/Corporate_operations.h"\n'
                                           '#include "repository/core/HandleAccess.h"\n'
                                           '#include "repository/generated/MatrixTransfer.h"\n'})
            result = run_check("--source", root)
            self.assertEqual(result.returncode, 0, result.stderr)

    def test_a_higher_header_is_named_with_file_and_line(self):
        cases = [
            ("Bad.cpp", '#include "base/String.h"\n#include "repository/corporate/Corporate_proxy.h"\n', 2,
             "repository/corporate/Corporate_proxy.h"),
            ("Bad.h", '#pragma once\n#  include <repository/fileinfo/FIGraph.h>\n', 2, "repository/fileinfo/FIGraph.h"),
            ("Other.cpp", '#include "repository/version/SystemVersion_proxy.h"\n', 1,
             "repository/version/SystemVersion_proxy.h"),
        ]
        for name, text, line, header in cases:
            with self.subTest(name=name), tempfile.TemporaryDirectory() as root:
                source_tree(root, {name: text})
                result = run_check("--source", root)
                self.assertEqual(result.returncode, 1)
                self.assertIn("repository/core/%s:%d: includes %s" % (name, line, header), result.stderr)

    def test_every_include_is_named(self):
        with tempfile.TemporaryDirectory() as root:
            source_tree(root, {"Two.cpp": '#include "repository/project/Project_proxy.h"\n'
                                          '#include "repository/files/Item_proxy.h"\n'})
            result = run_check("--source", root)
            self.assertEqual(result.returncode, 1)
            self.assertIn("Two.cpp:1: includes repository/project/Project_proxy.h", result.stderr)
            self.assertIn("Two.cpp:2: includes repository/files/Item_proxy.h", result.stderr)

    def test_a_missing_core_folder_cannot_be_checked(self):
        with tempfile.TemporaryDirectory() as root:
            self.assertEqual(run_check("--source", root).returncode, 2)


class LinkCheckTest(unittest.TestCase):
    CORE = {"Core.cpp": "int own_corporate();\nint generated_part();\n"
                        "int core_calls() { return own_corporate() + generated_part(); }\n"}

    def libraries(self, directory, repository_sources):
        core = archive(os.path.join(directory, "core"), "libcore.a", self.CORE)
        repository = archive(os.path.join(directory, "repository"), "librepository.a", repository_sources)
        return core, repository

    def test_a_symbol_of_a_higher_object_is_named(self):
        with tempfile.TemporaryDirectory() as root:
            source_tree(root, {})
            core, repository = self.libraries(root, {
                "Own_corporate.cpp": "int own_corporate() { return 1; }\n",
                "dgenerated.cpp": "int generated_part() { return 2; }\n"})
            result = run_check("--source", root, "--core-library", core, "--repository-library", repository)
            self.assertEqual(result.returncode, 1)
            self.assertIn("Core.cpp.o needs own_corporate(), defined by Own_corporate.cpp.o", result.stderr)
            self.assertNotIn("generated_part", result.stderr)

    def test_symbols_of_generated_objects_pass(self):
        with tempfile.TemporaryDirectory() as root:
            source_tree(root, {})
            core, repository = self.libraries(root, {
                "dgenerated.cpp": "int generated_part() { return 2; }\nint own_corporate() { return 1; }\n"})
            result = run_check("--source", root, "--core-library", core, "--repository-library", repository)
            self.assertEqual(result.returncode, 0, result.stderr)

    def test_a_missing_library_cannot_be_checked(self):
        with tempfile.TemporaryDirectory() as root:
            source_tree(root, {})
            result = run_check("--source", root, "--core-library", os.path.join(root, "none.a"),
                               "--repository-library", os.path.join(root, "none.a"))
            self.assertEqual(result.returncode, 2)


if __name__ == "__main__":
    SCRIPT, COMPILER, ARCHIVER = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1])
