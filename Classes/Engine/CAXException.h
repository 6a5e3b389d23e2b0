#pragma once

#include <cstdint>

// The audio code's error record: what failed (an operation text of at most 255 characters) and the
// status the platform answered. Raised by failing audio calls and caught at the public operations.
class CAXException {
public:
    static constexpr int kMaxOperationLength = 255;

    CAXException(const char* operation, int32_t status);

    const char* operation() const { return mOperation; }
    int32_t status() const { return mError; }

private:
    char mOperation[kMaxOperationLength + 1];
    int32_t mError;
};

// Raises a CAXException when `status` is not 0.
void XThrowIfError(int32_t status, const char* operation);
