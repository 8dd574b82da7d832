// PasswordPrompt: asking for a password on the terminal without showing it.
//
// The prompt works on standard input and standard output. While it reads, the terminal of
// standard input is switched to byte-at-a-time input with echo, line editing and signal keys
// off (termios), and it is put back as it was on every way out. Each typed character is shown
// as one '*'; the keys that edit the input are handled by the prompt itself (see getPass).
// Without a terminal on standard input the prompt fails with the system's error (ENOTTY);
// it never reads a password from a pipe or a file.
//
// One thread; the prompt owns the terminal while it runs.
#pragma once

class String;

class PasswordPrompt {
public:
    // The size of the buffer of getPassword: at most kBufferSize - 1 characters are read.
    static constexpr int kBufferSize = 128;

    // The typed password. Calls getPass with a buffer of kBufferSize, then always writes "\n"
    // to standard output and flushes it. When getPass fails, the system error (errno) is
    // pushed as a SYSERR message and the empty text is answered.
    static String getPassword(const String& prompt);

    // Writes prompt (when not null and not empty) followed by one blank, then reads the
    // terminal one byte at a time until Enter (10 or 13, echoed as "\n"), a 0 byte, or until
    // size - 1 characters are held; the text is stored zero-terminated in buffer. Keys:
    //   8 (backspace), 127 (delete): drops the last character, writing backspace, blank,
    //                                backspace;
    //   24 (Ctrl-X), 21 (Ctrl-U), 7 (Ctrl-G): drops every character, the same once for each;
    //   3 (Ctrl-C): errno becomes EINTR and the read fails;
    //   any other byte: appended, and '*' written.
    // Standard output is flushed after every write. 0, or -1 with errno telling why (no
    // terminal, a read error, end of input before Enter, Ctrl-C); on failure buffer holds
    // the empty text.
    static int getPass(const char* prompt, char* buffer, int size);

    // Reads exactly one byte from standard input into c, as getPass does while it holds the
    // terminal: 0, or -1 with errno set (EIO at the end of input).
    static int readConsoleChar(char& c);
};
