#pragma once

#include <cstdint>

// A status in readable form: four printable characters between single quotes when it is a four-character
// code, else decimal when it is small, else hexadecimal.
class CAX4CCString {
public:
    explicit CAX4CCString(int32_t status);

    const char* get() const { return mStr; }
    operator const char*() const { return mStr; }

private:
    char mStr[16];
};
