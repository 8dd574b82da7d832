// RepositoryServerDefinition: the definition of a repository's database server with the
// family's name server (ORB_admin::nameServer), as a new repository makes it and as the
// conversion driver names the same server: the installation's program of the repository
// server and its default host, the server's command line built from a Database, and the
// define, cancel and acknowledge calls of one definition; and, for a definition that exists
// already under a name, the look-up of its implementation id and its change to the shared
// policy.
//
// The program and the host are settings of the installation (home/etc/zqenv.zqenv); where the
// installation sets neither, the values written there are the defaults. The command line
// carries the database password in scrambled form, because the repository server connects
// with it: it is handed to the name server only, never printed or logged.
//
// One definition per object; the process's implementation id (theImplemId) follows it. One
// thread.
#pragma once

#include "base/String.h"
#include "orb/ImpDescriptor.h"

class Database;

class RepositoryServerDefinition {
public:
    // The settings of the repository server's program and default host, and their defaults.
    static constexpr char kProgramSetting[] = "ZQ_reposerver_program";
    static constexpr char kHostSetting[] = "ZQ_reposerver_host";
    static constexpr char kDefaultProgram[] = "zqreposerver";
    static constexpr char kDefaultHost[] = "localhost";

    // The program of the repository server.
    static String program();
    // The host a repository server is defined on.
    static String host();
    // The server's command line for database (DbToolOptions::serverCommandLine for program()).
    static String commandLine(const Database& database);

    // Defines the server name with version 1, policy 0, protocol "tcp", program(), the command
    // line of the process-wide Database, host() and life time 0, and makes the answered id
    // theImplemId. The id, 0 when the name server refused (its messages on the stack) or
    // cannot be reached.
    implemId_t define(const String& name);
    // Withdraws the definition made here, when define got an id, and gives theImplemId back
    // the value it had before define. Nothing is answered: the name server's messages tell a
    // failure.
    void cancel();
    // Confirms the definition made here: the name server's answer, 0 or -1.
    int acknowledge();

    // The definition the name server holds under name (getServerByName): 0 with its
    // implementation id in id, or -1 (the name server's messages on the stack).
    static int fetch(const String& name, implemId_t& id);
    // Changes the definition id under name to the policy "shared", protocol "tcp", program(),
    // the command line of the process-wide Database and host(): the name server's answer, 0
    // or -1.
    static int changeToShared(implemId_t id, const String& name);

private:
    implemId_t id_ = 0;
    implemId_t previous_ = 0;
};
