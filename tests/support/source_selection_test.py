#!/usr/bin/env python3
"""The selection of one test file's tests in a folder program: each file of the folder selects
a non-empty set of tests, no test belongs to two files, the files together hold every test of
the program, a filter narrows a file's tests further, and a file the program does not hold is
refused.

Usage: source_selection_test.py PROGRAM TEST_FOLDER
"""

import glob
import os
import subprocess
import sys
import unittest

PROGRAM = FOLDER = None


def listing(*arguments):
    """The "Suite.Test" names the program would run with the arguments, in their order."""
    output = subprocess.run([PROGRAM, "--gtest_list_tests", *arguments], check=True,
                            capture_output=True, text=True).stdout
    names, suite = [], ""
    for line in output.splitlines():
        word = line.split("#")[0].strip()
        if line.startswith(" "):
            names.append(suite + word)
        elif word:
            suite = word
    return names


class SourceSelectionTest(unittest.TestCase):
    def test_the_files_share_out_every_test(self):
        sources = sorted(os.path.basename(path) for path in glob.glob(os.path.join(FOLDER, "*_test.cpp")))
        self.assertGreater(len(sources), 1)
        owner = {}
        for source in sources:
            names = listing(f"--source={source}")
            self.assertTrue(names, source)
            for name in names:
                self.assertNotIn(name, owner, f"{name} of {source} and of {owner.get(name)}")
                owner[name] = source
        self.assertEqual(sorted(owner), sorted(listing()))

    def test_a_filter_narrows_the_files_tests(self):
        source = os.path.basename(sorted(glob.glob(os.path.join(FOLDER, "*_test.cpp")))[0])
        names = listing(f"--source={source}")
        self.assertEqual(listing(f"--source={source}", f"--gtest_filter={names[0]}"), [names[0]])
        self.assertEqual(listing(f"--source={source}", f"--gtest_filter=-{names[0]}"), names[1:])
        self.assertEqual(listing(f"--source={source}", "--gtest_filter=NoSuchSuite.*"), [])

    def test_a_file_the_program_does_not_hold_is_refused(self):
        run = subprocess.run([PROGRAM, "--source=no_such_test.cpp"], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertIn("no test of no_such_test.cpp in this program", run.stderr)
        self.assertNotIn("[  PASSED  ]", run.stdout)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    PROGRAM, FOLDER = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
