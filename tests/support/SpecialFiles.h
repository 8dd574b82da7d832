// Files of every kind a reader must refuse, made at a path for a test: a FIFO without a writer,
// a bound socket, a directory and a device (a symbolic link to /dev/null, which readers follow);
// and a bounded wait for a call that could wait for good in the open of such a FIFO, so that a
// reader that does wait fails its test instead of holding it up.
//
// Also the way refused files are reported (base/FileForReading.h), kept across tests, and set
// as the conversion sets it.
#pragma once

#include "tests/support/SourceSelection.h"

#include "base/FileForReading.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

enum class SpecialKind { fifo, socket, directory, device };

// One kind, with the name a refusal gives it and the error number it leaves.
struct SpecialCase {
    SpecialKind kind;
    const char* name;
    int error;
};

inline const std::vector<SpecialCase>& specialCases() {
    static const std::vector<SpecialCase> cases = {
        {SpecialKind::fifo, "FIFO", EINVAL},
        {SpecialKind::socket, "socket", EINVAL},
        {SpecialKind::directory, "directory", EISDIR},
        {SpecialKind::device, "device", EINVAL},
    };
    return cases;
}

// A file of kind at path (which must not exist), gone with the object; the socket is bound
// by a descriptor the object holds.
class SpecialFile {
public:
    SpecialFile(SpecialKind kind, std::string path) : kind_(kind), path_(std::move(path)) {
        switch (kind) {
            case SpecialKind::fifo: made_ = ::mkfifo(path_.c_str(), 0600) == 0; break;
            case SpecialKind::directory: made_ = ::mkdir(path_.c_str(), 0700) == 0; break;
            case SpecialKind::device: made_ = ::symlink("/dev/null", path_.c_str()) == 0; break;
            case SpecialKind::socket: made_ = bindSocket(); break;
        }
    }
    SpecialFile(const SpecialFile&) = delete;
    SpecialFile& operator=(const SpecialFile&) = delete;
    ~SpecialFile() {
        if (socket_ >= 0) ::close(socket_);
        if (kind_ == SpecialKind::directory) {
            ::rmdir(path_.c_str());
        } else {
            ::unlink(path_.c_str());
        }
    }

    bool made() const { return made_; }
    const std::string& path() const { return path_; }

private:
    // Bound through a descriptor of its folder ("/proc/self/fd/<n>/<name>"), so that a path
    // longer than a socket's address holds, deep in the temporary folders, is bound all the same.
    bool bindSocket() {
        const std::size_t slash = path_.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
        const int folderDescriptor = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folderDescriptor < 0) return false;
        const std::string through = "/proc/self/fd/" + std::to_string(folderDescriptor) + "/" + path_.substr(slash + 1);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        bool bound = false;
        if (through.size() < sizeof address.sun_path) {
            std::memcpy(address.sun_path, through.c_str(), through.size() + 1);
            socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            bound = socket_ >= 0 && ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        }
        ::close(folderDescriptor);
        return bound;
    }

    SpecialKind kind_;
    std::string path_;
    bool made_ = false;
    int socket_ = -1;
};

// Runs call on a thread of its own and answers whether it came back within limit. A call
// still out then is taken to wait in the open of the FIFO at fifo (a reader's open waits for a
// writer): the FIFO is opened for writing and closed again, which sets the open free, and the
// call is waited for before the answer.
inline bool returnsWithin(const std::function<void()>& call, std::chrono::milliseconds limit,
                          const std::string& fifo) {
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    const bool inTime = done.wait_for(limit) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
    }
    worker.join();
    return inTime;
}

// How long a reader may take to refuse a FIFO.
constexpr std::chrono::milliseconds kRefusalPatience{2000};

// The refusal report of base/FileForReading.h as each test found it.
inline const bool refusalReportKept = keepAcrossTests([] {
    const int number = FileForReading::refusalReport();
    return [number] { FileForReading::reportRefusalsWith(number); };
});

// The refusal report the conversion sets: ERROR 195090 (the file, its kind).
constexpr int kRefusalMessage = 195090;

}  // namespace testsupport
