#!/usr/bin/env python3
"""The generator's named message numbers (orbgen.py --messages): one header per catalogue
module with a constant per named record (the record's text beside it, no backslash ending a
comment line), unnamed records left out, records 0 and 999 as the module's first and last, the refusals as one table, the listing of the
headers, and the installation's catalogue: every name on its records becomes the constant of
its record's number.

Usage: message_names_test.py ORBGEN_SCRIPT CATALOGUE_DIRECTORY
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

SCRIPT = CATALOGUES = None

CONSTANT = re.compile(r"^constexpr int (kMessage\w+) = (\d+);$", re.M)


def run(catalogues, *options):
    """Writes each {file name: text} into a new directory and runs the generator on them:
    (status, standard error, {header path under the output: text})."""
    with tempfile.TemporaryDirectory() as work:
        paths = []
        for name, text in catalogues.items():
            path = os.path.join(work, name)
            with open(path, "w", encoding="latin-1") as f:
                f.write(text)
            paths.append(path)
        out = os.path.join(work, "out")
        done = subprocess.run([sys.executable, SCRIPT, "--messages", "--output", out, *options, *paths],
                              capture_output=True, text=True)
        headers = {}
        for dirpath, _, files in os.walk(out):
            for f in files:
                with open(os.path.join(dirpath, f), encoding="utf-8") as h:
                    headers[os.path.relpath(os.path.join(dirpath, f), out)] = h.read()
        return done.returncode, done.stderr.replace(work + os.sep, ""), done.stdout.replace(work + os.sep, ""), headers


SAMPLE = """\
# Messages of module 42.
1  | Plain text   # kMessagePlain
2  | Not named
7  | A \\# sign, a \\| bar and %1 # kMessageEscaped
9  | Ends in a backslash \\\\ # kMessageBackslash
"""


class Headers(unittest.TestCase):
    def test_each_named_record_gives_its_constant_with_its_text(self):
        status, errors, _, headers = run({"message.42": SAMPLE})
        self.assertEqual(status, 0, errors)
        self.assertEqual(list(headers), [os.path.join("message", "Messages42.h")])
        text = headers[os.path.join("message", "Messages42.h")]
        self.assertEqual(CONSTANT.findall(text),
                         [("kMessagePlain", "42001"), ("kMessageEscaped", "42007"), ("kMessageBackslash", "42009")])
        self.assertIn('// "A # sign, a | bar and %1"\nconstexpr int kMessageEscaped = 42007;', text)
        # No comment line ends in a backslash, which would join the constant to the comment.
        self.assertFalse([line for line in text.split("\n") if line.endswith("\\")], text)
        self.assertNotIn("Not named", text)

    def test_the_first_and_the_last_number_of_a_module_are_records(self):
        status, errors, _, headers = run({"message.42": "0 | First # kMessageFirst\n999 | Last # kMessageLast\n"})
        self.assertEqual(status, 0, errors)
        self.assertEqual(CONSTANT.findall(headers[os.path.join("message", "Messages42.h")]),
                         [("kMessageFirst", "42000"), ("kMessageLast", "42999")])

    def test_the_listing_names_one_header_per_catalogue_file_and_writes_nothing(self):
        status, errors, listing, headers = run({"message.42": SAMPLE, "message.7": "1 | Seven # kMessageSeven\n"},
                                               "--list")
        self.assertEqual(status, 0, errors)
        self.assertEqual(listing.split("\n"), ["header out/message/Messages42.h", "header out/message/Messages7.h", ""])
        self.assertEqual(headers, {})


# (what, catalogue files, message)
REFUSALS = [
    ("a comment that is no name", {"message.42": "1 | Text # not a name\n"},
     'message.42:1: error: a record\'s comment is one name beginning with kMessage, not "not a name"'),
    ("two names", {"message.42": "1 | Text # kMessageOne kMessageTwo\n"},
     'message.42:1: error: a record\'s comment is one name beginning with kMessage, not "kMessageOne kMessageTwo"'),
    ("a number twice", {"message.42": "1 | One\n\n1 | Again\n"},
     "message.42:3: error: number 1 stands on line 1 already"),
    ("a number beyond the module", {"message.42": "1000 | Text\n"},
     'message.42:1: error: a record\'s number is 0 to 999, not "1000"'),
    ("one name on two records of one module", {"message.42": "1 | One # kMessageOne\n2 | Two # kMessageOne\n"},
     "message.42:2: error: kMessageOne names 42001 already"),
    ("one name in two modules", {"message.7": "1 | One # kMessageOne\n", "message.42": "3 | Three # kMessageOne\n"},
     "message.42:1: error: kMessageOne names 7001 already"),
    ("a file without its module number", {"message.x": "1 | One\n"},
     "message.x:1: error: a catalogue file is named message.<module number>"),
]


class Refusals(unittest.TestCase):
    def test_each_refusal_names_the_file_and_line(self):
        for what, catalogues, message in REFUSALS:
            with self.subTest(what):
                status, errors, _, headers = run(catalogues)
                self.assertEqual(status, 1, what)
                self.assertEqual(errors.strip(), message)
                self.assertEqual(headers, {})


class Installation(unittest.TestCase):
    def test_every_name_on_a_record_is_the_constant_of_its_number(self):
        files = sorted(os.path.join(CATALOGUES, f) for f in os.listdir(CATALOGUES))
        catalogues = {}
        for path in files:
            with open(path, encoding="latin-1") as f:
                catalogues[os.path.basename(path)] = f.read()
        status, errors, _, headers = run(catalogues)
        self.assertEqual(status, 0, errors)
        named = 0
        for name, text in catalogues.items():
            module = int(name.rpartition(".")[2])
            want = [(m.group(2), str(module * 1000 + int(m.group(1))))
                    for m in re.finditer(r"^\s*(\d+)\s*\|.*#\s*(kMessage\w+)\s*$", text, re.M)]
            got = CONSTANT.findall(headers[os.path.join("message", f"Messages{module}.h")])
            self.assertEqual(got, want, name)
            named += len(got)
        self.assertGreater(named, 0)


if __name__ == "__main__":
    SCRIPT, CATALOGUES = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
