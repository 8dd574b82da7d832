// ImmutableFolder: a folder made immutable for the span of a test (the attribute taken off
// again at its end), where even root may neither write nor remove an entry: the kernel answers
// EPERM, not EACCES. made() is false where the file system or the account cannot set it; the
// test then skips.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace testsupport {

class ImmutableFolder {
public:
    explicit ImmutableFolder(const std::string& folder)
        : descriptor_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        int flags = 0;
        if (descriptor_ < 0 || ::ioctl(descriptor_, FS_IOC_GETFLAGS, &flags) != 0) return;
        flags |= FS_IMMUTABLE_FL;
        made_ = ::ioctl(descriptor_, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~ImmutableFolder() {
        int flags = 0;
        if (made_ && ::ioctl(descriptor_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            static_cast<void>(::ioctl(descriptor_, FS_IOC_SETFLAGS, &flags));
        }
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;
    bool made() const { return made_; }

private:
    int descriptor_;
    bool made_ = false;
};

}  // namespace testsupport
