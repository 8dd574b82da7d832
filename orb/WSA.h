// WSA: the socket-library start-up object that the program's main holds for the whole run.
//
// BSD sockets need no start-up: start always succeeds and the destructor has nothing to
// release. The object is kept so that main starts and ends the socket layer in one place.
#pragma once

class WSA {
public:
    WSA() = default;
    WSA(const WSA&) = delete;
    WSA& operator=(const WSA&) = delete;
    ~WSA() = default;

    // Starts the socket layer. 0.
    int start();
    // 1 after start, else 0.
    int started() const { return started_; }

private:
    int started_ = 0;
};
