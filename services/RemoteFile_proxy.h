// RemoteFile_proxy: the stub of a remote file, a repository object whose contents is a file
// that lives with the process serving the object (the service "RemoteFile",
// services/RemoteFile.orb, whose descriptor, handle RemoteFile and registration are generated).
//
// A client copies that contents into a local file (downLoad) or replaces it with a local
// file (upLoad). The data do not travel in ORB messages: a file request (orb/FileRequest.h)
// asks the serving process to open a one-time listener for the transfer and to answer its
// address, and the bytes then flow over a direct TCP connection in blocks
// (services/RFFilter.h). The serving side (services/RFHandler.h) drives the same blocks from
// the ORB's event loop.
//
// The three file operations open and close the file of the transfer under way. The versions
// here open the local file that the caller named; a serving class (a custom or external file
// version) derives from this stub through its default constructor and overrides them to
// open, and on success keep, the object's own file; the serving side
// (services/RemoteFileService.h) reaches the served object's file operations through a
// RemoteFile handle. A stub made for an identifier (the factory) is present at once (state
// 2); state2 asks the serving process for the image, whether or not the object lives here.
// The image is one record "RemoteFile" after the ORB_proxy part; the class caches nothing.
//
// One transfer at a time per object: the object holds one transfer state, made at the start
// of downLoad or upLoad and gone on every way out. Transfers block the calling thread until
// the last block is acknowledged; every wait on the peer is bounded by the call time-out of
// the object's implementation.
#pragma once

#include "base/PathName.h"
#include "base/String.h"
#include "orb/ORB_proxy.h"
#include "services/RemoteFile.h"

#include <cstdio>
#include <memory>

class PackedObject;

// Selects the block filter of the data connection: 0 and 1 move the bytes unchanged; any
// other mode makes the transfer fail.
using FileTransferMode = int;

class RemoteFile_proxy : public virtual ORB_proxy {
public:
    // The transfer under way: the local file and the standard I/O open mode to use for it,
    // always binary ("b" appended when the given mode holds none).
    class AbstractFtpState {
    public:
        AbstractFtpState(const PathName& path, const String& openType);
        virtual ~AbstractFtpState();

        PathName path;
        String openType;
    };

    // The block size of copyFile.
    static constexpr size_t kCopyBlockSize = 512;

    // No identifier, no transfer state: the remote-file part of a serving class.
    RemoteFile_proxy();
    // The stub of an existing object, entered in the dictionary with state 2.
    explicit RemoteFile_proxy(const OBID& id);
    // Destroys a transfer state left behind.
    ~RemoteFile_proxy() override;

    // The factory of the class registration (null when the allocation fails).
    static ORB_proxy* factory(const OBID& id);

    const std::type_info& typeId() const override;
    // This for RemoteFile_proxy, else ORB_proxy's answer.
    void* castTo(const std::type_info& type) override;
    // The ORB_proxy part once per image, then the record "RemoteFile".
    void packObject(PackedObject& image) override;
    void unpackObject(PackedObject& image) override;
    // Fetches the image from the serving process (state 2, or 3 when it does not unpack);
    // the state word unchanged when the request failed. No in-process shortcut.
    int state2() override;

    // Copies the remote contents of this object into the local file path (opened by
    // openForWrite with openType, a writing mode), going through a private temporary file
    // that is copied only after the whole transfer succeeded. 0, or -1 after the messages of
    // the step that failed; on every failure after the local file was opened it is closed
    // through closeFile with 0.
    int downLoad(const PathName& path, FileTransferMode mode, const String& openType);
    // Replaces the remote contents of this object with the local file path (opened by
    // openForRead with openType, a reading mode). 0, or -1 as downLoad.
    int upLoad(const PathName& path, FileTransferMode mode, const String& openType);

    // The file of the transfer under way, opened with its open mode: null without a transfer
    // (no message), or after the system error and ERROR 10201 (reading) / 10202 (writing)
    // with the path's full name.
    virtual std::FILE* openForRead();
    virtual std::FILE* openForWrite();
    // Closes a file that an open operation answered, success 0 when the transfer failed;
    // answers success (0 tells the caller that the transfer failed). A serving class keeps or
    // discards what was written here.
    virtual int closeFile(std::FILE* file, int success);

    // Copies source into destination in blocks of kCopyBlockSize: 0 when source was read to
    // its end; -1 after a read error or a write that stores nothing (the system error pushed).
    static int copyFile(std::FILE* source, std::FILE* destination);

    // The transfer under way, or null.
    const AbstractFtpState* ftpState() const { return state_.get(); }

private:
    class StateScope;

    // Opens the state's file with its mode; on failure the system error and number.
    std::FILE* openStateFile(int failureNumber);

    std::unique_ptr<AbstractFtpState> state_;
};
