#include "Classes/Engine/CAXException.h"

#include <cstring>

CAXException::CAXException(const char* operation, int32_t status)
    : mError(status)
{
    if (!operation)
        operation = "";
    std::strncpy(mOperation, operation, kMaxOperationLength);
    mOperation[kMaxOperationLength] = '\0';
}

void XThrowIfError(int32_t status, const char* operation)
{
    if (status != 0)
        throw CAXException(operation, status);
}
