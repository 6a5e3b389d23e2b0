/*
 * Gives this test binary the home, named "promo-tests", that all its tests share.
 */
#include "Support/BinaryHome.h"

TAVRIN_TEST_BINARY_HOME("promo-tests")
