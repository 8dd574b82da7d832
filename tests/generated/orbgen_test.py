#!/usr/bin/env python3
"""The generator's refusals as one table, its implementation side (interfaces, placeholders,
test implementations, the start-up steps of the program's registration only, stand-in types, a derived overload keeping the base's in reach, the
header of a named nested enumeration, a getter with another result than its base's refused,
the remote-file stub asked first and packed last, image getters read ahead), no row code for a
root whose row code is its own and the columns listing of a class that describes its table
(what the row code does is held by generated/RowCode_test), a character
parameter through ORB_ValuedArg<char> by value, the
accepted overloads with their own results and the pair of one operation with different results
under two classes, the generator writing only into its output directory and removing there what
it no longer writes, the types of
an imported library, the pilot's
handle headers including nothing heavy, and the pilot's method tables against their golden
dump.

Usage: orbgen_test.py ORBGEN_SCRIPT PILOT_TABLES GOLDEN_TABLES
"""

import os
import re
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = TABLES = GOLDEN = None

# A valid class that each case changes; lines are numbered from 1 in the file written.
GOOD = """\
class Widget
  header tests/Widget.h
  rows   3
  cast   ORB_proxy
  pack   ORB_proxy:once
  row 1 int "count()"
  row 2 String "name(int n)"
"""

# A second class, which a later run may no longer describe.
GADGET = """\
class Gadget
  header tests/Gadget.h
  rows   1
  cast   ORB_proxy
  pack   ORB_proxy:once
"""

# (what, description text, line, message)
REFUSALS = [
    ("row count mismatch", GOOD.replace("rows   3", "rows   4"), 3,
     "row count mismatch: rows 4, but the class has 3 rows with row 0"),
    ("duplicate index", GOOD.replace('row 2 String "name(int n)"', 'row 1 String "name(int n)"'), 7,
     "duplicate row index 1 (first on line 6)"),
    ("duplicate signature", GOOD.replace('row 2 String "name(int n)"', 'row 2 int "count()"'), 7,
     'duplicate signature "count()" (first on line 6)'),
    ("unknown result type", GOOD.replace('row 1 int "count()"', 'row 1 Gadget "count()"'), 6,
     'unknown type "Gadget"'),
    ("unknown parameter type", GOOD.replace("name(int n)", "name(Gadget const & g)"), 7,
     'unknown type "Gadget"'),
    ("unknown sequence element", GOOD.replace('row 1 int', 'row 1 ORB_Sequence<Gadget>'), 6,
     'unknown type "Gadget"'),
    ("unknown base", GOOD.replace("cast   ORB_proxy", "cast   Gadget"), 4, 'unknown base "Gadget"'),
    ("unparsable signature", GOOD.replace("name(int n)", "name(int n"), 7,
     'unparsable signature "name(int n"'),
    ("parameter without a name", GOOD.replace("name(int n)", "name(int)"), 7,
     'unparsable signature "name(int)"'),
    ("pointer parameter", GOOD.replace("name(int n)", "name(int * n)"), 7,
     'unparsable signature "name(int * n)"'),
    ("two results of one parameter list", GOOD.replace('"count()"', '"name(int k)"'), 7,
     "operation name has result String here and int on line 6"),
    ("row 0", GOOD.replace('row 1 int "count()"', 'row 0 int "count()"'), 6,
     'row 0 is "_packObject()"'),
    ("unknown row option", GOOD.replace('"count()"', '"count()" cached'), 6,
     'unknown row option "cached"'),
    ("unknown item", GOOD + "  colour blue\n", 8, 'cannot read the class item "colour blue"'),
    ("wire kind of the wrong type", GOOD + "  field ref int weight()\n", 8,
     "wire kind ref does not carry int"),
    ("unknown wire kind", GOOD + "  field blob int weight()\n", 8, 'unknown wire kind "blob"'),
    ("five cast bases", GOOD.replace("cast   ORB_proxy", "cast   A_proxy B_proxy C_proxy D_proxy E_proxy"), 4,
     "castTo merges at most 4 bases"),
    ("pack rule", GOOD.replace("ORB_proxy:once", "ORB_proxy:twice"), 5,
     "pack base ORB_proxy:twice: say BASE:once or BASE:always"),
    ("class described twice", GOOD + GOOD, 8, "type Widget declared twice"),
    ("no implementation header", GOOD.replace("  header tests/Widget.h\n", ""), 1,
     "class Widget names no implementation header"),
    ("no cast bases", GOOD.replace("  cast   ORB_proxy\n", ""), 1,
     'class Widget names no cast bases (say "cast ORB_proxy" at least)'),
    ("stand-in without its forward form", "types\n  standin Access tests/Access.h\n" + GOOD, 2,
     'cannot read the types item "standin Access tests/Access.h"'),
    ("stand-in of an unknown form", "types\n  standin Access tests/Access.h union\n" + GOOD, 2,
     'cannot read the types item "standin Access tests/Access.h union"'),
    ("a startup entry without its header", GOOD + "startup installThings\n", 8,
     "a startup entry is: startup FUNCTION HEADER"),
    ("a startup entry with items", GOOD + "startup installThings tests/Things.h\n  now\n", 8,
     "a startup entry is: startup FUNCTION HEADER"),
    ("unknown column kind", GOOD + "  table widget\n  column c_size blob size_\n", 9, 'unknown column kind "blob"'),
    ("unknown column option", GOOD + "  column c_size int size_ width=4\n", 8, 'unknown column option "width=4"'),
    ("no member without get=", GOOD + "  column c_size int - set=setSize\n", 8, 'column c_size: "-" wants get='),
    ("a column twice in a row", GOOD + "  table widget\n  column c_size int size_\n  column c_size int other_\n", 10,
     "column c_size twice in the row of Widget (first of Widget)"),
    ("a base without columns", GOOD + "  table widget\n  columns Gadget\n", 9, '"Gadget" describes no columns'),
    ("an unknown member of the skeleton", GOOD + "  own castTo\n", 8, '"castTo" is no member of the row skeleton'),
    ("a second table", GOOD + "  table widget\n  table gadget\n", 9, "a second table item"),
    ("rowcode other than none", GOOD + "  rowcode some\n", 8, 'cannot read the class item "rowcode some"'),
    ("a forward item", GOOD + '  forward Counting "int count()"\n', 8,
     'cannot read the class item "forward Counting int count()"'),
    ("a delegate option", GOOD.replace('"count()"', '"count()" delegate=Counting'), 6,
     'unknown row option "delegate=Counting"'),
    ("a program class over a test class",
     "class Probe\n  header tests/Probe.h\n  rows 1\n  tests\n  cast ORB_proxy\n" + GOOD.replace('"count()"', '"probe(Probe const & p)"'),
     11, "class Widget of the program names Probe, a class of the test build only"),
]

# Two classes of one description set, each with its own result of "properties()".
PROPERTIES_PAIR = """\
class PropertyValue
  header tests/Properties.h
  rows 1
  cast ORB_proxy
  marshalled
class ItemProperties
  header tests/Properties.h
  rows 1
  cast ORB_proxy
  marshalled
class PropertyObject
  header tests/Properties.h
  rows 2
  cast ORB_proxy
  row 1 ORB_Sequence<PropertyValue> "properties()"
class WorkItem
  header tests/Properties.h
  rows 2
  cast ORB_proxy
  row 1 ItemProperties "properties()"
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

    def test_the_good_description_is_accepted(self):
        with tempfile.TemporaryDirectory() as directory:
            done, _, _ = run(directory, GOOD, "--check")
            self.assertEqual(done.returncode, 0, done.stderr)

    def test_overloads_of_one_operation_may_have_their_own_results(self):
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, GOOD.replace('"name(int n)"', '"count(int n)"'))
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(os.path.join(output, "case", "tables.txt"), encoding="utf-8") as f:
                tables = f.read()
            self.assertIn('1 "count()" result:ORB_IntValuedArg/2', tables)
            self.assertIn('2 "count(int n)" result:ORB_StringValuedArg/2 n:ORB_IntValuedArg/1', tables)

    def test_one_operation_may_have_another_result_in_another_class(self):
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, PROPERTIES_PAIR)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(os.path.join(output, "case", "tables.txt"), encoding="utf-8") as f:
                tables = f.read()
            self.assertIn('1 "properties()" result:ORB_PropertyValueValuedSeqArg/2', tables)
            self.assertIn('1 "properties()" result:ORB_ItemPropertiesValuedArg/2', tables)


class Output(unittest.TestCase):
    def test_everything_written_lies_in_the_output_directory(self):
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, GOOD, "--list")
            self.assertEqual(done.returncode, 0, done.stderr)
            listed = [line.split(" ", 1)[1] for line in done.stdout.splitlines()]
            self.assertTrue(listed)
            for path in listed:
                self.assertTrue(path.startswith(output + os.sep), path)
            self.assertFalse(os.path.exists(output), "--list writes nothing")
            done, _, _ = run(directory, GOOD)
            self.assertEqual(done.returncode, 0, done.stderr)
            written = sorted(os.path.join(root, name) for root, _, names in os.walk(directory)
                             for name in names if not name.endswith(".orb"))
            self.assertEqual(written, sorted(listed))

    def test_a_file_no_description_asks_for_any_more_is_removed(self):
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, GOOD + GADGET)
            self.assertEqual(done.returncode, 0, done.stderr)
            gadget = [os.path.join(root, name) for root, _, names in os.walk(os.path.join(output, "case"))
                      for name in names if "gadget" in name.lower()]
            self.assertTrue(gadget)
            # Another library's output beside it is not this run's to clear.
            other = os.path.join(output, "other", "Gadget.h")
            os.makedirs(os.path.dirname(other))
            with open(other, "w", encoding="utf-8") as f:
                f.write("// another library\n")
            done, _, _ = run(directory, GOOD, "--list")
            listed = sorted(line.split(" ", 1)[1] for line in done.stdout.splitlines())
            done, _, _ = run(directory, GOOD)
            self.assertEqual(done.returncode, 0, done.stderr)
            written = sorted(os.path.join(root, name) for root, _, names in os.walk(os.path.join(output, "case"))
                             for name in names)
            self.assertEqual(written, listed)
            self.assertTrue(os.path.exists(other))

    def test_a_folder_left_empty_goes_too(self):
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, GOOD + GADGET)
            self.assertEqual(done.returncode, 0, done.stderr)
            stale = os.path.join(output, "case", "gone", "Old.h")
            os.makedirs(os.path.dirname(stale))
            with open(stale, "w", encoding="utf-8") as f:
                f.write("// written by an earlier run\n")
            done, _, _ = run(directory, GOOD)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertFalse(os.path.exists(os.path.dirname(stale)))
            self.assertTrue(os.path.exists(os.path.join(output, "case", "stamp")))


# A root with the identifier column, whose row code is its own, and a class with a table over it.
ROWS = """\
class Root
  header tests/Root.h
  rows 1
  cast ORB_proxy
  column c_id ref - get=id() "sql=VARCHAR(80) PRIMARY KEY"
  rowcode none
class Plate
  header tests/Plate.h
  rows 1
  cast Root
  table   plate
  columns Root
  column  c_owner  ref       owner_
  column  c_name   string    name_
  column  c_size   short     size_
  column  c_width  float     width_ sql=REAL
  column  c_text   longtext  text_
  column  c_place  directory - get=placeText() set=takePlace
  column  c_spare  obid      - get=OBID::nil()
  rowbase Root
  own     fromRow
"""


class Rows(unittest.TestCase):
    def generated(self, name):
        with open(os.path.join(self.output, "case", name), encoding="utf-8") as f:
            return f.read()

    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        done, _, self.output = run(self.directory.name, ROWS)
        self.assertEqual(done.returncode, 0, done.stderr)

    def tearDown(self):
        self.directory.cleanup()

    def test_a_root_whose_row_code_is_its_own_gets_none(self):
        self.assertFalse(os.path.exists(os.path.join(self.output, "case", "rows", "Root_row.inc")))

    def test_the_members_file_declares_what_the_row_code_and_class_file_define_but_the_own(self):
        members = [line.strip() for line in self.generated(os.path.join("rows", "Plate_members.inc")).split("\n")
                   if line.startswith("    ")]
        self.assertEqual(members, ["const std::type_info& typeId() const override;",
                                   "void* castTo(const std::type_info& type) override;",
                                   "void packObject(PackedObject& image) override;",
                                   "static const char* tableBaseName();",
                                   "static void describeColumns(DatabaseObject& row);",
                                   "void describeRow(DatabaseObject& row) override;",
                                   "String tableName() override;",
                                   "void writeRow(DatabaseObject& row) override;",
                                   "void readRow(const DatabaseObject& row) override;"])
        self.assertFalse(os.path.exists(os.path.join(self.output, "case", "rows", "Root_members.inc")))

    def test_the_listing_holds_each_table_with_its_bases_columns(self):
        self.assertEqual(self.generated("columns.txt"),
                         "plate: c_id VARCHAR(80) PRIMARY KEY, c_owner VARCHAR(80), c_name VARCHAR(254), "
                         "c_size SMALLINT, c_width REAL, c_text_t SMALLINT, c_text_s LONG VARCHAR, "
                         "c_place VARCHAR(254), c_spare VARCHAR(80)\n")


FIRST = """\
types
  string Label
class Widget
  header first/Widget_proxy.h
  rows 1
  marshalled
  cast ORB_proxy
"""

SECOND = """\
class Gadget
  header second/Gadget_proxy.h
  rows 3
  cast ORB_proxy
  row 1 Widget "widget(Label const & label)"
  row 2 ORB_Sequence<Widget> "widgets()"
"""


class Imports(unittest.TestCase):
    def test_an_imported_librarys_types_are_named_and_its_code_not_written(self):
        with tempfile.TemporaryDirectory() as directory:
            first = os.path.join(directory, "first.orb")
            with open(first, "w", encoding="utf-8") as f:
                f.write(FIRST)
            done, _, output = run(directory, SECOND, "--import", f"first={first}")
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(sorted(os.listdir(output)), ["case"])
            with open(os.path.join(output, "case", "dgadget.cpp"), encoding="utf-8") as f:
                text = f.read()
            for line in ('#include "first/Widget.h"', '#include "first/vwidget.h"', '#include "first/Types.h"',
                         '#include "case/Types.h"'):
                self.assertIn(line, text)
            with open(os.path.join(output, "case", "Types.h"), encoding="utf-8") as f:
                self.assertNotIn("Label", f.read())
            with open(os.path.join(output, "case", "tables.txt"), encoding="utf-8") as f:
                tables = f.read()
            self.assertIn('1 "widget(Label const & label)" result:ORB_WidgetValuedArg/2 label:ORB_StringValuedArg/1', tables)
            self.assertIn('2 "widgets()" result:ORB_WidgetValuedSeqArg/2', tables)
            self.assertNotIn("Widget ", tables.splitlines()[1])

    def test_without_the_import_the_types_are_unknown(self):
        with tempfile.TemporaryDirectory() as directory:
            done, path, _ = run(directory, SECOND, "--check")
            self.assertEqual(done.stderr.strip(), f'{path}:5: error: unknown type "Widget"')


# A base and a derived class without implementation headers: the derived table repeats the
# base's first row, has a non-virtual row, and a getter that is also a row.
HIERARCHY = """\
class Shape
  kind abstract
  rows 3
  cast ORB_proxy
  field int int area()
  row 1 int "area()"
  row 2 void "move(int dx, int & moved)"
class Square
  rows 4
  cast Shape
  field int int side()
  field int int area()
  row 1 int "area()"
  row 2 int "count()" nonvirtual
  row 3 int "side()"
"""


def read(output, name):
    with open(os.path.join(output, "case", name), encoding="utf-8") as f:
        return f.read()


def members(text):
    """The pure virtual members of an interface header."""
    return [line.strip() for line in text.splitlines() if line.strip().startswith("virtual ") and "= 0" in line]


class Implementations(unittest.TestCase):
    def test_an_interface_declares_each_operation_once_and_no_non_virtual_row(self):
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, HIERARCHY, "--implementations")
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(members(read(output, "Shape_operations.h")),
                             ["virtual int area() = 0;", "virtual void move(int dx, int& moved) = 0;"])
            square = read(output, "Square_operations.h")
            self.assertIn("class Square_operations : public virtual Shape_operations {", square)
            self.assertEqual(members(square), ["virtual int side() = 0;"])

    def test_a_derived_overload_keeps_the_bases_overloads_in_reach(self):
        # Square's move(int) would hide Shape's move(int, int &), which its dispatch of a
        # repeated base row calls through the derived class.
        text = HIERARCHY.replace("  rows 4\n", "  rows 5\n") + '  row 4 int "move(int dx)"\n'
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, text, "--implementations")
            self.assertEqual(done.returncode, 0, done.stderr)
            square = read(output, "Square_operations.h")
            self.assertIn("    using Shape_operations::move;", square)
            self.assertIn("virtual int move(int dx) = 0;", square)
            self.assertNotIn("using Shape_operations::area;", square)
            self.assertNotIn("using", read(output, "Shape_operations.h"))

    def test_an_interface_includes_the_class_of_a_nested_enumeration_it_names(self):
        # Square's row names Shape::Kind and no Shape handle: its interface still needs Shape.h.
        text = HIERARCHY.replace("  field int int area()\n", "  enum Kind\n  field int int area()\n", 1)
        text = text.replace("  rows 4\n", "  rows 5\n") + '  row 4 int "reshape(Shape::Kind kind)"\n'
        text = text.replace("  cast Shape\n", "  cast ORB_proxy\n")
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, text, "--implementations")
            self.assertEqual(done.returncode, 0, done.stderr)
            square = read(output, "Square_operations.h")
            self.assertIn('#include "case/Shape.h"', square)
            self.assertIn("virtual int reshape(Shape::Kind kind) = 0;", square)

    def test_placeholders_in_the_program_and_test_implementations_in_their_part(self):
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, HIERARCHY, "--implementations", "--list")
            self.assertEqual(done.returncode, 0, done.stderr)
            parts = {line.split(" ", 1)[1][len(output) + 1:]: line.split(" ", 1)[0] for line in done.stdout.splitlines()}
            self.assertEqual(parts["case/Square_proxy.h"], "header")
            self.assertEqual(parts["case/dsquare.cpp"], "program")
            self.assertEqual(parts["case/testimpl/dsquare.cpp"], "testimpl")
            self.assertEqual(parts["case/testimpl/Registration.cpp"], "testimpl")
            done, _, output = run(directory, HIERARCHY, "--implementations")
            placeholder = read(output, "Square_proxy.h")
            self.assertIn("class Square_proxy : public virtual Shape_proxy, public virtual Square_operations {", placeholder)
            self.assertIn("Square_proxy() = default;", placeholder)
            self.assertIn("return nullptr;", read(output, "dsquare.cpp"))
            tested = read(output, "testimpl/dsquare.cpp")
            self.assertIn('#include "case/testimpl/Square_proxy.h"', tested)
            self.assertIn("new Square_proxy(id)", tested)
            header = read(output, "testimpl/Square_proxy.h")
            # The class's own rows are overridden, the base's inherited; outputs have answers.
            self.assertIn("    int area() override;", header)
            self.assertIn("    int count();", header)
            self.assertIn("answer2_moved", read(output, "testimpl/Shape_proxy.h"))

    def test_a_partial_class_makes_nothing_in_the_program_and_a_proxy_in_the_test_implementation(self):
        text = HIERARCHY.replace("class Square\n", "class Square\n  header case/SquareProxy.h\n  kind partial\n")
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, text, "--implementations")
            self.assertEqual(done.returncode, 0, done.stderr)
            program = read(output, "dsquare.cpp")
            self.assertIn("return nullptr;", program)
            self.assertNotIn("new Square_proxy(id)", program)
            self.assertIn("new Square_proxy(id)", read(output, "testimpl/dsquare.cpp"))
            self.assertFalse(os.path.exists(os.path.join(output, "case", "Square_proxy.h")))

    def test_the_programs_registration_runs_the_startup_steps_and_the_test_implementations_none(self):
        text = HIERARCHY + "startup Things::install tests/Things.h\nstartup installMore tests/More.h\n"
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, text, "--implementations")
            self.assertEqual(done.returncode, 0, done.stderr)
            program = read(output, "Registration.cpp")
            self.assertIn('#include "tests/More.h"\n#include "tests/Things.h"\n', program)
            body = program[program.index("void case_registerClasses() {"):]
            self.assertLess(body.index("    Things::install();\n    installMore();\n"), body.index("ORB_registerTable"))
            tested = read(output, "testimpl/Registration.cpp")
            self.assertNotIn("Things", tested)
            self.assertNotIn("installMore", tested)
            self.assertIn("ORB_registerTable", tested)
            self.assertIn("start-up steps run first", read(output, "Registration.h"))
            done, _, output = run(directory, HIERARCHY, "--implementations")
            self.assertEqual(read(output, "Registration.cpp"), read(output, "testimpl/Registration.cpp"))
            self.assertNotIn("start-up", read(output, "Registration.h"))

    def test_a_neutral_double_answers_every_placeholder_operation_once_but_no_non_virtual_row(self):
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, HIERARCHY, "--implementations", "--list")
            self.assertIn(f"header {output}/case/neutral/Square_neutral.h", done.stdout.splitlines())
            done, _, output = run(directory, HIERARCHY, "--implementations")
            self.assertEqual(done.returncode, 0, done.stderr)
            neutral = read(output, "neutral/Square_neutral.h")
            self.assertIn('#include "case/Square_proxy.h"', neutral)
            self.assertIn("class Square_neutral : public virtual Square_proxy {", neutral)
            members = [line.strip() for line in neutral.splitlines() if line.strip().endswith("}") and "override" in line]
            self.assertEqual(members, ["int side() override { return 0; }", "int area() override { return 0; }",
                                       "void move(int, int&) override {}"])

    def test_a_getter_with_another_result_than_the_bases_is_refused(self):
        # One C++ signature, two results: Square's area() cannot override Shape's.
        text = HIERARCHY.replace("  field int int area()\n  row 1 int \"area()\"\n  row 2 int",
                                 "  field string String area()\n  row 2 int")
        text = text.replace("rows 4", "rows 3").replace('row 3 int "side()"', 'row 1 int "side()"')
        with tempfile.TemporaryDirectory() as directory:
            done, path, _ = run(directory, text, "--implementations", "--check")
            self.assertEqual(done.returncode, 1, text)
            self.assertEqual(done.stderr.strip(),
                             f"{path}:12: error: String area(): Shape declares it with result int")

    def test_a_class_without_header_needs_the_implementation_side(self):
        with tempfile.TemporaryDirectory() as directory:
            done, path, _ = run(directory, HIERARCHY, "--check")
            self.assertEqual(done.stderr.strip(), f"{path}:1: error: class Shape names no implementation header")

    def test_an_implementation_base_without_a_known_header_is_refused(self):
        with tempfile.TemporaryDirectory() as directory:
            text = HIERARCHY.replace("  cast Shape\n", "  cast Shape Spool_proxy\n")
            done, path, _ = run(directory, text, "--implementations", "--check")
            self.assertEqual(done.returncode, 1)
            self.assertEqual(done.stderr.strip(),
                             f"{path}:10: error: no header is known for the implementation base Spool_proxy")

    def test_the_remote_file_stub_is_a_known_implementation_base(self):
        with tempfile.TemporaryDirectory() as directory:
            text = HIERARCHY.replace("  cast Shape\n", "  cast Shape RemoteFile_proxy\n"
                                                        "  pack RemoteFile_proxy:always Shape:always\n")
            done, _, output = run(directory, text, "--implementations")
            self.assertEqual(done.returncode, 0, done.stderr)
            for header in ("Square_proxy.h", "testimpl/Square_proxy.h"):
                text = read(output, header)
                self.assertIn('#include "services/RemoteFile_proxy.h"', text)
                self.assertIn("public virtual RemoteFile_proxy", text)
            body = read(output, "testimpl/dsquare.cpp")
            self.assertIn("return mergeCasts(Shape_proxy::castTo(type), RemoteFile_proxy::castTo(type));", body)
            self.assertLess(body.index("    RemoteFile_proxy::packObject(image);"),
                            body.index("    Shape_proxy::packObject(image);"))


    def test_the_remote_file_stub_may_be_asked_first_and_packed_last(self):
        # As an external file version: castTo asks the stub first, the image packs it after the
        # described base.
        with tempfile.TemporaryDirectory() as directory:
            text = HIERARCHY.replace("  cast Shape\n", "  cast RemoteFile_proxy Shape\n"
                                                        "  pack Shape:always RemoteFile_proxy:always\n")
            done, _, output = run(directory, text, "--implementations")
            self.assertEqual(done.returncode, 0, done.stderr)
            for body in (read(output, "dsquare.cpp"), read(output, "testimpl/dsquare.cpp")):
                self.assertIn("return mergeCasts(RemoteFile_proxy::castTo(type), Shape_proxy::castTo(type));", body)
                self.assertLess(body.index("    Shape_proxy::packObject(image);"),
                                body.index("    RemoteFile_proxy::packObject(image);"))


# A character parameter by value (the separator of a qualified name).
SEPARATOR = """\
class Label
  rows 2
  cast ORB_proxy
  row 1 String "qualifiedName(char separator)"
"""


class Characters(unittest.TestCase):
    def test_a_char_parameter_travels_through_the_char_argument_and_reaches_the_operation_by_value(self):
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, SEPARATOR, "--implementations")
            self.assertEqual(done.returncode, 0, done.stderr)
            body = read(output, "dlabel.cpp")
            self.assertIn("    ORB_ValuedArg<char> arg_separator{ORB_AbstractArgument::kInput};", body)
            self.assertIn("    f.result.value = String();", body)
            self.assertIn("    f.result.value = object->qualifiedName(f.arg_separator.value);", body)
            # The specialisation of ORB_ValuedArg<char> comes with orb/ORB_Arg.h, through this.
            self.assertIn('#include "orb/ValueArgs.h"', body)
            self.assertEqual(members(read(output, "Label_operations.h")),
                             ["virtual String qualifiedName(char separator) = 0;"])
            self.assertIn("struct Call1 { char separator; };", read(output, "testimpl/Label_proxy.h"))
            tables = read(output, "tables.txt")
            self.assertIn('  1 "qualifiedName(char separator)" result:ORB_StringValuedArg/2 '
                          'separator:ORB_ValuedArg<char>/1', tables)


# Image getters read ahead: every getter answers before the first value is written.
AHEAD = """\
class Stage
  rows 1
  cast ORB_proxy
  pack ORB_proxy:once
  getters ahead
  field int    int    first()
  field string String = "x"
  field int    int    second()
  field string String third()
"""


class Getters(unittest.TestCase):
    def pack_lines(self, text):
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, text, "--implementations")
            self.assertEqual(done.returncode, 0, done.stderr)
            body = read(output, "dstage.cpp")
        start = body.index("::packObject(PackedObject& image) {")
        return [line.strip() for line in body[start:body.index("\n}\n", start)].splitlines()[1:]]

    def test_ahead_calls_every_getter_in_field_order_before_writing(self):
        lines = self.pack_lines(AHEAD)
        writable = lines.index("if (image.writable()) {")
        self.assertEqual(lines[writable + 1:writable + 8], [
            "const int field1 = static_cast<Stage_operations*>(this)->first();",
            "const int field3 = static_cast<Stage_operations*>(this)->second();",
            "const String field4 = static_cast<Stage_operations*>(this)->third();",
            "image << static_cast<int>(field1);",
            'image << String("x");',
            "image << static_cast<int>(field3);",
            "image << field4;",
        ])
        self.assertEqual(lines[writable + 8:], ["}", "image.endOfRecord();"])

    def test_forward_writes_each_value_as_its_getter_answers(self):
        lines = self.pack_lines(AHEAD.replace("getters ahead", "getters forward"))
        writable = lines.index("if (image.writable()) {")
        self.assertEqual(lines[writable + 1], "image << static_cast<int>(static_cast<Stage_operations*>(this)->first());")


# A stand-in record in one row: the program forward-declares it and dispatches the row later.
STANDIN = """\
types
  standin Draft tests/Draft.h struct
  standin Grade tests/Grade.h enum reset=0
class Sheet
  rows 4
  cast ORB_proxy
  row 1 int "save(ORB_Sequence<Draft> const & drafts)"
  row 2 Grade "grade()"
  row 3 int "count()"
"""


class StandIns(unittest.TestCase):
    def test_the_program_waits_for_a_stand_in_and_the_test_build_dispatches_it(self):
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, STANDIN, "--implementations")
            self.assertEqual(done.returncode, 0, done.stderr)
            operations = read(output, "Sheet_operations.h")
            self.assertIn("struct Draft;", operations)
            self.assertIn("enum Grade : int;", operations)
            self.assertNotIn("tests/Draft.h", operations)
            self.assertIn("virtual int save(const ORB_Sequence<Draft>& drafts) = 0;", operations)
            program = read(output, "dsheet.cpp")
            self.assertNotIn("tests/", program)
            self.assertIn('{"save(ORB_Sequence<Draft> const & drafts)", 1, nullptr},', program)
            self.assertIn('{"grade()", 2, nullptr},', program)
            self.assertIn('{"count()", 3, &dispatch3},', program)
            tested = read(output, "testimpl/dsheet.cpp")
            self.assertIn('#include "tests/Draft.h"', tested)
            self.assertIn('{"save(ORB_Sequence<Draft> const & drafts)", 1, &dispatch1},', tested)
            self.assertIn("f.result.value = Grade(0);", tested)
            header = read(output, "testimpl/Sheet_proxy.h")
            self.assertIn('#include "tests/Grade.h"', header)


class LightHeaders(unittest.TestCase):
    def test_handle_headers_include_the_handle_template_and_the_types_only(self):
        directory = os.path.dirname(TABLES)
        handles = [name for name in os.listdir(directory)
                   if name.endswith(".h") and name[0].isupper() and name not in ("Types.h", "Registration.h")]
        self.assertTrue(handles)
        for name in handles:
            with open(os.path.join(directory, name), encoding="utf-8") as f:
                included = [line.split()[1] for line in f if line.startswith("#include")]
            with self.subTest(name):
                self.assertTrue(set(included) <= {'"orb/ORB_Handle.h"', '"pilot/Types.h"'}, included)


# One row per argument kind and direction, each with the arguments its table line must list,
# written by hand from the marshaller rules: a parameter "T &" is an output (2), any other an
# input (1), the result an output.
ARGUMENT_KINDS = [
    ("int", "void", "intIn(int n)", "n:ORB_IntValuedArg/1"),
    ("int output", "void", "intOut(int & n)", "n:ORB_IntValuedArg/2"),
    ("int result", "int", "intResult()", "result:ORB_IntValuedArg/2"),
    ("enumeration", "void", "modeIn(Kinds::Mode mode)", "mode:ORB_IntValuedArg/1"),
    ("enumeration by const reference", "void", "modeRef(Kinds::Mode const & mode)", "mode:ORB_IntValuedArg/1"),
    ("enumeration output", "void", "modeOut(Kinds::Mode & mode)", "mode:ORB_IntValuedArg/2"),
    ("enumeration result", "Kinds::Mode", "modeResult()", "result:ORB_ValuedArg<Kinds::Mode>/2"),
    ("flag set", "void", "bitsIn(Kinds::Bits bits)", "bits:ORB_IntValuedArg/1"),
    ("flag set result", "Kinds::Bits", "bitsResult()", "result:ORB_ValuedArg<Kinds::Bits>/2"),
    ("String by const reference", "void", "textIn(String const & text)", "text:ORB_StringValuedArg/1"),
    ("String by value", "void", "textCopy(String text)", "text:ORB_StringValuedArg/1"),
    ("String output", "void", "textOut(String & text)", "text:ORB_StringValuedArg/2"),
    ("String result", "String", "textResult()", "result:ORB_StringValuedArg/2"),
    ("string alias", "void", "labelIn(Label const & label)", "label:ORB_StringValuedArg/1"),
    ("string alias output", "void", "labelOut(Label & label)", "label:ORB_StringValuedArg/2"),
    ("nested alias of String", "Kinds::Name", "nameOf(Kinds::Name const & name)",
     "result:ORB_StringValuedArg/2 name:ORB_StringValuedArg/1"),
    ("integer alias", "void", "maskIn(Mask mask)", "mask:ORB_ValuedArg<Mask>/1"),
    ("integer alias output", "void", "maskOut(Mask & mask)", "mask:ORB_ValuedArg<Mask>/2"),
    ("integer alias result", "Mask", "maskResult()", "result:ORB_ValuedArg<Mask>/2"),
    ("char", "void", "charIn(char c)", "c:ORB_ValuedArg<char>/1"),
    ("unsigned short", "void", "shortIn(unsigned short number)", "number:ORB_ValuedArg<unsigned short>/1"),
    ("value", "void", "placeIn(Location const & place)", "place:ORB_ValuedArg<Location>/1"),
    ("value output", "void", "placeOut(Location & place)", "place:ORB_ValuedArg<Location>/2"),
    ("value result", "Location", "placeResult()", "result:ORB_ValuedArg<Location>/2"),
    ("record", "void", "markIn(Mark const & mark)", "mark:ORB_ValuedArg<Mark>/1"),
    ("record output", "void", "markOut(Mark & mark)", "mark:ORB_ValuedArg<Mark>/2"),
    ("marshalled handle", "void", "partIn(Part const & part)", "part:ORB_PartValuedArg/1"),
    ("marshalled handle by value", "void", "partCopy(Part part)", "part:ORB_PartValuedArg/1"),
    ("marshalled handle output", "void", "partOut(Part & part)", "part:ORB_PartValuedArg/2"),
    ("marshalled handle result", "Part", "partResult()", "result:ORB_PartValuedArg/2"),
    ("marshalled handle of an objarg row", "Part", "partSwap(Part const & part)",
     "result:ORB_ValuedObjArg<Part>/2 part:ORB_ValuedObjArg<Part>/1"),
    ("other handle", "void", "otherIn(Other const & other)", "other:ORB_ValuedObjArg<Other>/1"),
    ("other handle output", "void", "otherOut(Other & other)", "other:ORB_ValuedObjArg<Other>/2"),
    ("other handle result", "Other", "otherResult()", "result:ORB_ValuedObjArg<Other>/2"),
    ("marshalled handles", "void", "partsIn(ORB_Sequence<Part> const & parts)", "parts:ORB_PartValuedSeqArg/1"),
    ("marshalled handles output", "void", "partsOut(ORB_Sequence<Part> & parts)", "parts:ORB_PartValuedSeqArg/2"),
    ("marshalled handles result", "ORB_Sequence<Part>", "partsResult()", "result:ORB_PartValuedSeqArg/2"),
    ("other handles", "void", "othersIn(ORB_Sequence<Other> const & others)",
     "others:ORB_ValuedArg<ORB_Sequence<Other>>/1"),
    ("other handles output", "void", "othersOut(ORB_Sequence<Other> & others)",
     "others:ORB_ValuedArg<ORB_Sequence<Other>>/2"),
    ("other handles result", "ORB_Sequence<Other>", "othersResult()",
     "result:ORB_ValuedArg<ORB_Sequence<Other>>/2"),
    ("Strings", "void", "textsIn(ORB_Sequence<String> const & texts)", "texts:ORB_StringValuedSeqArg/1"),
    ("Strings output", "void", "textsOut(ORB_Sequence<String> & texts)", "texts:ORB_StringValuedSeqArg/2"),
    ("Strings result", "ORB_Sequence<String>", "textsResult()", "result:ORB_StringValuedSeqArg/2"),
    ("string aliases", "void", "labelsIn(ORB_Sequence<Label> const & labels)", "labels:ORB_StringValuedSeqArg/1"),
    ("values", "void", "placesIn(ORB_Sequence<Location> const & places)",
     "places:ORB_ValuedArg<ORB_Sequence<Location>>/1"),
    ("values output", "void", "placesOut(ORB_Sequence<Location> & places)",
     "places:ORB_ValuedArg<ORB_Sequence<Location>>/2"),
    ("ints", "void", "numbersIn(ORB_Sequence<int> const & numbers)",
     "numbers:ORB_ValuedArg<ORB_Sequence<int>>/1"),
    ("several parameters in their order", "int", "mixed(int first, String & second, Part const & third)",
     "result:ORB_IntValuedArg/2 first:ORB_IntValuedArg/1 second:ORB_StringValuedArg/2 third:ORB_PartValuedArg/1"),
]

# The rows of ARGUMENT_KINDS that carry options.
ROW_OPTIONS = {"partSwap(Part const & part)": "objarg"}

KINDS_TYPES = """\
types
  string  Label
  integer Mask unsigned int
  value   Location base/Location.h
record Mark
  field int int column
class Part
  header tests/Kinds.h
  rows 1
  marshalled
  cast ORB_proxy
class Other
  header tests/Kinds.h
  rows 1
  cast ORB_proxy
"""


def kinds_description():
    rows = []
    for index, (_, result, signature, _) in enumerate(ARGUMENT_KINDS, start=1):
        rows.append(f'  row {index} {result} "{signature}" {ROW_OPTIONS.get(signature, "")}'.rstrip() + "\n")
    return (KINDS_TYPES + "class Kinds\n  header tests/Kinds.h\n" + f"  rows {len(rows) + 1}\n"
            "  cast ORB_proxy\n  enum Mode OFF=0 ON=1\n  flags Bits FAST=0x1 SAFE=0x2\n  alias Name String\n"
            + "".join(rows))


def table_rows(tables, class_name):
    """The rows of one class in a table dump: index -> (signature, arguments)."""
    rows, inside = {}, False
    for line in tables.splitlines():
        if not line.startswith("  "):
            inside = line.split(" ", 1)[0] == class_name
            continue
        if inside:
            index, rest = line.strip().split(" ", 1)
            signature, arguments = re.fullmatch(r'"(.*)"\s*(.*)', rest).groups()
            rows[int(index)] = (signature, arguments)
    return rows


class ArgumentKinds(unittest.TestCase):
    def test_every_argument_kind_and_direction_has_its_marshaller(self):
        with tempfile.TemporaryDirectory() as directory:
            done, _, output = run(directory, kinds_description())
            self.assertEqual(done.returncode, 0, done.stderr)
            rows = table_rows(read(output, "tables.txt"), "Kinds")
        self.assertEqual(len(rows), len(ARGUMENT_KINDS) + 1)
        for index, (what, _, signature, arguments) in enumerate(ARGUMENT_KINDS, start=1):
            with self.subTest(what):
                self.assertEqual(rows[index], (signature, arguments))


class Golden(unittest.TestCase):
    def test_the_pilot_tables_match_their_golden_dump(self):
        with open(TABLES, encoding="utf-8") as f:
            produced = f.read()
        with open(GOLDEN, encoding="utf-8") as f:
            expected = f.read()
        self.assertEqual(produced, expected)

    def test_every_golden_row_lists_its_result_then_its_parameters_with_their_directions(self):
        # An output is a parameter "T &" without const; every other parameter is an input.
        for path in (GOLDEN, os.path.join(os.path.dirname(GOLDEN), "repository.tables")):
            with open(path, encoding="utf-8") as f:
                tables = f.read()
            for line in tables.splitlines():
                found = re.fullmatch(r'  (\d+) "(\w+)\((.*)\)"\s*(.*)', line)
                if found is None or found.group(4).startswith("ORB_dispatch"):
                    continue
                index, _, inner, arguments = found.groups()
                expected = []
                for parameter in (p.strip() for p in split_parameters(inner)):
                    output = re.search(r"&\s*\w+$", parameter) is not None and "const" not in parameter.split()
                    expected.append((parameter.split()[-1], 2 if output else 1))
                listed = [(a.rsplit("/", 1)[0].split(":", 1)[0], int(a.rsplit("/", 1)[1])) for a in arguments.split()]
                if listed and listed[0][0] == "result":
                    self.assertEqual(listed[0][1], 2, line)
                    listed = listed[1:]
                with self.subTest(f"{os.path.basename(path)} {index} {found.group(2)}"):
                    self.assertEqual(listed, expected, line)


def split_parameters(inner):
    """The parameters of a signature's parameter list, split at the commas outside "<>"."""
    parts, depth, current = [], 0, ""
    for ch in inner:
        depth += {"<": 1, ">": -1}.get(ch, 0)
        if ch == "," and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += ch
    return [part for part in parts + [current] if part.strip()]


if __name__ == "__main__":
    SCRIPT, TABLES, GOLDEN = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1])
