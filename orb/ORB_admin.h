// ORB_admin: the process-wide heart of the ORB.
//
// It keeps one proxy per object identifier (the object dictionary), the registry of ORB
// classes with the factories that make their proxies, the directory of implementations (server
// processes) that serve identifiers, the handles of the broker and the name server, and the
// ORB's event loop (ORB_Scheduler). Every handle built from an identifier goes through
// findOrCreateProxy, and every request asks implementationFor which implementation serves its
// target.
//
// The well-known identifiers of the broker and of the name server are settings of the
// installation (kBrokerIdKey, kNameServerIdKey; text form of orb/OBID.h).
//
// The remote side (remote implementation kinds, image requests, broker calls) is reached
// through the installed ORB_RemoteSeam (orb/RemoteSeam.h), the client transport (request
// queue, connections of remote implementations) through the installed ORB_TransportSeam
// (orb/TransportSeam.h).
//
// Single-threaded: the singleton and its dictionaries are used on the ORB's thread only.
#pragma once

#include "base/Dictionary.h"
#include "base/String.h"
#include "orb/ClassRegistry.h"
#include "orb/ImplementationSeam.h"
#include "orb/OBID.h"
#include "orb/ORB_object.h"
#include "orb/ObjectCache.h"

#include <memory>

class AddrDescriptor;
class LocalImp;
class ORB_RemoteSeam;
class ORB_Scheduler;
class ORB_TransportSeam;
class RemoteImp;
class ServerConnection;

// The transient address book of getAddrFor: the host whose broker is asked, and the broker's
// identifier.
class AddrBook {
public:
    AddrBook(const String& host, const OBID& broker) : host_(host), broker_(broker) {}
    const String& host() const { return host_; }
    const OBID& broker() const { return broker_; }

private:
    String host_;
    OBID broker_;
};

class ORB_admin {
public:
    // Settings that hold the well-known identifiers.
    static constexpr char kBrokerIdKey[] = "ZQ_broker_id";
    static constexpr char kNameServerIdKey[] = "ZQ_nameserver_id";
    // The service name of the broker's implementation.
    static constexpr char kBrokerService[] = "qz_broker";

    ORB_admin(const ORB_admin&) = delete;
    ORB_admin& operator=(const ORB_admin&) = delete;
    // Deletes the scheduler it made and the implementations of both dictionaries.
    ~ORB_admin();

    // The singleton, created on first use.
    static ORB_admin* instance();
    // The singleton, or null when it does not exist (it is not created here).
    static ORB_admin* existing();
    // Deletes the singleton (the ORB's close); the next instance() makes a new one.
    static void destroy();

    // Installs the ORB's own remote side (RemoteImp::remoteSeam) and client transport
    // (RequestQueue::standard) where none is installed, fills the registry and binds the
    // broker; answers bindBroker's result.
    int open();
    // Enters every node of the class list in the registry, so that the first registration
    // of a class name wins, then the ORB's own classes ("ORB_class") under every name the
    // program registered nothing for.
    void fillRegistry();

    // The proxy for the identifier as the descriptor's registered class (its castTo of that
    // class's type: null when the object is not of it), made by the factory registered under
    // the identifier's own class name (else the descriptor's) when the dictionary has none.
    // Null for the nil identifier; null with 120044 and 120043 for a descriptor that is not
    // registered, with the messages of BindingDef::create when no proxy can be made.
    void* findOrCreateProxy(const ORB_ClassInfo& descriptor, const OBID& id);
    // The proxy in the object dictionary, or null (also when the singleton does not exist).
    static ORB_proxy* findProxy(const OBID& id);

    // The registry entry of a class name, or null.
    BindingDef* bindingFor(const String& className) const;
    // Replaces the factory of a registered class and answers the previous one; an
    // unregistered class pushes ERROR 120032 and answers null.
    ORB_Factory setFactory(const ORB_ClassInfo& descriptor, ORB_Factory factory);

    // Makes the remote implementation that the description's policy asks for and enters it
    // under its id (replacing, without deleting, one of that id); the per-method policy
    // pushes ERROR 120012 and makes none. Answers it, or null.
    Implementation* addImplementation(const ImpDescriptor& descriptor);
    // Removes and deletes a remote implementation: 0, or -1 with 120070 and 120033.
    int removeImplementation(implemId_t id);
    // Enters an implementation served by this process (replacing, without deleting, one of
    // that id); the dictionary owns it.
    void enterLocalImplementation(Implementation* implementation);
    // Takes a local implementation out and gives it to the caller; null when absent.
    Implementation* removeLocalImplementation(implemId_t id);

    // The implementation served here for the identifier's implemId, else the remote one.
    Implementation* implementationFor(const OBID& id);
    // The local side of the implementation served here for the identifier, or null.
    LocalImp* localImplementationFor(const OBID& id);
    // The remote side of the remote implementation of the identifier (see remoteEntryFor).
    RemoteImp* remoteImplementationFor(const OBID& id);
    // The remote implementation of an id, asking the broker when it is not known: a negative
    // answer pushes 120071 and 120033 and gives null; otherwise it is added.
    Implementation* remoteEntryFor(implemId_t id);
    // The implementation of a named service, checked with the broker (see ORB_admin.cpp).
    Implementation* implementationByName(const String& service);

    // Asks the broker on host for the address of obj's server for method meth over proto.
    int getAddrFor(const String& host, const OBID& obj, methId_t meth, const String& proto,
                   AddrDescriptor& out);

    // The server connection a request for method of target must use, at host (empty: the
    // implementation's own): null after ERROR 120064 and ERROR 120015 (the target's text) for
    // a target whose proxy is marked deleted, null when no remote implementation serves the
    // target (with the look-up's messages), else the implementation's connection.
    ServerConnection* connectionFor(const OBID& target, methId_t method, const String& host);
    // Asks the named service to resolve name (a name request, orb/NameServiceRequest.h):
    // the service's int answer with its text in result; -1 when the request fails.
    int resolveName(const String& service, const String& name, String& result);

    // Parses the broker's well-known identifier (FATAL 120019 and -1 when it does not),
    // enters the broker's implementation and binds the broker handle; 0.
    int bindBroker();
    // The name server's handle, bound from its well-known identifier on first use (a null
    // handle when the setting does not parse).
    ORB_object nameServer();
    const ORB_object& broker() const { return broker_; }
    // The well-known identifiers as parsed (nil until bound).
    static const OBID& brokerId();
    static const OBID& nameServerId();

    ObjectCache& objects() { return objects_; }
    // The ORB's event loop (made by the first ORB_admin of a process without one).
    ORB_Scheduler* scheduler() const;

    // The remote side; not owned (null: every remote step fails with INTERNAL 120017).
    void setRemoteSeam(ORB_RemoteSeam* seam) { remote_ = seam; }
    ORB_RemoteSeam* remoteSeam() const { return remote_; }
    // The client transport; not owned (null: invoking and connection look-ups fail with
    // INTERNAL 120017).
    void setTransportSeam(ORB_TransportSeam* seam) { transport_ = seam; }
    ORB_TransportSeam* transportSeam() const { return transport_; }

private:
    ORB_admin();

    // The installed seam, or null after pushing INTERNAL 120017 for the line.
    ORB_RemoteSeam* seamFor(int line) const;
    // The implementation of a service in one dictionary, or null.
    static Implementation* findByName(const Dictionary<unsigned long, Implementation>& imps,
                                      const String& service);
    // Takes an implementation out of whichever dictionary holds it and deletes it.
    void discard(Implementation* implementation);

    ObjectCache objects_;
    Dictionary<String, BindingDef> classes_;
    Dictionary<unsigned long, Implementation> localImps_;
    Dictionary<unsigned long, Implementation> remoteImps_;
    ORB_object broker_;
    ORB_object nameServer_;
    std::unique_ptr<ORB_Scheduler> scheduler_;  // when this ORB_admin made it
    ORB_RemoteSeam* remote_ = nullptr;
    ORB_TransportSeam* transport_ = nullptr;
};
