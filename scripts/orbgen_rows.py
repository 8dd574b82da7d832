"""orbgen_rows: the table row of a repository class, written from its description (orbgen.py).

A class whose objects are rows of a table describes the table and its columns once; the
generator writes from them the row skeleton of its implementation class, and a listing of
every table's columns that a test holds against the installation's CREATE TABLE scripts.

Items of a class entry:

    table   project                      the table's base name (the table of an object is the
                                         base name followed by the table id of its identifier)
    columns ControlledObject CustomLevel the described classes whose columns come first, in
                                         this order (their own "columns" first, recursively)
    column  c_name string name_          one column: its name, its kind and the member that
                                         holds its value; in table order, after the bases'
    column  c_tableid long - get=TableOwner::tableId() set=setTableId
                                         a value that is no member: the expression written and
                                         the member function that takes the value read ("-"
                                         for the member then, and without set= the value read
                                         is passed over); either one alone replaces the member
                                         on its side
    column  c_width float width_ sql=REAL
                                         the column's SQL type when it is not the kind's own
    rowbase ControlledObject             writeRow and readRow are the base's (a described class
                                         or a C++ class ending in "_proxy"), then the columns
    own     tableName fromRow            the members of the skeleton the class writes itself
                                         (writeColumns: its writeRow writes the own columns)
    rowcode none                         the columns are described (for the classes above them
                                         and the listing) and nothing is written for them

Column kinds, their C++ value and SQL type:
    obid, ref    an identifier (ref: read as a mandatory reference)   VARCHAR(80)
    int, short, long, float                                           INTEGER, SMALLINT,
                                                                      INTEGER, FLOAT
    string, directory (empty reads "."), path, version                VARCHAR(254)
    date                                                              INTEGER
    longtext     a long text: two SQL columns NAME_t SMALLINT and NAME_s LONG VARCHAR

What the generator writes into LIB/rows/X_row.inc, as members of the implementation class that
its header declares; the class's own source file includes it at its end, so that the row code
compiles with everything that file includes:
    - with a table: tableBaseName(), tableName() (tableText of the base name and the
      identifier), describeRow(row) (describeColumns), typeId() (typeid of the class) and
      fromRow(row) (the cached object of the row: repository/core/CachedRow.h);
    - with a table or columns of its own: the static describeColumns(row): the bases' columns,
      then its own;
    - with columns of its own: writeColumns(row) and readColumns(row), the own columns in table
      order (database/RowColumns.h turns members into values and values into members);
    - with rowbase: writeRow(row) and readRow(row).
and LIB/rows/X_members.inc, the declarations of those of them that are public (all but
writeColumns and readColumns) and of the castTo and packObject the class file writes, in that
order, for a header to include inside its class's public section, so that the members the
generator defines are declared by the generator too;
and LIB/columns.txt: per table, "TABLE: COLUMN TYPE, COLUMN TYPE, ..." in table order.

Refused, with the file and line: an unknown kind or option, a column named twice in one row,
a base in "columns" that is not described, "-" without get=, an unknown member
in "own", rowcode other than none, a second table, columns or rowbase item.
"""

import orbgen_descriptions as descriptions

# kind: (describe call, read call, write form, SQL type)
KINDS = {
    "obid": ("addOBIDColumn", "nextOBID", "id", "VARCHAR(80)"),
    "ref": ("addOBIDColumn", "nextReference", "id", "VARCHAR(80)"),
    "int": ("addIntColumn", "nextInt", "int", "INTEGER"),
    "short": ("addShortColumn", "nextShort", "short", "SMALLINT"),
    "long": ("addLongColumn", "nextLong", "long", "INTEGER"),
    "float": ("addFloatColumn", "nextFloat", "float", "FLOAT"),
    "string": ("addStringColumn", "nextString", "text", "VARCHAR(254)"),
    "directory": ("addDirectoryColumn", "nextDirectory", "directory", "VARCHAR(254)"),
    "path": ("addPathColumn", "nextPath", "value", "VARCHAR(254)"),
    "version": ("addVersionColumn", "nextVersion", "value", "VARCHAR(254)"),
    "date": ("addDateColumn", "nextDate", "value", "INTEGER"),
    "longtext": ("addLongTextColumn", "nextLongText", "longtext", None),
}

# The members of the skeleton a class may write itself ("own").
SKELETON = ("tableBaseName", "tableName", "describeColumns", "describeRow", "typeId", "fromRow", "writeColumns")

ITEMS = ("table", "columns", "column", "rowbase", "own", "rowcode")


class Column:
    def __init__(self, where, name, kind, member, get, set_, sql):
        self.where = where
        self.name = name
        self.kind = kind
        self.member = member
        self.get = get
        self.set = set_
        self.sql = sql

    def sql_columns(self):
        """(name, SQL type) of the SQL columns the column stands for."""
        if self.kind == "longtext":
            return [(self.name + "_t", "SMALLINT"), (self.name + "_s", "LONG VARCHAR")]
        return [(self.name, self.sql or KINDS[self.kind][3])]


class Row:
    """The row items of one class."""

    def __init__(self):
        self.table = None
        self.bases = None      # [(name, where)]
        self.columns = []
        self.rowbase = None    # (name, where)
        self.own = set()
        self.none = False

    def described(self):
        return self.table is not None or self.bases is not None or bool(self.columns)


def row_of(c):
    if not hasattr(c, "row"):
        c.row = Row()
    return c.row


def read_item(c, item):
    """Reads a row item of class c; False when the item is none."""
    keyword, rest = item.words[0], item.words[1:]
    if keyword not in ITEMS:
        return False
    row = row_of(c)
    if keyword in ("table", "columns", "rowbase") and getattr(row, {"columns": "bases"}.get(keyword, keyword)) is not None:
        raise descriptions.DescriptionError(item.where, f"a second {keyword} item")
    if keyword == "table" and len(rest) == 1:
        row.table = rest[0]
    elif keyword == "columns" and rest:
        row.bases = [(name, item.where) for name in rest]
    elif keyword == "rowbase" and len(rest) == 1:
        row.rowbase = (rest[0], item.where)
    elif keyword == "own" and rest:
        for name in rest:
            if name not in SKELETON:
                raise descriptions.DescriptionError(item.where, f'"{name}" is no member of the row skeleton')
            row.own.add(name)
    elif keyword == "rowcode" and rest == ["none"]:
        row.none = True
    elif keyword == "column" and len(rest) >= 3:
        row.columns.append(read_column(item))
    else:
        raise descriptions.DescriptionError(item.where, f'cannot read the class item "{" ".join(item.words)}"')
    return True


def read_column(item):
    name, kind, member = item.words[1:4]
    if kind not in KINDS:
        raise descriptions.DescriptionError(item.where, f'unknown column kind "{kind}"')
    options = {}
    for word in item.words[4:]:
        key, eq, value = word.partition("=")
        if key not in ("get", "set", "sql") or not eq or not value or key in options:
            raise descriptions.DescriptionError(item.where, f'unknown column option "{word}"')
        options[key] = descriptions.unquote(value)
    if member == "-" and "get" not in options:
        raise descriptions.DescriptionError(item.where, f'column {name}: "-" wants get=')
    return Column(item.where, name, kind, member, options.get("get"), options.get("set"), options.get("sql"))


def check(library):
    """Resolves the bases of the classes' rows and refuses a column named twice in a row."""
    classes = {c.name: c for c in library.classes}
    for c in library.classes:
        row = row_of(c)
        for name, where in row.bases or []:
            if name not in classes or not row_of(classes[name]).described():
                raise descriptions.DescriptionError(where, f'"{name}" describes no columns')
    for c in library.classes:
        if row_of(c).described():
            seen = {}
            for column, owner in all_columns(classes, c):
                if column.name in seen:
                    raise descriptions.DescriptionError(column.where, f"column {column.name} twice in the row of "
                                                                      f"{c.name} (first of {seen[column.name]})")
                seen[column.name] = owner.name


def all_columns(classes, c):
    """(column, class) of every column of c's row, the bases' first."""
    found = []
    for name, _ in row_of(c).bases or []:
        found += all_columns(classes, classes[name])
    return found + [(column, c) for column in row_of(c).columns]


def proxy_name(classes, name):
    return name if name.endswith("_proxy") or name not in classes else classes[name].proxy


def write_expression(column):
    value = column.get or column.member
    form = KINDS[column.kind][2]
    if form == "id":
        return f'row.add("{column.name}", columnId({value}));'
    if form in ("int", "short", "long", "float"):
        return f'row.add("{column.name}", static_cast<{form}>({value}));'
    if form == "text":
        return f'row.add("{column.name}", columnText({value}));'
    if form == "directory":
        return f'row.addDirectory("{column.name}", columnText({value}));'
    if form == "longtext":
        return f'row.add("{column.name}", LongText(columnText({value})));'
    return f'row.add("{column.name}", columnValue({value}));'


def read_statement(column):
    value = f"row.{KINDS[column.kind][1]}()"
    if column.set:
        return f"{column.set}({value});"
    if column.member == "-":
        return f"{value};"
    return f"assignColumn({column.member}, {value});"


def write_row_file(out, library, c, gen):
    classes = {k.name: k for k in library.classes}
    row = row_of(c)
    p = c.proxy
    lines = [gen.BANNER.format(source=gen.source_name(c.where[0])),
             f'// The row of "{c.name}": its table, its columns and how {p} writes and reads them.',
             f'#include "{c.header}"', "",
             '#include "database/DatabaseObject.h"', '#include "database/LongValue.h"',
             '#include "database/RowColumns.h"', '#include "orb/ClassRegistry.h"',
             '#include "repository/core/TableText.h"', '#include "repository/core/CachedRow.h"', "",
             "#include <typeinfo>", ""]
    table = row.table is not None
    if table and "tableBaseName" not in row.own:
        lines += [f"const char* {p}::tableBaseName() {{", f'    return "{row.table}";', "}", ""]
    if table and "tableName" not in row.own:
        lines += [f"String {p}::tableName() {{", "    return tableText(tableBaseName(), id());", "}", ""]
    if (table or row.columns) and "describeColumns" not in row.own:
        lines.append(f"void {p}::describeColumns(DatabaseObject& row) {{")
        lines += [f"    {proxy_name(classes, name)}::describeColumns(row);" for name, _ in row.bases or []]
        lines += [f'    row.{KINDS[column.kind][0]}("{column.name}");' for column in row.columns]
        lines += ["}", ""]
    if table and "describeRow" not in row.own:
        lines += [f"void {p}::describeRow(DatabaseObject& row) {{", "    describeColumns(row);", "}", ""]
    if row.columns and "writeColumns" not in row.own:
        lines.append(f"void {p}::writeColumns(DatabaseObject& row) {{")
        lines += [f"    {write_expression(column)}" for column in row.columns]
        lines += ["}", ""]
    if row.columns:
        lines.append(f"void {p}::readColumns(const DatabaseObject& row) {{")
        lines += [f"    {read_statement(column)}" for column in row.columns]
        lines += ["}", ""]
    if row.rowbase is not None:
        base = proxy_name(classes, row.rowbase[0])
        own = ["    writeColumns(row);"] if row.columns else []
        lines += [f"void {p}::writeRow(DatabaseObject& row) {{", f"    {base}::writeRow(row);"] + own + ["}", ""]
        own = ["    readColumns(row);"] if row.columns else []
        lines += [f"void {p}::readRow(const DatabaseObject& row) {{", f"    {base}::readRow(row);"] + own + ["}", ""]
    if table and "typeId" not in row.own:
        lines += [f"const std::type_info& {p}::typeId() const {{", f"    return typeid({p});", "}", ""]
    if table and "fromRow" not in row.own:
        lines += [f"{c.name} {p}::fromRow(const DatabaseObject& row) {{",
                  f"    return {c.name}(cachedProxyFromRow<{p}>({c.name}_classInfo, row));", "}", ""]
    out.add("header", f"rows/{c.name}_row.inc", "\n".join(lines))


def write_members_file(out, c, gen):
    row = row_of(c)
    table = row.table is not None
    wanted = [
        (table and "typeId" not in row.own, "const std::type_info& typeId() const override;"),
        (not c.cast_implementation, "void* castTo(const std::type_info& type) override;"),
        (not c.pack_implementation, "void packObject(PackedObject& image) override;"),
        (table and "tableBaseName" not in row.own, "static const char* tableBaseName();"),
        ((table or bool(row.columns)) and "describeColumns" not in row.own,
         "static void describeColumns(DatabaseObject& row);"),
        (table and "describeRow" not in row.own, "void describeRow(DatabaseObject& row) override;"),
        (table and "tableName" not in row.own, "String tableName() override;"),
        (row.rowbase is not None, "void writeRow(DatabaseObject& row) override;"),
        (row.rowbase is not None, "void readRow(const DatabaseObject& row) override;"),
        (table and "fromRow" not in row.own, f"static {c.name} fromRow(const DatabaseObject& row);"),
    ]
    lines = [gen.BANNER.format(source=gen.source_name(c.where[0])),
             f"// The public members of {c.proxy} that the generator defines (the row code and the",
             "// class file), declared inside the class by its header."]
    lines += [f"    {declaration}" for keep, declaration in wanted if keep]
    out.add("header", f"rows/{c.name}_members.inc", "\n".join(lines) + "\n")


def columns_listing(library):
    classes = {c.name: c for c in library.classes}
    lines = []
    for c in sorted(library.own_classes(), key=lambda k: row_of(k).table or ""):
        if row_of(c).table is None:
            continue
        sql = [f"{name} {type_}" for column, _ in all_columns(classes, c) for name, type_ in column.sql_columns()]
        lines.append(f"{row_of(c).table}: {', '.join(sql)}")
    return "\n".join(lines) + "\n"


def generate(out, library, gen):
    """Writes the row files of the library's classes and the listing of their tables."""
    wrote = False
    for c in library.own_classes():
        row = row_of(c)
        if not row.described() or row.none or c.placeholder or c.tests:
            continue
        if row.table is None and not row.columns and row.rowbase is None:
            continue
        write_row_file(out, library, c, gen)
        write_members_file(out, c, gen)
        wrote = True
    if wrote or any(row_of(c).table for c in library.own_classes()):
        out.add("header", "columns.txt", columns_listing(library))
