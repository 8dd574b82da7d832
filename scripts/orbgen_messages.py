"""orbgen_messages: the named message numbers of each catalogue module, written from the
catalogue's own records (orbgen.py --messages).

A record of a catalogue file (home/etc/message/message.M) that the code pushes by name carries
the name as its comment, after the text:

    133 | Could not create %1   # kMessageNotCreated

The catalogue reads as before: '#' begins a comment, so the name is no part of the text. For
each catalogue file the generator writes OUTPUT/message/MessagesM.h, one constant per named
record, M * 1000 + the record's number, with the text as its comment:

    // "Could not create %1"
    constexpr int kMessageNotCreated = 112133;

The headers are included as "message/MessagesM.h". A name stands once over all modules, so a
file that includes two of the headers sees no name twice.

Refused, with the file and line: a catalogue file whose name has no module number, a record
whose number is not a number from 0 to 999 or stands twice, a comment after a record that is
not one name beginning with "kMessage", and a name given to two records.
"""

import os
import re

NAME = re.compile(r"kMessage[A-Za-z0-9_]+\Z")


class CatalogueError(Exception):
    pass


def split_record(line):
    """The fields and the comment of one catalogue line, as the catalogue's reader splits them:
    '|' and '!' separate fields, '#' begins the comment, a backslash takes the next character."""
    fields, field, comment = [], [], None
    i = 0
    while i < len(line):
        c = line[i]
        if c == "\\" and i + 1 < len(line):
            field.append(line[i + 1])
            i += 2
            continue
        if c == "#":
            comment = line[i + 1:].strip()
            break
        if c in "|!":
            fields.append("".join(field).strip())
            field = []
        else:
            field.append(c)
        i += 1
    fields.append("".join(field).strip())
    if fields == [""]:
        fields = []
    return fields, comment


def module_of(path):
    extension = os.path.basename(path).rpartition(".")[2]
    if not extension.isdigit():
        raise CatalogueError(f"{path}:1: error: a catalogue file is named message.<module number>")
    return int(extension)


def read_names(path):
    """The named records of one catalogue file: a list of (name, number, text, line)."""
    module = module_of(path)
    named, seen = [], {}
    with open(path, encoding="latin-1") as f:
        for number, line in enumerate(f, 1):
            fields, comment = split_record(line.rstrip("\n"))
            if not fields:
                continue
            where = f"{path}:{number}"
            if not fields[0].isdigit() or int(fields[0]) > 999:
                raise CatalogueError(f"{where}: error: a record's number is 0 to 999, not \"{fields[0]}\"")
            n = int(fields[0])
            if n in seen:
                raise CatalogueError(f"{where}: error: number {n} stands on line {seen[n]} already")
            seen[n] = number
            if comment is None or comment == "":
                continue
            if not NAME.match(comment):
                raise CatalogueError(f"{where}: error: a record's comment is one name beginning with kMessage, not \"{comment}\"")
            text = fields[1] if len(fields) > 1 else ""
            named.append((comment, module * 1000 + n, text, number))
    return module, named


def header_text(path, module, named):
    lines = [
        f"// The named message numbers of module {module}, written by scripts/orbgen.py --messages",
        f"// from the names on the records of home/etc/message/{os.path.basename(path)}; do not edit.",
        "#pragma once",
        "",
    ]
    for name, number, text, _ in named:
        # Quoted, so that no backslash ends the comment's line.
        lines.append(f'// "{text}"')
        lines.append(f"constexpr int {name} = {number};")
    return "\n".join(lines) + "\n"


def generate(catalogues, output):
    """The headers of the catalogue files: {path under output: text}."""
    files, owners = {}, {}
    for path in sorted(catalogues, key=module_of):
        module, named = read_names(path)
        for name, number, _, line in named:
            if name in owners:
                raise CatalogueError(f"{path}:{line}: error: {name} names {owners[name]} already")
            owners[name] = number
        files[os.path.join("message", f"Messages{module}.h")] = header_text(path, module, named)
    return files


def headers_of(catalogues):
    """The header each catalogue file gives, relative to the output directory."""
    return [os.path.join("message", f"Messages{module_of(path)}.h") for path in catalogues]


def write(files, output):
    """Writes each file whose text changed, so that an unchanged header recompiles nothing."""
    for relative, text in files.items():
        target = os.path.join(output, relative)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        try:
            with open(target, encoding="utf-8") as f:
                if f.read() == text:
                    continue
        except OSError:
            pass
        with open(target, "w", encoding="utf-8") as f:
            f.write(text)
