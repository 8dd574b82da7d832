// DumpStream: the file stream of dump files, the form in which the tables of a 6.1 repository
// arrive.
//
// A dump file holds one table: a sequence of XDR records (RFC 1014 data, record marking of
// RFC 1831). Every record is one or more fragments, each a 4-byte big-endian header (top bit
// set in the record's last fragment, the low 31 bits the number of data bytes that follow)
// and its data. Record 1 holds the tag string "Vexlar-4.0/01" (anything after it is
// skipped); every further record one row, its columns in the order the reading row
// (database/DatabaseObject.h) was described, each by its type:
//     identifier          XDR string: its text form, the empty string for the nil identifier
//     text, long text     XDR string: a 4-byte length, the bytes, zero bytes up to a
//                         multiple of 4
//     binary, long binary the byte count as an XDR unsigned int, then an XDR opaque that
//                         repeats the count: count, bytes, padding to a multiple of 4
//     short, int, long    XDR int (a short sign-extended; a date as seconds since 1970)
//     float               XDR float (IEEE single precision)
// A row record may hold more data after the columns a reader knows; the reader skips it
// (DatabaseObject::read), unless it reads the record's whole layout (readExactly).
// The file ends after the last record; there is no trailer. Writers fill fragments of at
// most 4092 data bytes (the 4096-byte buffer holds the header too); readers take fragments
// of any size.
//
// A file to read is opened as base/FileForReading.h opens it: only a regular file is read, and
// no open waits (a FIFO, a socket, a device or a directory at the path fails the open, errno
// telling why, as for any failed open).
//
// The stream's state is that of a file stream of the runtime (good, end of file, failed, bad),
// kept over the file's descriptor. The end of the file is normal only exactly at a record
// boundary: a read that meets it there leaves the stream at end of file and failed, with no
// message. A file that ends inside a record (inside a fragment header, before a fragment's
// data is complete, or after a fragment that is not the record's last) is a read failure:
// ERROR 110035, the stream failed without the end-of-file state. A value that cannot be
// decoded while the stream is good (malformed data, a record that ends before the field, a
// length above kMaxFieldLength) is ERROR 110035 as well. Once failed, every further read
// fails without a message until the caller clears the state.
//
// Typical reading loop:
//     DumpStream in;
//     in.open(path, std::ios::in);
//     in.setImplemIdReplacement(implemId);
//     String tag;
//     in.readString(tag);            // compare with DumpStream::kHeaderTag
//     in.skipRecord();
//     while (row.read(in) == 0) { ... }
//     bool complete = in.eof();      // anything else is a read failure
//     in.clear();
//     in.close();
#pragma once

#include <cstdint>
#include <ios>
#include <memory>

class Binary;
class OBID;
class PathName;
class String;

class DumpStream {
public:
    // The tag of the header record.
    static constexpr const char* kHeaderTag = "Vexlar-4.0/01";
    // The size of the record stream's send and receive buffers.
    static constexpr unsigned kBufferSize = 4096;
    // The longest string or binary a dump field may hold (64 MiB): a longer length word is
    // taken for corrupted data. Storage grows as the bytes arrive, not for the length read.
    static constexpr std::uint32_t kMaxFieldLength = 64u * 1024u * 1024u;

    // An unopened stream, both replacements 0. When the record stream cannot be made the
    // stream is bad from the start and every operation fails.
    DumpStream();
    DumpStream(const DumpStream&) = delete;
    DumpStream& operator=(const DumpStream&) = delete;
    // Releases the record stream, then closes the file. Data written after the last
    // endRecord is not written.
    ~DumpStream();

    // Opens the path's full name; both replacements become 0. A mode that includes reading
    // reads the file and decodes, starting at the first record; any other mode creates or
    // empties the file (appends to it with app) and encodes. The bytes go through unchanged.
    // Failure shows in the state, its reason in errno.
    void open(const PathName& path, std::ios_base::openmode mode);
    // Closes the file; failure shows in the state.
    void close();
    bool isOpen() const;

    // ---- state (that of a file stream of the runtime) ----
    bool good() const;
    bool eof() const;
    // True when failed or bad.
    bool fail() const;
    bool bad() const;
    std::ios_base::iostate rdstate() const;
    void clear(std::ios_base::iostate state = std::ios_base::goodbit);

    // ---- replacements applied by readOBID (0: keep the identifier's own word) ----
    std::uint32_t implemIdReplacement() const { return implemIdReplacement_; }
    void setImplemIdReplacement(std::uint32_t implemId) { implemIdReplacement_ = implemId; }
    std::uint32_t extraReplacement() const { return extraReplacement_; }
    void setExtraReplacement(std::uint32_t extra) { extraReplacement_ = extra; }

    // ---- reading: each answers 0, or -1 with the stream failed (see the file comment for
    // the messages). A read on a stream that is not open for reading fails without one. ----
    // A failed read gives the empty text.
    int readString(String& text);
    // An XDR int that does not fit a short is malformed.
    int readShort(short& value);
    int readInt(int& value);
    int readLong(long& value);
    int readFloat(float& value);
    // A string parsed as an identifier's text form; a text that does not parse (the empty
    // text included) gives the nil identifier without a message. Of any other identifier,
    // the implementation id becomes the implementation-id replacement when both are not 0,
    // and the extra word the extra replacement when both are not 0. A failed read gives
    // the nil identifier.
    int readOBID(OBID& id);
    // The count, then the opaque repeating it; two counts that differ are malformed. A
    // failed read gives the empty binary.
    int readBinary(Binary& bytes);
    // Moves to the start of the next record, skipping what is left of the current one.
    int skipRecord();
    // Moves to the start of the next record when nothing is left of the current one; a
    // record that holds more data is malformed (ERROR 110035, the stream failed). For a
    // reader that knows the record's whole layout, to which more data means another layout.
    int finishRecord();

    // ---- writing: each answers 0, or -1 with the stream failed (no message). A write on
    // a stream that is not open for writing fails. ----
    // A text or binary longer than kMaxFieldLength fails, so that every record written
    // can be read back.
    int writeString(const String& text);
    int writeShort(short value);
    int writeInt(int value);
    // A long that does not fit in 32 bits fails rather than being cut.
    int writeLong(long value);
    int writeFloat(float value);
    // The empty string for the nil identifier, else its text form.
    int writeOBID(const OBID& id);
    int writeBinary(const Binary& bytes);
    // Ends the current record and sends it at once.
    int endRecord();

private:
    struct Impl;

    bool readable();
    // Reads a text field's length and bytes: the bytes (in the record buffer when it holds
    // them, else in the kept field buffer; valid until the next read, not zero-terminated)
    // with the length, or null after a failed read.
    const char* readTextField(std::uint32_t& length);
    // The 20 bytes of the identifier text from `text` to `end` (no zero among them), as
    // decodeIdText reads them; false when it is no identifier text.
    bool decodeIdentifier(const char* text, const char* end, unsigned char* bytes);
    // Puts the replacements of the implementation id and extra word into a read identifier.
    void replaceNumbers(OBID& id) const;
    bool writable();
    int failRead();
    int failWrite();

    std::unique_ptr<Impl> impl_;
    std::uint32_t implemIdReplacement_ = 0;
    std::uint32_t extraReplacement_ = 0;
};
