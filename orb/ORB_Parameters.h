// ORB_Parameters: the tuning parameters of one implementation as texts, by name, so that
// administration tools can show and change them:
//     "orb_linger"        linger seconds                       ("%ld")
//     "orb_timeout"       call time-out in milliseconds        ("%ld"; see below)
//     "orb_report"        seconds between server reports       ("%ld")
//     "orb_maxinstances"  maximum instances                    ("%d")
//     "orb_maxclients"    maximum clients                      ("%d")
//     "probe_control"     probe minimum samples and window     ("%d %d")
//     "probe_maxdelay"    probe maximum delay in seconds       ("%ld")
//     "probe_timeout"     probe time-out in seconds            ("%ld")
// The time-out is not held by the implementation: it is read from the configuration
// (ZQ_orb_timeout for the implementation's host, Implementation::timeout) and written back
// under the implementation's name. Every change goes through the implementation's setters,
// which write the configuration too (orb/Implementation.h).
#pragma once

class Implementation;
class String;

class ORB_Parameters {
public:
    // A view on implementation's parameters (not owned; it must outlive the view).
    explicit ORB_Parameters(Implementation* implementation);
    ORB_Parameters(const ORB_Parameters&) = delete;
    ORB_Parameters& operator=(const ORB_Parameters&) = delete;
    virtual ~ORB_Parameters();

    // The parameter's value as text. An unknown name pushes ERROR 120066 (the name) and gives
    // the empty text; a value whose formatting pushed anything pushes ERROR 120067 (the name)
    // and gives the empty text.
    String get(const String& name) const;
    // Sets the parameter from its text (decimal, read as atoi does; "probe_control" takes one
    // or two numbers, one number n meaning n / 2 and twice that). 0; -1 after ERROR 120066
    // (the name) for an unknown name or a probe control without a number, or after ERROR
    // 120068 (the name) when the setter pushed anything.
    int set(const String& name, const String& value);

private:
    Implementation* implementation_;
};
