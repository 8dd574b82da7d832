// CorporateOpening: how a repository is opened and how a new one is created (module
// corporate). open connects the process-wide Database to an existing repository database and
// answers its corporate when "corporate0" holds this release's tag, with the lock manager
// bound, the file-system action log in the repository directory and an interrupted earlier
// transaction replayed. createCorporate defines the repository's server with the name server,
// creates the database and builds a new corporate's tables and storage, withdrawing the
// definition (and erasing the database once it exists) when a step fails. Both set the
// Database's connection values (releasing its connection first) and run in a repository
// transaction level of their own.
//
// Failures are raised with module corporate; 112152 closes every failure of open that raised a
// message of its own, 112133 (naming the corporate) the failed steps of a creation.
#pragma once

#include "base/String.h"
#include "repository/Corporate.h"

class Corporate_proxy;
class RepositoryServerDefinition;

class CorporateOpening {
public:
    // Opening and creating the corporate, which outlives the object.
    explicit CorporateOpening(Corporate_proxy& corporate) : corporate_(corporate) {}

    // The corporate of the repository database that the six connection values name (the
    // password in scrambled form); null on failure. See Corporate_proxy::open.
    static Corporate open(const String& host, const String& server, const String& directory,
                          const String& databaseName, const String& user, const String& password, int trusted);
    // A new, empty repository; null on failure. See Corporate_proxy::createCorporate.
    static Corporate createCorporate(const String& name, const String& host, const String& server,
                                     const String& databaseDirectory, const String& databaseName,
                                     const String& user, const String& password, const String& directory);

private:
    // The steps of open after its transaction level began, on the corporate that
    // "corporate0" names: 0 or -1.
    int openSteps(int trusted);
    // The attributes of a new repository: cleared, then name, connection (the password as
    // given), directory made absolute, the repository directory under directory as given.
    void takeNewRepository(const String& name, const String& directory, const String& password);
    // The tables, storage and commit of a new repository in a level of their own: 0, or -1
    // with the work undone, the database erased and the definition cancelled.
    int buildNewRepository(RepositoryServerDefinition& definition);
    int abandonNewRepository(RepositoryServerDefinition& definition, int line);

    Corporate_proxy& corporate_;
};
