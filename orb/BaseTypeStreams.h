// The ORB stream forms of the base library's value types. They live with the ORB because the
// base library does not know the ORB streams.
//
//     Date           its seconds as one 4-byte long
//     Location       its text as one string; read back, an empty text becomes "."
//     PathName       directory (as a Location), name and extension: three strings
//     VersionNumber  its text as one string, stored back through VersionNumber::set
//     Binary         counted bytes (at most ORB_streamBase::kMaxWireLength)
//
// Each item is transferred only while the stream stays usable; a failed item leaves its part
// of the target unchanged (parts read before keep their new values).
#pragma once

class Binary;
class Date;
class Location;
class ORB_istream;
class ORB_ostream;
class PathName;
class VersionNumber;

ORB_ostream& operator<<(ORB_ostream& s, const Date& date);
ORB_istream& operator>>(ORB_istream& s, Date& date);

ORB_ostream& operator<<(ORB_ostream& s, const Location& location);
ORB_istream& operator>>(ORB_istream& s, Location& location);

ORB_ostream& operator<<(ORB_ostream& s, const PathName& path);
ORB_istream& operator>>(ORB_istream& s, PathName& path);

ORB_ostream& operator<<(ORB_ostream& s, const VersionNumber& version);
ORB_istream& operator>>(ORB_istream& s, VersionNumber& version);

ORB_ostream& operator<<(ORB_ostream& s, const Binary& bytes);
ORB_istream& operator>>(ORB_istream& s, Binary& bytes);
