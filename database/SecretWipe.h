// The overwriting of a text that held a password, before its storage is given back.
#pragma once

#include <cstddef>
#include <string>

// Overwrites every character of secret (through a volatile pointer, so that the stores are
// kept) and empties it.
inline void wipeSecret(std::string& secret) {
    volatile char* c = secret.empty() ? nullptr : &secret[0];
    for (std::size_t i = 0; i < secret.size(); ++i) c[i] = '\0';
    secret.clear();
}
