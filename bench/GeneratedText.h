// Generated text for the file store's benchmarks: words of the kind source files hold, with
// LF and CR LF line ends among them, the same for every run; and a file written from bytes.
#pragma once

#include <fstream>
#include <random>
#include <string>

// Seed of the generated texts, so that every run measures the same work.
constexpr unsigned kGeneratedTextSeed = 2024;

// size bytes of words; text of this kind compresses about as source files do.
inline std::string generatedText(std::size_t size) {
    static const char* const words[] = {"item",   "version", "history", "store", "map",   "key",
                                        "system", "file",    "group",   "phase", "0",     "1",
                                        "\n",     "\r\n",    "\t",      "=",     "value", "name"};
    std::mt19937 random(kGeneratedTextSeed);
    const std::size_t wordCount = sizeof words / sizeof words[0];
    std::string text;
    text.reserve(size + 16);
    while (text.size() < size) {
        text += words[random() % wordCount];
        text += ' ';
    }
    text.resize(size);
    return text;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
