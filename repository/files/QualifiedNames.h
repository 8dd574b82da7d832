// QualifiedNames: how the sources of repository/files write the qualified name of an item (its
// qualifiers' names and its own, outermost first), the name that files, groups and their
// filters are found and matched by.
#pragma once

// The separator between the names of a qualified name.
constexpr char kQualifiedNameSeparator = '/';
