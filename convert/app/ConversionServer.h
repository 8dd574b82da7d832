// ConversionServer: the server definition of one conversion run with the family's name
// server, under the repository directory's own name. The implementation id it settles on
// becomes theImplemId, which every restored identifier carries, so it is settled before the
// first table.
//
// A fresh definition (version 1, the shared policy 0, "tcp", the installation's repository
// server program and host, the database server's command line; RepositoryServerDefinition)
// is the run's own: it is cancelled when the corporate cannot be restored and acknowledged
// once it was. A name the name server already holds (120069, looked for in the whole error
// stack) is taken over instead: the stack is cleared and the existing definition's id is
// used, so that a second run after a failed one, or a repository whose server is defined,
// keeps the id its identifiers carry; such a definition is never cancelled nor acknowledged
// and is changed to the policy "shared" once every pass has succeeded. An id of 0, defined
// or fetched, is refused (ERROR 112116): it would go into every identifier.
//
// A step that finds the name server gone (the ORB's messages of a peer that did not answer or
// could not be reached) adds ERROR 195063 naming the step, the server name and where the name
// server was found; a change to the shared policy fails then whatever the call answered.
//
// One per run, on the main thread.
#pragma once

#include "base/String.h"
#include "orb/ImpDescriptor.h"
#include "repository/corporate/RepositoryServerDefinition.h"

class ConversionServer {
public:
    // The error text pushed when a taken name's definition cannot be fetched.
    static constexpr char kNotFetched[] = "Unable to obtain implementation Id";

    // The server name of repositoryDir: the file part of the directory without the
    // separators that end it, so that "data/repo/" is "repo"; a directory named by "." or
    // ".." (as "." or "data/repo/..") is named by the directory it stands for, made absolute
    // against the current directory.
    static String nameOf(const String& repositoryDir);

    // Defines the server name, or takes over the definition the name server holds under it,
    // and sets theImplemId: 0, or -1 with the reason on the error stack (112116, or the text
    // kNotFetched after the stack was cleared). Any message the definition pushes fails it.
    int define(const String& name);
    // 1 when define made a fresh definition, 0 when it took one over (or failed).
    int definedHere() const { return definedHere_; }

    // Withdraws a fresh definition; nothing for one taken over.
    void cancel();
    // Confirms a fresh definition (the answer is not looked at: the name server's messages
    // tell a failure); nothing for one taken over.
    void acknowledge();
    // Changes a definition taken over to the shared policy: 0, or -1 when the name server
    // refuses. Nothing (0) for a fresh definition.
    int share();

private:
    // The existing definition under the name: 0, or -1 after kNotFetched or 112116.
    int takeOver();

    RepositoryServerDefinition definition_;
    String name_;
    int definedHere_ = 0;
};
