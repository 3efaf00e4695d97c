// How a request to the operating system ended: the one shape in which every platform call that
// can fail reports it. It is true on success. On failure `err` is the errno of the system call
// that failed (0 when the failure was no system call's, such as a tool's exit status) and
// `reason` the one-line text a message shows after its own prefix ("Save FAILED: ").
#pragma once

#include <cstring>
#include <string>

struct SysStatus {
    int err = 0;
    std::string reason;

    explicit operator bool() const { return err == 0 && reason.empty(); }

    static SysStatus ok() { return {}; }
    // The system's own text for the errno; 0 is success.
    static SysStatus fromErrno(int errnum) {
        return errnum == 0 ? SysStatus{} : SysStatus{errnum, std::strerror(errnum)};
    }
    static SysStatus failure(std::string why) { return {0, std::move(why)}; }
};
