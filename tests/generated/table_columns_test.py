#!/usr/bin/env python3
"""Every CREATE TABLE of the installation's table scripts (home/templates/*.dbt) makes the
columns, in order and with their SQL types, that the class of its table describes
(repository/generated/*.orb, listed by the generator in <build>/generated/repository/
columns.txt), and every described table is made by a script. One table is no repository class:
"transobj", the record through which a process finds the action log of a commit in progress
(repository/core/TransactionObject.h), which writes its two columns with statements of its own.

Usage: table_columns_test.py COLUMNS_LISTING TEMPLATE_DIRECTORY
"""

import glob
import os
import re
import sys
import unittest

LISTING = TEMPLATES = None

# Tables of the scripts that no repository class describes, with the reason.
NOT_DESCRIBED = {"transobj": "the commit's action-log record, written by TransactionObject's own statements"}

CREATE = re.compile(r"CREATE TABLE (\w+)~\$tableSuffix \((.*?)\);", re.S)


def split_columns(text):
    """The column definitions of a CREATE TABLE, blanks made single."""
    return [" ".join(part.split()) for part in text.split(",")]


def script_tables():
    """(script, table base name, [column definition]) of every CREATE TABLE of the scripts."""
    found = []
    for path in sorted(glob.glob(os.path.join(TEMPLATES, "*.dbt"))):
        with open(path, encoding="utf-8") as f:
            for match in CREATE.finditer(f.read()):
                found.append((os.path.basename(path), match.group(1), split_columns(match.group(2))))
    return found


def described_tables():
    """Table base name -> [column definition] of the generator's listing."""
    tables = {}
    with open(LISTING, encoding="utf-8") as f:
        for line in f:
            name, _, columns = line.rstrip("\n").partition(": ")
            tables[name] = split_columns(columns)
    return tables


class TableColumnsTest(unittest.TestCase):
    def test_every_script_table_has_its_classs_columns(self):
        described = described_tables()
        scripts = script_tables()
        self.assertGreater(len(scripts), 80)
        for script, table, columns in scripts:
            with self.subTest(script=script, table=table):
                if table in NOT_DESCRIBED:
                    self.assertNotIn(table, described)
                    continue
                self.assertTrue(table in described, f"{script}: no class describes table {table}")
                self.assertEqual(columns, described[table], f"{script}: table {table}")

    def test_every_described_table_is_made_by_a_script(self):
        made = {table for _, table, _ in script_tables()}
        for table in described_tables():
            with self.subTest(table=table):
                self.assertTrue(table in made, f"no script makes table {table}")

    def test_a_changed_column_is_told(self):
        # The comparison sees a type, an order and a name: the check itself can fail.
        self.assertNotEqual(split_columns("c_id VARCHAR(80), c_name VARCHAR(80)"),
                            split_columns("c_id VARCHAR(80), c_name VARCHAR(254)"))
        self.assertNotEqual(split_columns("c_a INTEGER, c_b INTEGER"), split_columns("c_b INTEGER, c_a INTEGER"))


if __name__ == "__main__":
    LISTING, TEMPLATES = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
