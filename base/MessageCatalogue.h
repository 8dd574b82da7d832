// The message catalogue: the texts of numbered messages, one file per module.
//
// Message number module * 1000 + n names entry n of the file "message.<module>" in the
// catalogue directory (the etc/message directory of the installation home). A catalogue file
// is a custom text file (base/CustomFileFormat.h) whose records hold n (0 to 999) and the text,
// for example
//     # Custom text files
//     6 | Reading error at line %2, column %3 (field %1).
// where '%' fields take arguments (base/MessageTemplate.h) and '|', '!', '#' and '\' inside a
// text are written with a backslash before them. A module is loaded once, on its first use,
// and kept; a module whose file fails to load stays known as failed and is not read again.
// Module 1, the catalogue's own messages 1001 to 1006, is built in.
//
// Reasons are pushed while a message is being built: 1001 (file unreadable, after the system
// error), or 1006 in its place when the file could not be opened for want of a file
// descriptor (EMFILE, ENFILE: it names the limit of open files), 1002 (malformed record, after
// the reader's own messages), 1003 and 1001 as WARNINGs for a duplicate number, 1004 (module
// not loaded) and 1005 (no such entry). The message itself then reads "(Message not
// available)", or noDescriptorTemplate's text when no descriptor was left, or, when not even
// the directory of the module's file exists (no home holds the catalogue),
// ProgramHome::noCatalogueText.
#pragma once

#include "base/MessageTemplate.h"

#include <unordered_map>

class MessageModule {
public:
    MessageModule(const MessageModule&) = delete;
    MessageModule& operator=(const MessageModule&) = delete;
    ~MessageModule();

    // The module of that number, loaded on its first use. Never null.
    static MessageModule* getModule(int module);
    // Forgets every loaded module but the built-in one, so that the next use reads the files
    // again (after the catalogue directory changed).
    static void unloadAll();

    // The template of entry n, or null after pushing ERROR 1004 (module not loaded) or 1005.
    const MessageTemplate* find(int n) const;

    int module() const { return module_; }
    // 0 loaded, -1 loading failed (or still in progress).
    int status() const { return status_; }
    // Whether loading failed because no file descriptor was left to open the file.
    bool lackedDescriptors() const { return lackedDescriptors_; }

private:
    explicit MessageModule(int module);
    // Reads the module's file; answers 0 or -1.
    int load();
    void addBuiltIn(int n, const char* text);

    std::unordered_map<int, MessageTemplate> entries_;
    int module_;
    int status_;
    bool lackedDescriptors_ = false;
};

// The "(Message not available)" template.
const MessageTemplate& notAvailableTemplate();
// The template of ProgramHome::noCatalogueText.
const MessageTemplate& noCatalogueTemplate();
// The "(Message not available: ...)" template of a module whose file could not be opened for
// want of a file descriptor.
const MessageTemplate& noDescriptorTemplate();

// The directory that holds the catalogue files: the one set with setMessageCatalogueDirectory,
// else $ZQ_HOME/etc/message, else the etc/message directory of the home found from the
// program's path or of the built-in default home (base/ProgramHome.h).
String messageCatalogueDirectory();
// Sets the catalogue directory (the empty text restores the default) and forgets the loaded
// modules.
void setMessageCatalogueDirectory(const String& directory);
// The full path of the catalogue file of module.
String messageCatalogueFile(int module);
