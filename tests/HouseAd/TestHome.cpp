/*
 * Provides the binary home directory named for the house-ad test binary.
 */
#include "Support/BinaryHome.h"

TAVRIN_TEST_BINARY_HOME("house-ad-tests")
