#!/usr/bin/env python3
"""The generator's service entries: their refusals as one table, the row options that name an
operation or make it a plain member, the one-way and stopping rows' flags and tables,
hand-written handle members, the operations an interface re-declares, the service handle headers
including nothing heavy, and
the method tables of the services and of the test services against their golden dumps.

Usage: orbgen_services_test.py ORBGEN_SCRIPT GENERATED_DIR GOLDEN_DIR
"""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = GENERATED = GOLDEN = None

# A valid pair of services that each case changes; lines are numbered from 1 in the file.
GOOD = """\
service Root
  rows 3
  row 1 int "count()"
  row 2 void "touch()" answer=growth
service Leaf
  base Root
  form plain
  rows 2
  row 1 String "name(int n)" start="String(\\"?\\")"
"""

# (what, description text, line, message)
REFUSALS = [
    ("row count mismatch", GOOD.replace("rows 3", "rows 4"), 2,
     "row count mismatch: rows 4, but the service has 3 rows with row 0"),
    ("duplicate index", GOOD.replace('row 2 void', 'row 1 void'), 4, "duplicate row index 1 (first on line 3)"),
    ("duplicate signature", GOOD.replace('"touch()"', '"count()"'), 4,
     'duplicate signature "count()" (first on line 3)'),
    ("row 0", GOOD.replace('row 1 int', 'row 0 int'), 3, 'row 0 is "_packObject()"'),
    ("unknown base service", GOOD.replace("base Root", "base Trunk"), 5, 'unknown base service "Trunk"'),
    ("a class as base", "class Trunk\n  header t.h\n  rows 1\n  cast ORB_proxy\n" + GOOD.replace("base Root", "base Trunk"),
     9, 'unknown base service "Trunk"'),
    ("its own base", GOOD.replace("service Root\n", "service Root\n  base Leaf\n"), 6, "service Leaf is its own base"),
    ("non-virtual service base", GOOD.replace("base Root", "base Root nonvirtual"), 6,
     "only ORB_proxy is a non-virtual base"),
    ("forwarding without target", GOOD.replace("form plain", "form forwarding"), 5,
     'forwarding service Leaf names no target (say "forward CLASS HEADER")'),
    ("interface member without interface", GOOD.replace("form plain", "form plain\n  interface int \"state()\""), 8,
     "service Leaf has no interface for its member"),
    ("answer of a row with a result", GOOD.replace('"count()"', '"count()" answer=0'), 3, "only a void row has an answer"),
    ("unknown answer", GOOD.replace("answer=growth", "answer=always"), 4,
     'answer "always": say none, growth or a number'),
    ("class row option", GOOD.replace('"count()"', '"count()" objarg'), 3, 'unknown row option "objarg"'),
    ("unknown item", GOOD + "  colour blue\n", 10, 'cannot read the service item "colour blue"'),
    ("unknown form", GOOD.replace("form plain", "form remote"), 7, 'cannot read the service item "form remote"'),
    ("unknown serve form", GOOD.replace("form plain", "serve newest"), 7, 'cannot read the service item "serve newest"'),
    ("unknown result type", GOOD.replace('row 1 int', 'row 1 Gadget'), 3, 'unknown type "Gadget"'),
    ("no row count", GOOD.replace("  rows 2\n", ""), 5, "service Leaf gives no row count"),
    ("unknown state2 form", GOOD.replace("form plain", "state2 cached"), 7,
     'cannot read the service item "state2 cached"'),
    ("a hand-declared stub's generated row is read as C++",
     GOOD.replace("form plain", "header x/Leaf_proxy.h").replace('"name(int n)"', '"name(int)"'), 9,
     'unparsable signature "name(int)"'),
]

# A service whose stub is declared by hand, with a table-only row and no in-process shortcut.
HANDWRITTEN = """\
service Remote
  header  x/Remote_proxy.h
  state   2
  state2  image
  form    plain
  rows    2
  row 1 int "fetch(PathName, Mode, kind)" handwritten
"""


def run(directory, text, *options):
    path = os.path.join(directory, "case.orb")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    output = os.path.join(directory, "out")
    done = subprocess.run([sys.executable, SCRIPT, "--library", "case", "--output", output, *options, path],
                          capture_output=True, text=True)
    return done, path, output


class Refusals(unittest.TestCase):
    def test_each_refusal_names_file_and_line(self):
        for what, text, line, message in REFUSALS:
            with self.subTest(what), tempfile.TemporaryDirectory() as directory:
                done, path, output = run(directory, text, "--check")
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stderr.strip(), f"{path}:{line}: error: {message}")
                self.assertFalse(os.path.exists(output))

    def test_the_good_description_is_written(self):
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, GOOD)
            self.assertEqual(done.returncode, 0, done.stderr)
            written = sorted(os.listdir(os.path.join(output, "case")))
            for name in ("Root.h", "Root_proxy.h", "Root_interface.h", "droot.cpp", "Leaf.h", "Leaf_proxy.h", "dleaf.cpp"):
                self.assertIn(name, written)
            self.assertNotIn("Leaf_interface.h", written, "a plain service has no interface")
            self.assertNotIn("Root_serving.h", written)


# A service whose row names its C++ operation and one whose stub method is a plain member.
NAMED = """\
service Record
  rows 4
  row 1 "unsigned short" "id()" export=number
  row 2 String "contents()" nonvirtual
  row 3 int "find(int id)"
"""


class RowOptions(unittest.TestCase):
    def written(self, name):
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, NAMED)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(os.path.join(output, "case", name), encoding="utf-8") as f:
                return f.read()

    def test_an_exported_operation_keeps_its_signature_text_and_takes_the_name(self):
        stub, interface = self.written("Record_proxy.h"), self.written("Record_interface.h")
        self.assertIn("virtual unsigned short number();", stub)
        self.assertNotIn(" id()", stub)
        self.assertIn("virtual unsigned short number() = 0;", interface)
        self.assertIn('{"id()", 1, nullptr}', self.written("drecord.cpp"))

    def test_a_nonvirtual_row_is_a_plain_stub_member_and_stays_pure_in_the_interface(self):
        self.assertIn("\n    String contents();", self.written("Record_proxy.h"))
        self.assertIn("virtual String contents() = 0;", self.written("Record_interface.h"))

    def test_a_request_names_the_stubs_identifier_past_a_parameter_of_that_name(self):
        self.assertIn("ORB_Request request(ORB_proxy::id(), Record_classInfo, 3, &args);", self.written("drecord.cpp"))


# An interface service over a plain one over an interface one: the leaf re-declares the root's
# member and row, and a row of the plain service, which has no interface to inherit it from.
REDECLARED = """\
service Root
  interface int "state()"
  rows 2
  row 1 int "count()"
service Middle
  base Root
  form plain
  rows 2
  row 1 int "size()"
service Leaf
  base Middle
  interface int "state()"
  rows 4
  row 1 int "count()"
  row 2 int "size()"
  row 3 void "grow(int n)"
"""


class Redeclared(unittest.TestCase):
    def test_an_interface_overrides_what_its_base_interfaces_declare_and_adds_the_rest(self):
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, REDECLARED)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(os.path.join(output, "case", "Root_interface.h"), encoding="utf-8") as f:
                root = f.read()
            with open(os.path.join(output, "case", "Leaf_interface.h"), encoding="utf-8") as f:
                leaf = f.read()
        for line in ("virtual int state() = 0;", "virtual int count() = 0;"):
            self.assertIn(f"\n    {line}\n", root)
        for line in ("int state() override = 0;", "int count() override = 0;", "virtual int size() = 0;",
                     "virtual void grow(int n) = 0;"):
            self.assertIn(f"\n    {line}\n", leaf)


# A served service with a one-way row, a row that stops the server and a row that does both.
INVOKED = """\
service Reporter
  serve newer
  rows 5
  row 1 void "report(int n)" oneway
  row 2 int "shutdown()" stops
  row 3 void "leave()" oneway stops
  row 4 int "count()"
"""


class InvokeFlags(unittest.TestCase):
    def written(self):
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, INVOKED)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(os.path.join(output, "case", "dreporter.cpp"), encoding="utf-8") as f:
                return f.read()

    def test_the_rows_pass_their_flags_to_invoke(self):
        text = self.written()
        for flags in ("ORB_TransportSeam::kOneWay", "ORB_TransportSeam::kStopsServer",
                      "ORB_TransportSeam::kOneWay | ORB_TransportSeam::kStopsServer", "0"):
            self.assertIn(f"request.invoke({flags});", text)

    def test_only_one_way_rows_are_marked_in_both_tables(self):
        text = self.written()
        for row in ('{"report(int n)", 1, nullptr, true}', '{"report(int n)", 1, &Reporter_file::dispatch1, true}',
                    '{"leave()", 3, nullptr, true}', '{"leave()", 3, &Reporter_file::dispatch3, true}',
                    '{"shutdown()", 2, nullptr}', '{"shutdown()", 2, &Reporter_file::dispatch2}',
                    '{"count()", 4, &Reporter_file::dispatch4}'):
            self.assertIn(row, text)


class HandDeclaredStub(unittest.TestCase):
    def test_no_stub_header_is_written_and_the_class_file_defines_the_generated_members(self):
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, HANDWRITTEN)
            self.assertEqual(done.returncode, 0, done.stderr)
            written = sorted(os.listdir(os.path.join(output, "case")))
            self.assertIn("Remote.h", written)
            self.assertNotIn("Remote_proxy.h", written)
            with open(os.path.join(output, "case", "dremote.cpp"), encoding="utf-8") as f:
                text = f.read()
            self.assertIn('#include "x/Remote_proxy.h"', text)
            self.assertIn('{"fetch(PathName, Mode, kind)", 1, nullptr}', text)
            self.assertIn("    setId(id, 2);", text)
            self.assertIn("int Remote_proxy::state2() {\n    return fetchImage(Remote_classInfo);\n}", text)
            self.assertNotIn("Remote_proxy::fetch(", text, "a handwritten row has no generated body")


# A service with a hand-written member of its handle class beside one of its stub.
HANDLE_MEMBER = """\
service Single
  form   plain
  member handle "static Single instance()"
  member plain "int extra()"
  rows   2
  row 1 int "count()"
"""


class HandleMembers(unittest.TestCase):
    def test_a_handle_member_is_declared_in_the_handle_class_only(self):
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, HANDLE_MEMBER)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(os.path.join(output, "case", "Single.h"), encoding="utf-8") as f:
                handle = f.read()
            with open(os.path.join(output, "case", "Single_proxy.h"), encoding="utf-8") as f:
                stub = f.read()
            self.assertIn("    using ORB_Handle::operator=;\n    static Single instance();\n};", handle)
            self.assertNotIn("instance()", stub)
            self.assertIn("\n    int extra();", stub)
            self.assertNotIn("extra()", handle)

    def test_a_member_of_another_kind_is_refused(self):
        with tempfile.TemporaryDirectory() as directory:
            done, path, _ = run(directory, HANDLE_MEMBER.replace("member handle", "member static"), "--check")
            self.assertEqual(done.returncode, 1)
            self.assertEqual(done.stderr.strip(),
                             f'{path}:3: error: cannot read the service item "member static static Single instance()"')


class LightHeaders(unittest.TestCase):
    def test_service_handle_headers_include_the_handle_template_and_the_types_only(self):
        for library in ("services", "serviceprobe"):
            directory = os.path.join(GENERATED, library)
            handles = [name for name in os.listdir(directory) if name.endswith(".h") and "_" not in name
                       and name not in ("Types.h", "Registration.h")]
            self.assertTrue(handles)
            for name in handles:
                with open(os.path.join(directory, name), encoding="utf-8") as f:
                    included = [line.split()[1] for line in f if line.startswith("#include")]
                with self.subTest(name):
                    self.assertTrue(set(included) <= {'"orb/ORB_Handle.h"', f'"{library}/Types.h"'}, included)


class Golden(unittest.TestCase):
    def test_the_method_tables_match_their_golden_dumps(self):
        for library in ("services", "serviceprobe"):
            with self.subTest(library):
                with open(os.path.join(GENERATED, library, "tables.txt"), encoding="utf-8") as f:
                    produced = f.read()
                with open(os.path.join(GOLDEN, f"{library}.tables"), encoding="utf-8") as f:
                    expected = f.read()
                self.assertEqual(produced, expected)


if __name__ == "__main__":
    SCRIPT, GENERATED, GOLDEN = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1])
