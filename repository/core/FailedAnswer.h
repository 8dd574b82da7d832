// kFailed: what an operation of the core answers when it fails (0 is success), in the files
// that name it rather than write -1.
#pragma once

constexpr int kFailed = -1;
