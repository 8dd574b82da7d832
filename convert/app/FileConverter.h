// FileConverter: moves the contents of one stored version from its 6.1 history into the
// compressed version store of the current release, rewriting them on the way where their
// format changed.
//
// The object (a file, a custom file, a system, a saved group) has its directory in the
// repository tree; its history is named by the object's on-disk name (FSName) and the version
// by the version's. A file of class 4 ("File" objects only) already has a compressed history;
// every other object has a 6.1 edit history, whose two files are queued on the obsolete-file
// list (convert/app/OldFiles.h) once the version is stored, to be deleted at the end of the run.
//
// convert: retrieve, then a custom file named "phases" has its phase names rewritten, then
// store. The version's bytes stay in memory on the way: no working file is written. A version
// that cannot be retrieved fails the conversion (-1): the retrieval's messages stay, with
// ERROR "Could not retrieve contents of background version from file system" above them, and
// nothing is stored or queued; an unreadable history never becomes an empty version. Stored
// contents are byte for byte what the history held. The working file's name (the version's
// name, without extension, in the directory) is where the bytes would lie on disk: messages
// name it, and a file an earlier run left there is deleted once the conversion got past its
// retrieval (after the store, or quietly when the conversion then fails), as a run that wrote
// the bytes there would have deleted it.
//
// Nothing is written outside the repository directory, nor through a symbolic link at the
// working file's name: a folder that leads outside or a link there fails the conversion before
// anything is written or queued (guardWrites). The store and the deletion of the leftovers
// reach their folders from the repository directory again (convert/app/RepositoryTree.h).
//
// The 6.1 tree stays as it was until the run has succeeded: a version that the compressed
// history already holds under its key with the same bytes (the class-4 file's own history, or
// an earlier run's store) is not stored again, and the working files of "phases" are rewritten
// into waiting files (stagePhaseNames, convert/app/WaitingFiles.h).
//
// A run after one that was cut short while it deleted the obsolete files finds edit histories
// gone, or only one of their two files left (the deletion takes one file at a time). When the
// edit history is not whole and the compressed history holds the version's key, the stored
// version is the converted one: convert keeps it as it is (no rewrite, no new store, which
// would apply the renames a second time) and queues what is left of the edit history, so that
// the run ends with the tree of a run that was never interrupted.
//
// The edit-history reader holds a history's files while its versions are converted one after
// another (convert/ModuleReader.h): a converter that stores at once releases them when its
// convert ends, a batch (storeWithTable) when it is stored.
#pragma once

#include "base/PathName.h"
#include "base/String.h"
#include "convert/app/OldFSDir.h"
#include "orb/OBID.h"

#include <string>
#include <vector>

class FileConverter {
public:
    // The custom file whose records are phase names.
    static constexpr char kPhasesName[] = "phases";

    // The class of a file whose versions are kept in a compressed history.
    static constexpr int kCompressedFileClass = 4;

    // The file class given for an object that is no file.
    static constexpr int kNoFileClass = -1;

    // The object's file class (a "File") and name (a "CustomFile") are looked up when needed.
    FileConverter(const String& directory, const OBID& object, const OBID& version);
    // For a caller that has the object at hand: its file class (kNoFileClass for an object
    // that is no file) and its name (empty for one that is no custom file) are given.
    FileConverter(const String& directory, const OBID& object, const OBID& version, int fileClass,
                  const String& name);
    FileConverter(const FileConverter&) = delete;
    FileConverter& operator=(const FileConverter&) = delete;
    virtual ~FileConverter();

    // See above: 0 or -1.
    virtual int convert();
    // Reads the version's stored contents into text and sets the history form: 0 or -1 (text
    // then holds nothing).
    int retrieve(std::string& text);
    // Stores text as the version in the compressed store, deletes the leftovers noted by
    // guardWrites (a failure only writes "WARNING: could not delete file <path>" on standard
    // error) and queues a 6.1 history's files: 0 or -1. After storeWithTable the text is
    // gathered instead, and stored with the other versions of its history
    // (convert/app/StoreBatch.h).
    int store(std::string text);
    // Has store gather the version for the table being converted, for a reader of a version
    // table that meets the versions of one history row after row.
    void storeWithTable() { batched_ = true; }

    // Rewrites a "phases" custom file in place: one line per record, its first field with every
    // '/' turned into '_' and a backslash before each character the format treats specially, so
    // that the reader reads the new names back; comments, blank lines and the old escapes are
    // not kept, and a rewritten file is rewritten to the same bytes. The new text goes to
    // a temporary file beside it (made exclusively), which takes the file's permission bits
    // and is renamed over it, so a failure leaves the file as it was. A record with more than
    // one field stops the rewrite with the reader's messages (11006, 11007). 0 or -1.
    static int convertPhaseNames(const PathName& path);
    // The same rewrite of a 6.1 working file, written into its waiting file
    // (WaitingFiles::add), which the driver puts in place once the run has succeeded; the file
    // itself is not changed. 0 or -1 with the reader's or the writer's messages.
    static int stagePhaseNames(const PathName& path);
    // The same rewrite of the text of a "phases" file, into rewritten: 0 or -1 with the
    // reader's messages.
    static int rewritePhaseNames(const std::string& text, std::string& rewritten);

protected:
    // Judges, before anything is written, the folders the conversion writes into (the
    // directory and its history directory; the compressed history reached as the store will
    // reach it, which tells whether it is there) and the working file's name
    // (convert/app/RepositoryTree.h): 0, or -1 after ERROR 195080, 195081 or 195085. A file
    // found at the working file's name is noted as a leftover (see above); the name is looked
    // at only when the directory's listing holds it (convert/app/WorkingNames.h).
    int guardWrites();
    // The same for another working name of the version (the working file with extension).
    int guardWorkingName(const PathName& path);
    // For guardWrites: true when one look into the history directory reached tells that no
    // compressed history is there (compressedThere_ 0); false, nothing pushed and nothing
    // told, when it cannot tell (the directory not reached, an entry at the history's name).
    bool lookedIntoHistoryDirectory(const String& historyDir);
    // The working file: the version's name with extension in the directory.
    PathName workingFile(const String& extension = String()) const;
    const String& historyName() const { return historyName_; }
    const String& versionName() const { return versionName_; }
    // Whether an earlier run converted the version already (see above): its edit history is
    // not whole and the compressed history holds the key. Then what is left of the edit
    // history is queued for deletion.
    bool adoptStored();
    // Deletes the leftovers noted, quietly: for a conversion that failed after its retrieval.
    void discardLeftovers();
    // Releases the edit-history reader's files unless a batch gathers the version.
    void releaseHistory() const;
    // discardLeftovers and releaseHistory for a conversion that failed after its retrieval: -1.
    int failedAfterRetrieval();

private:
    // Whether the compressed history holds the version's key (nothing pushed).
    bool compressedHolds() const;
    // Whether the compressed history holds the version's key with the bytes of text (nothing
    // pushed).
    bool holdsAlready(const std::string& text) const;
    // The version's key in a compressed history.
    String versionKey() const;
    // Stores text at once (not gathered; nothing when the history holds it already): 0 or -1.
    int storeNow(std::string text, bool held);

    OldFSDir directory_;
    OBID object_;
    OBID version_;
    String historyName_;
    String versionName_;
    // OldFSDir::kEditHistory or kCompressed; set by retrieve.
    int historyForm_ = OldFSDir::kEditHistory;
    bool batched_ = false;
    // Whether the file class and name below were given.
    bool known_ = false;
    int fileClass_ = kNoFileClass;
    String name_;
    // Files found at the working names: deleted once the bytes are stored.
    std::vector<PathName> leftovers_;
    // Whether the compressed history was there when the converter first looked: -1 until then.
    mutable int compressedThere_ = -1;

    bool compressedHistory() const;
    bool phasesFile() const;
};
