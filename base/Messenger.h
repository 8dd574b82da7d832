// Messenger: prints one message at once, without collecting it on the error stack. Progress
// lines and warnings that the user should see while a run goes on pass through here.
//
// Severity MESSAGE goes to standard output as its text alone; WARNING, ERROR (also used for
// SYSERR and INTERNAL) and FATAL go to standard error as "WARNING [", "ERROR [" or "FATAL [",
// the number in plain decimal, "]: " and the text. Every line is flushed at once.
//
// There is one process-wide messenger. Constructing a Messenger (or a subclass) makes it the
// process-wide one; destroying the process-wide one leaves none, and the next report then
// creates a default Messenger. Not thread-safe.
#pragma once

class Message;

class Messenger {
public:
    Messenger();
    Messenger(const Messenger&) = delete;
    Messenger& operator=(const Messenger&) = delete;
    virtual ~Messenger();

    // Hands message to the process-wide messenger (a default one is created when there is
    // none): MESSAGE to message(), WARNING to warning(), FATAL to fatal(), any other
    // severity to error().
    static void report(const Message& message);
    // The process-wide messenger, or null when there is none yet.
    static Messenger* current();

    virtual void message(const Message& message);
    virtual void warning(const Message& message);
    virtual void error(const Message& message);
    virtual void fatal(const Message& message);
};
