#pragma once

#include <string>

namespace platform {

// Who this installation is, for the servers the app talks to. The identifier is random, made at the first
// run and kept in the app's home ("Library/device-id"), so it is the same across runs of one home and
// differs between homes; nothing of the machine (its machine id, addresses) goes into it. Under --virtual-time
// it follows the run's seed instead, so that a run in a fresh home repeats.
class DeviceIdentity {
public:
    // 40 lower-case hex digits. A missing or damaged file gets a new identifier (with a log line), or the
    // one of this run when it was read before. Safe from any thread.
    static std::string uniqueIdentifier();
    // The system's version: VERSION_ID of /etc/os-release ("12"), else the kernel's release.
    static std::string systemVersion();
    // The model name of the device kind the app emulates: "iPad" for the tablet, "iPhone" for the phones.
    static std::string model();
    // Where the identifier is kept.
    static std::string identifierPath();
};

} // namespace platform
